# The Debian package, made from this build and unpacked into a folder of its own: what it
# holds, its Depends, lintian, and both programs run from the unpacked tree.
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(LINTIAN lintian)
find_program(DESKTOP_FILE_VALIDATE desktop-file-validate)
find_program(APPSTREAMCLI appstreamcli)
find_program(RSVG_CONVERT rsvg-convert)
find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
find_program(IMPORT import)
find_program(XPROP xprop)
find_program(GIO gio)
if(TARGET tessaloom AND TARGET tessaloom-extract AND DPKG_DEB AND DPKG_SHLIBDEPS AND LINTIAN
   AND DESKTOP_FILE_VALIDATE AND APPSTREAMCLI AND RSVG_CONVERT)
    set(package_dir ${CMAKE_BINARY_DIR}/package-test)
    set(here ${CMAKE_CURRENT_LIST_DIR})
    add_test(NAME Package.Build
        COMMAND ${here}/build-package.sh ${CMAKE_CPACK_COMMAND} ${CMAKE_BINARY_DIR} ${package_dir})
    set_tests_properties(Package.Build PROPERTIES FIXTURES_SETUP deb)
    add_test(NAME Package.Contents COMMAND ${here}/check-contents.sh ${package_dir} ${PROJECT_SOURCE_DIR})
    add_test(NAME Package.Depends
        COMMAND ${here}/check-depends.sh ${package_dir} ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR}
                ${LIBREOFFICE_PROGRAM_DIR})
    add_test(NAME Package.Lintian COMMAND ${here}/check-lintian.sh ${package_dir})
    add_test(NAME Package.UnpackedExtract
        COMMAND ${here}/run-extract.sh ${package_dir} ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}
                ${PROJECT_SOURCE_DIR}/tests/data)
    set(package_tests Package.Build Package.Contents Package.Depends Package.Lintian
        Package.UnpackedExtract)
    if(TARGET close-window AND XVFB_RUN AND XDOTOOL AND IMPORT AND XPROP)
        add_test(NAME Package.UnpackedWindow
            COMMAND ${here}/run-window.sh ${package_dir} $<TARGET_FILE:close-window>
                    ${CMAKE_BINARY_DIR}/screenshots)
        set_tests_properties(Package.UnpackedWindow PROPERTIES RESOURCE_LOCK x11_display)
        list(APPEND package_tests Package.UnpackedWindow)
        if(GIO)
            add_test(NAME Package.OpenWith
                COMMAND ${here}/open-with.sh ${package_dir} $<TARGET_FILE:close-window>
                        ${CMAKE_BINARY_DIR}/screenshots)
            set_tests_properties(Package.OpenWith PROPERTIES RESOURCE_LOCK x11_display)
            list(APPEND package_tests Package.OpenWith)
        else()
            message(STATUS "Package.OpenWith left out: gio (libglib2.0-bin) missing")
        endif()
    endif()
    set_tests_properties(${package_tests} PROPERTIES ENVIRONMENT "${TEST_ENV}" TIMEOUT 600)
    list(REMOVE_ITEM package_tests Package.Build)
    set_tests_properties(${package_tests} PROPERTIES FIXTURES_REQUIRED deb)
else()
    message(STATUS "Package tests left out: dpkg-dev, lintian, desktop-file-utils, appstream "
                   "or librsvg2-bin missing (scripts/install-deps.sh installs them)")
endif()
