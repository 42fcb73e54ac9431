# Shared build helpers.

set(MORVEX_QT_PCH <QString> <QStringList> <QVariant> <QList> <QHash>)

# The folder that holds the add-in library, its INI file, regsvr32 and the registration program
# (the registration program's "Default" build).
set(MORVEX_ADDIN_DIR ${PROJECT_BINARY_DIR}/addin)

# Test code is compiled for a quick build, not for speed: the code under test keeps the build
# type's optimisation (and the benchmarks theirs); -g1 keeps files and lines in backtraces. A
# Debug build keeps its own flags.
set(MORVEX_TEST_OPTIONS "$<$<NOT:$<CONFIG:Debug>>:-O0;-g1>")

# Sanitised builds: AddressSanitizer's advice is -O1, and line tables are enough for its reports.
set(MORVEX_ASAN_OPTIONS -fsanitize=address -fno-omit-frame-pointer "$<$<NOT:$<CONFIG:Debug>>:-O1;-g1>")
set(MORVEX_ASAN_TEST_OPTIONS -fsanitize=address -fno-omit-frame-pointer ${MORVEX_TEST_OPTIONS})

# One precompiled header for every library: the Qt value types most units use. Libraries take it
# over with REUSE_FROM instead of building one each (each is about 150 MB and 20 s of compiling).
set(pch_source ${PROJECT_BINARY_DIR}/morvex_pch.cpp)
if(NOT EXISTS ${pch_source})
    file(WRITE ${pch_source} "// The donor of the libraries' precompiled header.\n")
endif()
add_library(morvex_pch OBJECT ${pch_source})
target_link_libraries(morvex_pch PRIVATE Qt6::Core)
target_precompile_headers(morvex_pch PRIVATE ${MORVEX_QT_PCH})

# morvex_library(<name> SOURCES ... LIBS ... [DEFINES ...])
function(morvex_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINES" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
    target_precompile_headers(${name} REUSE_FROM morvex_pch)
    morvex_unity(${name})
endfunction()

# Libraries compile in batches of a few sources each (one compiler run parses the Qt headers for
# the batch). A source that cannot share a batch opts out with SKIP_UNITY_BUILD_INCLUSION and a
# comment saying why.
set(MORVEX_UNITY_BATCH 8 CACHE STRING "Sources per unity batch of a library (0: no unity build)")
function(morvex_unity name)
    if(MORVEX_UNITY_BATCH GREATER 0)
        set_target_properties(${name} PROPERTIES UNITY_BUILD ON
            UNITY_BUILD_BATCH_SIZE ${MORVEX_UNITY_BATCH})
    endif()
endfunction()

# morvex_test_library(<name> SOURCES ... LIBS ...): fixtures shared by a folder's tests, built
# as test code.
function(morvex_test_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS} morvex_test_main)
    target_compile_options(${name} PRIVATE ${MORVEX_TEST_OPTIONS})
    target_precompile_headers(${name} REUSE_FROM morvex_test_main)
endfunction()

# The extra sources of test programs, each compiled once as an object library that every
# program naming it links (its objects go into each program whole, static initialisers and all).
function(morvex_test_objects out_var)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    set(targets)
    foreach(src ${ARG_SOURCES})
        file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${src})
        string(MAKE_C_IDENTIFIER "morvex_objects_${rel}" target)
        if(NOT TARGET ${target})
            add_library(${target} OBJECT ${src})
            target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
            target_link_libraries(${target} PUBLIC ${ARG_LIBS} morvex_test_main)
            target_compile_options(${target} PRIVATE ${MORVEX_TEST_OPTIONS})
            target_precompile_headers(${target} REUSE_FROM morvex_test_main)
        endif()
        list(APPEND targets ${target})
    endforeach()
    set(${out_var} ${targets} PARENT_SCOPE)
endfunction()

# Most test files declare no Qt object: they skip the moc step and its empty compile. A test that
# declares one includes its "<file>.moc", as AUTOMOC wants anyway; re-run cmake after adding it.
function(morvex_moc_only_if_needed target src)
    file(READ ${src} content)
    if(NOT content MATCHES "Q_OBJECT|Q_GADGET|Q_NAMESPACE|\\.moc\"")
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
    endif()
endfunction()

# morvex_tests(<prefix> LIBS ... [EXTRA_SOURCES ...]): one test program per tests/*.cpp of the
# calling folder, named <prefix>_<file>.
function(morvex_tests prefix)
    if(NOT MORVEX_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "LIBS;EXTRA_SOURCES" ${ARGN})
    morvex_test_objects(extra_objects SOURCES ${ARG_EXTRA_SOURCES} LIBS ${ARG_LIBS})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    foreach(src ${test_sources})
        get_filename_component(stem ${src} NAME_WE)
        set(target ${prefix}_${stem})
        add_executable(${target} ${src})
        target_link_libraries(${target} PRIVATE ${extra_objects} ${ARG_LIBS} morvex_test_main
            GTest::gtest GTest::gmock)
        target_compile_options(${target} PRIVATE ${MORVEX_TEST_OPTIONS})
        target_precompile_headers(${target} REUSE_FROM morvex_test_main)
        morvex_moc_only_if_needed(${target} ${src})
        add_test(NAME ${target} COMMAND ${target})
        set_property(GLOBAL APPEND PROPERTY MORVEX_TEST_TARGETS ${target})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};MORVEX_BINARY_DIR=${PROJECT_BINARY_DIR}"
            TIMEOUT 600)
    endforeach()
endfunction()

# morvex_asan_library(<name> SOURCES ... LIBS ...): sources of a layer built once more under
# AddressSanitizer, for the sanitised test programs; the main build is not instrumented. LIBS
# are what the sources use (sanitised layers below, or plain libraries of others).
function(morvex_asan_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_compile_options(${name} PRIVATE ${MORVEX_ASAN_OPTIONS})
    target_link_options(${name} INTERFACE -fsanitize=address)
    morvex_unity(${name})
endfunction()

# morvex_asan_test(<name> SOURCES ... LIBS ... [ENVIRONMENT ...]): a test program built under
# AddressSanitizer over sanitised layers.
function(morvex_asan_test name)
    if(NOT MORVEX_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;ENVIRONMENT" ${ARGN})
    add_executable(${name} ${ARG_SOURCES})
    target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_options(${name} PRIVATE ${MORVEX_ASAN_TEST_OPTIONS})
    target_link_options(${name} PRIVATE -fsanitize=address)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS})
    add_test(NAME ${name} COMMAND ${name})
    set_property(GLOBAL APPEND PROPERTY MORVEX_TEST_TARGETS ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${ARG_ENVIRONMENT}" TIMEOUT 600)
endfunction()
