# One library per folder of src/ (a "room"), with the rooms it builds on declared.
#
# A room's headers are published, as one-line forwarding headers, under
# <build>/rooms/<target>/, with the same paths they have under src/ ("sheets/SuitePool.h").
# That folder is the only include path a room gives: a file sees the headers of its own room
# and of the rooms it links, and no other, so an include that runs back up (or sideways into
# a room not linked) fails to compile with "No such file or directory".
#
#   tessaloom_room(<target> [STATIC|INTERFACE]
#                  FILES <file>...           sources and headers, relative to this folder
#                  [LINKS <target>...]       rooms and libraries its headers need (public)
#                  [PRIVATE_LINKS <target>...])
#
# An INTERFACE room carries its sources to every target that links it, each compiling them
# with its own options (used where one set of sources goes into differently built programs).
# Its headers alone are <target>_headers.

function(tessaloom_publish_headers target)
    set(published ${CMAKE_BINARY_DIR}/rooms/${target})
    file(REMOVE_RECURSE ${published})
    foreach(file IN LISTS ARGN)
        if(file MATCHES "\\.h$")
            get_filename_component(absolute ${file} ABSOLUTE)
            file(RELATIVE_PATH shown ${PROJECT_SOURCE_DIR}/src ${absolute})
            # Relative, so that the same sources built in another checkout compile the same.
            get_filename_component(folder ${published}/${shown} DIRECTORY)
            file(RELATIVE_PATH target_path ${folder} ${absolute})
            file(CONFIGURE OUTPUT ${published}/${shown}
                CONTENT "#include \"${target_path}\"  // published by its room\n")
        endif()
    endforeach()
    set(${target}_published ${published} PARENT_SCOPE)
endfunction()

function(tessaloom_room target)
    cmake_parse_arguments(room "STATIC;INTERFACE" "" "FILES;LINKS;PRIVATE_LINKS" ${ARGN})
    if(NOT room_FILES)
        message(FATAL_ERROR "tessaloom_room(${target}): FILES is empty")
    endif()
    list(TRANSFORM room_FILES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/)
    foreach(file IN LISTS room_FILES)
        if(NOT EXISTS ${file})
            message(FATAL_ERROR "tessaloom_room(${target}): no file ${file}")
        endif()
    endforeach()
    tessaloom_publish_headers(${target} ${room_FILES})
    set(published ${${target}_published})

    if(room_INTERFACE)
        add_library(${target}_headers INTERFACE)
        target_include_directories(${target}_headers INTERFACE ${published})
        target_link_libraries(${target}_headers INTERFACE ${room_LINKS})
        add_library(${target} INTERFACE)
        target_sources(${target} INTERFACE ${room_FILES})
        target_link_libraries(${target} INTERFACE ${target}_headers ${room_PRIVATE_LINKS})
        return()
    endif()
    add_library(${target} STATIC ${room_FILES})
    target_include_directories(${target} PUBLIC ${published})
    target_link_libraries(${target} PUBLIC ${room_LINKS} PRIVATE ${room_PRIVATE_LINKS})
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
endfunction()
