# The Debian package, made by CPack from the installed tree:
#   cpack --config <build>/CPackConfig.cmake -B <output folder>     (scripts/package.sh)

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "tessaloom")
set(CPACK_PACKAGE_VENDOR "Brovantis")
set(CPACK_PACKAGE_CONTACT "Tessaloom developers <support@tessaloom.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pull the e-mail addresses out of spreadsheet files")
set(CPACK_PACKAGE_DESCRIPTION
    "Tessaloom lists every e-mail address found in the cells of every sheet of\n"
    "a list of spreadsheet files, each address once, and saves them one per line\n"
    "or as one comma-delimited line, or copies them to the clipboard. The files\n"
    "are read through a private, hidden LibreOffice, read-only and with macros\n"
    "turned off.\n"
    ".\n"
    "This package holds the window (tessaloom) and the command-line tool\n"
    "(tessaloom-extract).")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES TRUE)

set(CPACK_DEBIAN_PACKAGE_RELEASE 1)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${TESSALOOM_HOMEPAGE}")
# The libraries actually linked (dpkg-shlibdeps), and the suite that reads the files.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libreoffice-calc-nogui | libreoffice-calc")
# The window is drawn in Arial; Liberation Sans has its metrics. The sample folder is opened
# with xdg-open. dBase files are read through the suite's database drivers.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "fonts-liberation2 | fonts-liberation, xdg-utils, libreoffice-base-drivers")

# Debian's own rules for what is in the package: compressed manual pages, a changelog, lintian
# overrides (cmake/DebianTree.cmake).
string(TIMESTAMP CPACK_TESSALOOM_CHANGELOG_DATE "%a, %d %b %Y %H:%M:%S +0000" UTC)
set(CPACK_TESSALOOM_DOCDIR "${TESSALOOM_INSTALL_DOCDIR}")
set(CPACK_TESSALOOM_SUITE_PROGRAM_DIR "${LIBREOFFICE_PROGRAM_DIR}")
set(CPACK_PRE_BUILD_SCRIPTS "${CMAKE_CURRENT_LIST_DIR}/DebianTree.cmake")

include(CPack)
