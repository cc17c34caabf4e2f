# Runs PROGRAM, through EMULATOR if one is given, with INPUT as standard input and compares its
# output with EXPECTED.
separate_arguments(emulator UNIX_COMMAND "${EMULATOR}")
execute_process(
    COMMAND ${emulator} ${PROGRAM}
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
