# Runs PROGRAM with INPUT as standard input and compares its output with EXPECTED.
execute_process(
    COMMAND ${PROGRAM}
    INPUT_FILE ${INPUT}
    OUTPUT_FILE ${OUTPUT}
    RESULT_VARIABLE status)
if(NOT status EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()
execute_process(
    COMMAND ${CMAKE_COMMAND} -E compare_files ${OUTPUT} ${EXPECTED}
    RESULT_VARIABLE differs)
if(differs)
    message(FATAL_ERROR "${OUTPUT} differs from ${EXPECTED}")
endif()
