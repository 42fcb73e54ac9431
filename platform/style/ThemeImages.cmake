# Builds the icon theme's pictures that a program uses into its resources.

set(MORVEX_ICON_THEME_DIR /usr/share/icons CACHE PATH
    "Folder holding the breeze and breeze-dark icon themes (package breeze-icon-theme)")

# The file of a theme picture, preferring the folders drawn for the asked size (as the theme's
# own lookup does); empty when the theme has none.
function(_morvex_theme_file result theme name size)
    if(size GREATER_EQUAL 32)
        set(sizes 32 22 48 64 24 16)
    else()
        set(sizes 16 22 24 32 48 64)
    endif()
    foreach(s ${sizes})
        foreach(context actions places status mimetypes devices apps categories emblems preferences)
            set(path ${MORVEX_ICON_THEME_DIR}/${theme}/${context}/${s}/${name}.svg)
            if(EXISTS ${path})
                set(${result} ${path} PARENT_SCOPE)
                return()
            endif()
        endforeach()
    endforeach()
    set(${result} "" PARENT_SCOPE)
endfunction()

# morvex_theme_images(<target> NAME <name> TABLE <file> [PICTURES <size>/<name> ...])
# The table holds rows "small|large <position> <picture>" ('#' starts a comment); a picture is
# a theme name or the path of one of the program's own resources (starting with ':'). Every
# theme name of the table (small lists draw at 16 pixels, large ones at 32) and of PICTURES is
# copied from both themes into the build folder and compiled into <target> as
# ":/theme/<theme>/<size>/<picture>.svg" (resource <name>, for Q_INIT_RESOURCE); <name>.inc
# holds the table as C++ rows "{ large, position, "picture" },". A row that does not read, or
# a picture that a theme lacks, stops the configuration with its name.
function(morvex_theme_images target)
    cmake_parse_arguments(ARG "" "NAME;TABLE" "PICTURES" ${ARGN})
    get_filename_component(table ${ARG_TABLE} ABSOLUTE)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${table})
    set(out ${CMAKE_CURRENT_BINARY_DIR}/${ARG_NAME})
    file(STRINGS ${table} lines)
    set(rows "")
    set(pictures ${ARG_PICTURES})
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "#.*" "" entry "${line}")
        string(STRIP "${entry}" entry)
        if(entry STREQUAL "")
            continue()
        endif()
        if(NOT entry MATCHES "^(small|large)[ \t]+([0-9]+)[ \t]+([^ \t\"]+)$")
            message(FATAL_ERROR "${table}: not a picture row: \"${line}\"")
        endif()
        set(name ${CMAKE_MATCH_3})
        if(CMAKE_MATCH_1 STREQUAL "large")
            string(APPEND rows "{ true, ${CMAKE_MATCH_2}, \"${name}\" },\n")
            set(size 32)
        else()
            string(APPEND rows "{ false, ${CMAKE_MATCH_2}, \"${name}\" },\n")
            set(size 16)
        endif()
        if(NOT name MATCHES "^:")
            list(APPEND pictures ${size}/${name})
        endif()
    endforeach()
    list(REMOVE_DUPLICATES pictures)

    set(qrc "<RCC>\n    <qresource prefix=\"/theme\">\n")
    foreach(theme breeze breeze-dark)
        foreach(picture IN LISTS pictures)
            string(REPLACE "/" ";" parts ${picture})
            list(GET parts 0 size)
            list(GET parts 1 name)
            _morvex_theme_file(found ${theme} ${name} ${size})
            if(NOT found)
                message(FATAL_ERROR "Picture \"${name}\" (${size} pixels) is missing from the icon "
                                    "theme ${MORVEX_ICON_THEME_DIR}/${theme} (scripts/setup "
                                    "installs breeze-icon-theme)")
            endif()
            configure_file(${found} ${out}/${theme}/${picture}.svg COPYONLY)
            string(APPEND qrc "        <file>${theme}/${picture}.svg</file>\n")
        endforeach()
    endforeach()
    string(APPEND qrc "    </qresource>\n</RCC>\n")
    _morvex_write_if_changed(${out}/${ARG_NAME}.qrc "${qrc}")
    _morvex_write_if_changed(${out}/${ARG_NAME}.inc "${rows}")
    target_sources(${target} PRIVATE ${out}/${ARG_NAME}.qrc)
    target_include_directories(${target} PRIVATE ${out})
endfunction()

# Writes only a changed text, so that an unchanged table rebuilds nothing.
function(_morvex_write_if_changed file text)
    if(EXISTS ${file})
        file(READ ${file} old)
        if(old STREQUAL text)
            return()
        endif()
    endif()
    file(WRITE ${file} "${text}")
endfunction()
