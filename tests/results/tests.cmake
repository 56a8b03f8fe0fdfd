# The clipboard must be readable by another program after the copy, under a real X server.
if(TARGET tessaloom_gui)
    add_executable(results_clipboard_x11_probe
        ${CMAKE_CURRENT_LIST_DIR}/x11/ClipboardX11Probe.cpp)
    target_link_libraries(results_clipboard_x11_probe PRIVATE tessaloom_gui
        tessaloom_test_support GTest::gtest)
    set_target_properties(results_clipboard_x11_probe PROPERTIES
        RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests/x11)
    add_test(NAME ClipboardX11.OtherProgramReadsTheCopiedResults
        COMMAND sh ${CMAKE_CURRENT_LIST_DIR}/x11/run-clipboard-check.sh
                $<TARGET_FILE:results_clipboard_x11_probe>)
    list(FILTER TEST_ENV EXCLUDE REGEX "^QT_QPA_PLATFORM=")
    set_tests_properties(ClipboardX11.OtherProgramReadsTheCopiedResults PROPERTIES
        ENVIRONMENT "${TEST_ENV}" TIMEOUT 120 RESOURCE_LOCK x11_display)
endif()
