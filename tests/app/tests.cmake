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
# The real program closed while the suite loads a workbook that takes it long: it ends at once.
if(TARGET tessaloom AND TARGET close-window)
    add_test(NAME WindowUnderXvfb.CloseWhileTheSuiteLoads
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb/close-mid-load.sh
                ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} $<TARGET_FILE:close-window>)
    set_tests_properties(WindowUnderXvfb.CloseWhileTheSuiteLoads PROPERTIES
        ENVIRONMENT "${TEST_ENV}" TIMEOUT 600 RESOURCE_LOCK x11_display)
endif()
