# The manual page of tessaloom-extract, made from its own --help and --version output.
include(GNUInstallDirs)
find_program(HELP2MAN_EXECUTABLE help2man)
if(HELP2MAN_EXECUTABLE)
    set(TESSALOOM_EXTRACT_MAN ${CMAKE_BINARY_DIR}/man/tessaloom-extract.1)
    add_custom_command(OUTPUT ${TESSALOOM_EXTRACT_MAN}
        COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/man
        COMMAND ${HELP2MAN_EXECUTABLE} --no-info --section=1
                "--name=extract e-mail addresses from spreadsheet files"
                --output=${TESSALOOM_EXTRACT_MAN} $<TARGET_FILE:tessaloom-extract>
        DEPENDS tessaloom-extract
        COMMENT "Making the manual page of tessaloom-extract"
        VERBATIM)
    add_custom_target(tessaloom_extract_man ALL DEPENDS ${TESSALOOM_EXTRACT_MAN})
    install(FILES ${TESSALOOM_EXTRACT_MAN} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
else()
    message(WARNING "help2man not found (scripts/install-deps.sh installs it): "
                    "tessaloom-extract gets no manual page")
endif()
