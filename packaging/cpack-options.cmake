# Read by CPack before it makes each package. Where the caller has not set SOURCE_DATE_EPOCH, the
# commit's date stamps the files, so that every build of one commit makes the same packages.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    execute_process(COMMAND git log -1 --format=%ct
        WORKING_DIRECTORY "${CPACK_HARLUNE_SOURCE_DIR}"
        OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
        RESULT_VARIABLE failed ERROR_QUIET)
    if(NOT failed)
        set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
    endif()
endif()
