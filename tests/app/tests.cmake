# The window in a real X server: it comes up, a screenshot is taken, it closes cleanly.
find_package(X11)
find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
find_program(IMPORT import)
if(TARGET tessaloom AND X11_FOUND AND XVFB_RUN AND XDOTOOL AND IMPORT)
    add_executable(close-window ${CMAKE_CURRENT_LIST_DIR}/xvfb/close-window.cpp)
    target_link_libraries(close-window PRIVATE X11::X11)
    add_test(NAME WindowUnderXvfb.AddExtractAndClose
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb/screenshot.sh
                ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} $<TARGET_FILE:close-window>
                ${CMAKE_BINARY_DIR}/screenshots)
    set_tests_properties(WindowUnderXvfb.AddExtractAndClose PROPERTIES
        ENVIRONMENT "${TEST_ENV}" TIMEOUT 600 RESOURCE_LOCK x11_display)
endif()
# Titles of the boxes and dialogs as the window manager reads them, under a real X server.
if(TARGET tessaloom_gui AND X11_FOUND AND XVFB_RUN)
    add_executable(app_titles_x11_probe ${CMAKE_CURRENT_LIST_DIR}/xvfb/TitlesX11Probe.cpp)
    target_link_libraries(app_titles_x11_probe PRIVATE tessaloom_gui tessaloom_test_support
        X11::X11)
    set_target_properties(app_titles_x11_probe PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/x11)
    add_test(NAME WindowUnderXvfb.BoxAndDialogTitles
        COMMAND ${XVFB_RUN} -a -s "-screen 0 1280x1024x24 -nolisten tcp"
                $<TARGET_FILE:app_titles_x11_probe>)
    set(titles_env "${TEST_ENV}")
    list(FILTER titles_env EXCLUDE REGEX "^QT_QPA_PLATFORM=")
    list(APPEND titles_env "QT_QPA_PLATFORM=xcb")
    set_tests_properties(WindowUnderXvfb.BoxAndDialogTitles PROPERTIES
        ENVIRONMENT "${titles_env}" TIMEOUT 120 RESOURCE_LOCK x11_display)
endif()
# The real program closed while the suite loads a workbook that takes it long: it ends at once.
if(TARGET tessaloom AND TARGET close-window)
    add_test(NAME WindowUnderXvfb.CloseWhileTheSuiteLoads
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb/close-mid-load.sh
                ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} $<TARGET_FILE:close-window>)
    set_tests_properties(WindowUnderXvfb.CloseWhileTheSuiteLoads PROPERTIES
        ENVIRONMENT "${TEST_ENV}" TIMEOUT 600 RESOURCE_LOCK x11_display)
endif()
# The window program itself is run by the command-line tests of test_app.
if(TARGET test_app AND TARGET tessaloom)
    add_dependencies(test_app tessaloom)
    target_compile_definitions(test_app PRIVATE TESSALOOM_TEST_VERSION="${PROJECT_VERSION}")
endif()
