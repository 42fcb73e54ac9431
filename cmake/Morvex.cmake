# Shared build helpers.

set(MORVEX_QT_PCH <QString> <QStringList> <QVariant> <QList> <QHash>)

# The folder that holds the add-in library, its INI file, regsvr32 and the registration program
# (the registration program's "Default" build).
set(MORVEX_ADDIN_DIR ${PROJECT_BINARY_DIR}/addin)

# morvex_library(<name> [WIDGETS] SOURCES ... LIBS ...)
function(morvex_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;DEFINES" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
    target_compile_definitions(${name} PUBLIC ${ARG_DEFINES})
    target_precompile_headers(${name} PRIVATE ${MORVEX_QT_PCH})
endfunction()

# morvex_tests(<prefix> LIBS ...): one test program per tests/*.cpp of the calling folder.
function(morvex_tests prefix)
    if(NOT MORVEX_TESTS)
        return()
    endif()
    cmake_parse_arguments(ARG "" "" "LIBS;EXTRA_SOURCES" ${ARGN})
    file(GLOB test_sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
    foreach(src ${test_sources})
        get_filename_component(stem ${src} NAME_WE)
        set(target ${prefix}_${stem})
        add_executable(${target} ${src} ${ARG_EXTRA_SOURCES})
        target_link_libraries(${target} PRIVATE ${ARG_LIBS} morvex_test_main GTest::gtest GTest::gmock)
        target_precompile_headers(${target} REUSE_FROM morvex_test_main)
        add_test(NAME ${target} COMMAND ${target})
        set_property(GLOBAL APPEND PROPERTY MORVEX_TEST_TARGETS ${target})
        set_tests_properties(${target} PROPERTIES
            ENVIRONMENT "QT_QPA_PLATFORM=offscreen;MORVEX_SOURCE_DIR=${PROJECT_SOURCE_DIR};MORVEX_BINARY_DIR=${PROJECT_BINARY_DIR}"
            TIMEOUT 600)
    endforeach()
endfunction()
