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

# The image: slow (a base from Debian's archive once, then LibreOffice installed into it),
# so also labelled "image" to leave it out with -LE image.
if(TARGET tessaloom-extract)
    add_test(NAME Cluster.image
        COMMAND bash ${CMAKE_CURRENT_LIST_DIR}/image.sh
                $<TARGET_FILE_DIR:tessaloom-extract> ${PROJECT_SOURCE_DIR}/README.md
                ${CMAKE_CURRENT_SOURCE_DIR}/data ${CMAKE_BINARY_DIR} ${PROJECT_SOURCE_DIR})
    set_tests_properties(Cluster.image PROPERTIES
        ENVIRONMENT "${TEST_ENV}" LABELS "cluster;image" TIMEOUT 1800 SKIP_RETURN_CODE 77)
endif()
