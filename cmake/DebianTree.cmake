# Run by CPack on the staged tree, before the .deb is made: what Debian's rules want that a
# plain `cmake --install` does not do.
set(root "${CPACK_TEMPORARY_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX}")
if(NOT IS_DIRECTORY "${root}/bin")
    message(FATAL_ERROR "No staged programs under ${root}")
endif()

find_program(GZIP gzip REQUIRED)

# Manual pages compressed, without a time stamp (whoever installed them).
file(GLOB_RECURSE pages "${root}/share/man/*")
foreach(page IN LISTS pages)
    if(NOT page MATCHES "\\.gz$")
        execute_process(COMMAND "${GZIP}" -9nf "${page}" COMMAND_ERROR_IS_FATAL ANY)
    endif()
endforeach()

# The package's changelog.
set(version "${CPACK_PACKAGE_VERSION}-${CPACK_DEBIAN_PACKAGE_RELEASE}")
cmake_path(ABSOLUTE_PATH CPACK_TESSALOOM_DOCDIR BASE_DIRECTORY "${root}" OUTPUT_VARIABLE docdir)
set(changelog "${docdir}/changelog.Debian")
file(WRITE "${changelog}"
    "${CPACK_PACKAGE_NAME} (${version}) unstable; urgency=medium\n\n"
    "  * Built from the project's sources, version ${CPACK_PACKAGE_VERSION}.\n\n"
    " -- ${CPACK_PACKAGE_CONTACT}  ${CPACK_TESSALOOM_CHANGELOG_DATE}\n")
execute_process(COMMAND "${GZIP}" -9nf "${changelog}" COMMAND_ERROR_IS_FATAL ANY)

# Lintian's wishes that do not apply here:
# - a bug closed by the first upload concerns uploads to Debian's archive, which this package
#   is not made for;
# - the programs link the suite's UNO libraries, which find their own private libraries only in
#   the suite's program folder: the programs must search it, as the suite's packages do.
file(WRITE "${root}/share/lintian/overrides/${CPACK_PACKAGE_NAME}"
    "${CPACK_PACKAGE_NAME}: initial-upload-closes-no-bugs\n"
    "${CPACK_PACKAGE_NAME}: custom-library-search-path RUNPATH ${CPACK_TESSALOOM_SUITE_PROGRAM_DIR} *\n")
