# Run by CPack on the staged files of each package, after deb-package.cmake. Every mode is set,
# whatever the builder's umask: 0755 for directories and for what may be run (the program),
# 0644 for the rest.
if(CMAKE_HOST_UNIX)
    execute_process(COMMAND chmod -R u=rwX,go=rX "${CPACK_TEMPORARY_INSTALL_DIRECTORY}"
        COMMAND_ERROR_IS_FATAL ANY)
endif()
