# The README's cluster examples on the real engines (GNU parallel over ssh, a Slurm of one
# node, the container image), each started and ended by its script. Label "cluster";
# a script exits 77 (skipped) where its engine is not installed.
if(TARGET tessaloom-extract)
    foreach(engine parallel slurm)
        add_test(NAME Cluster.${engine}
            COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/${engine}.sh
                    $<TARGET_FILE_DIR:tessaloom-extract> ${PROJECT_SOURCE_DIR}/README.md
                    ${CMAKE_CURRENT_SOURCE_DIR}/data)
        set_tests_properties(Cluster.${engine} PROPERTIES
            ENVIRONMENT "${TEST_ENV}" LABELS cluster TIMEOUT 300 SKIP_RETURN_CODE 77)
    endforeach()
endif()
