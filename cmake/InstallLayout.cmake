# Where `cmake --install` puts things (GNU layout), and how the installed programs find
# their files from the folder they run in.
#
#   bin/                       tessaloom, tessaloom-extract
#   share/tessaloom/           the files that live beside the program in the build folder
#                              (HAND-M.CUR, drag.ico, Samples/); found with dataFile()
#   <libdir>/tessaloom/        architecture-dependent files loaded at run time; libFile()
#
# The program looks beside itself first, so the build folder and a portable copy keep working.

include(GNUInstallDirs)

# Folders the install creates on its own get the usual modes, whatever the umask.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

set(TESSALOOM_INSTALL_DATADIR "${CMAKE_INSTALL_DATADIR}/tessaloom")
set(TESSALOOM_INSTALL_PKGLIBDIR "${CMAKE_INSTALL_LIBDIR}/tessaloom")
# Named after the package, as Debian wants (GNUInstallDirs would take the project's name).
set(TESSALOOM_INSTALL_DOCDIR "${CMAKE_INSTALL_DATAROOTDIR}/doc/tessaloom")

# Relative to the installed programs' folder: the prefix itself is never compiled in, so a
# package installed under /usr and a copy installed under any other prefix both work.
file(RELATIVE_PATH TESSALOOM_DATA_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_DATADIR}/tessaloom")
file(RELATIVE_PATH TESSALOOM_LIB_FROM_BIN "${CMAKE_INSTALL_FULL_BINDIR}"
     "${CMAKE_INSTALL_FULL_LIBDIR}/tessaloom")

# Installs what a target built into a folder beside the program needs at run time, for
# libFile("<folder>/..."): the targets' libraries and the listed files go to
# <libdir>/tessaloom/<folder>.
#   tessaloom_install_program_files(FOLDER <folder> [TARGETS <target>...] [FILES <file>...])
function(tessaloom_install_program_files)
    cmake_parse_arguments(arg "" "FOLDER" "TARGETS;FILES" ${ARGN})
    if(NOT arg_FOLDER)
        message(FATAL_ERROR "tessaloom_install_program_files: FOLDER is required")
    endif()
    set(destination "${TESSALOOM_INSTALL_PKGLIBDIR}/${arg_FOLDER}")
    if(arg_TARGETS)
        # Libraries are not executable (Debian's rule for shared objects).
        install(TARGETS ${arg_TARGETS}
            LIBRARY DESTINATION "${destination}" NAMELINK_SKIP
                PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ
            RUNTIME DESTINATION "${destination}")
    endif()
    if(arg_FILES)
        install(FILES ${arg_FILES} DESTINATION "${destination}")
    endif()
endfunction()
