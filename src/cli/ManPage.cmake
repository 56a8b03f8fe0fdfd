# The manual pages of both programs and the shell completions of tessaloom-extract, written at
# build time by a small tool from the programs' own tables (options, formats, exit statuses,
# settings and their defaults), so that they cannot drift from the programs.
include(GNUInstallDirs)
# SOURCE_DATE_EPOCH, when set, keeps the date (and so the package) reproducible.
string(TIMESTAMP TESSALOOM_RELEASE_DATE "%Y-%m-%d" UTC)
add_library(tessaloom_docgen STATIC
    ${CMAKE_CURRENT_SOURCE_DIR}/docgen/ManPages.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/docgen/Completions.cpp)
target_link_libraries(tessaloom_docgen PUBLIC tessaloom_cli)
add_executable(tessaloom-docgen ${CMAKE_CURRENT_SOURCE_DIR}/docgen/main.cpp)
target_link_libraries(tessaloom-docgen PRIVATE tessaloom_docgen)
# Not beside the programs: it is no part of what is installed.
set_target_properties(tessaloom-docgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/docgen)

set(TESSALOOM_MAN_PAGES ${CMAKE_BINARY_DIR}/man/tessaloom.1 ${CMAKE_BINARY_DIR}/man/tessaloom-extract.1)
set(completions ${CMAKE_BINARY_DIR}/completions)
set(TESSALOOM_COMPLETIONS ${completions}/tessaloom-extract ${completions}/_tessaloom-extract
    ${completions}/tessaloom-extract.fish)
add_custom_command(OUTPUT ${TESSALOOM_MAN_PAGES} ${TESSALOOM_COMPLETIONS}
    COMMAND tessaloom-docgen ${CMAKE_BINARY_DIR} ${TESSALOOM_RELEASE_DATE} ${PROJECT_VERSION}
    DEPENDS tessaloom-docgen
    COMMENT "Making the manual pages and shell completions"
    VERBATIM)
add_custom_target(tessaloom_docs ALL DEPENDS ${TESSALOOM_MAN_PAGES} ${TESSALOOM_COMPLETIONS})

install(FILES ${TESSALOOM_MAN_PAGES} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${completions}/tessaloom-extract
    DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES ${completions}/_tessaloom-extract
    DESTINATION ${CMAKE_INSTALL_DATADIR}/zsh/vendor-completions)
install(FILES ${completions}/tessaloom-extract.fish
    DESTINATION ${CMAKE_INSTALL_DATADIR}/fish/vendor_completions.d)
