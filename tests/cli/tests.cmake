# The command-line pieces are tested directly as well as through the executable.
if(TARGET test_cli)
    target_link_libraries(test_cli PRIVATE tessaloom_cli)
    # Systems with fewer namespaces are played with a seccomp filter (support/NoNamespaces.h).
    target_link_libraries(test_cli PRIVATE PkgConfig::SECCOMP)
    if(TARGET tessaloom-extract)
        add_dependencies(test_cli tessaloom-extract)
    endif()
    # The manual pages and completions, checked against the tables they are made from.
    if(TARGET tessaloom_docs)
        target_link_libraries(test_cli PRIVATE tessaloom_docgen)
        add_dependencies(test_cli tessaloom_docs)
        target_compile_definitions(test_cli PRIVATE TESSALOOM_DOCS_DIR="${CMAKE_BINARY_DIR}")
        add_test(NAME Cli.Completions
            COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/completions.sh
                    ${CMAKE_BINARY_DIR}/completions $<TARGET_FILE:tessaloom-extract>)
        set_tests_properties(Cli.Completions PROPERTIES ENVIRONMENT "${TEST_ENV}" TIMEOUT 120)
    endif()
endif()
