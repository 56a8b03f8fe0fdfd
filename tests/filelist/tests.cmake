# The file list filled three ways in the real window under a real X server: a drop from
# another program, the sample files button, and the folder scan.
find_package(X11)
find_program(XVFB_RUN xvfb-run)
find_program(XDOTOOL xdotool)
find_program(IMPORT import)
if(TARGET tessaloom AND TARGET close-window AND XVFB_RUN AND XDOTOOL AND IMPORT)
    add_executable(drag-source ${CMAKE_CURRENT_LIST_DIR}/xvfb/drag-source.cpp)
    target_link_libraries(drag-source PRIVATE Qt6::Widgets)
    add_test(NAME WindowUnderXvfb.FillTheListThreeWays
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/xvfb/fill-list.sh
                ${CMAKE_RUNTIME_OUTPUT_DIRECTORY} $<TARGET_FILE:drag-source>
                $<TARGET_FILE:close-window> ${CMAKE_BINARY_DIR}/screenshots)
    set_tests_properties(WindowUnderXvfb.FillTheListThreeWays PROPERTIES
        ENVIRONMENT "${TEST_ENV}" TIMEOUT 600 RUN_SERIAL TRUE)
endif()
