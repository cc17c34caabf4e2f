# The Windows build's test variant, harlune_faults.exe: the program built as harlune.exe is, with
# the imports that fault_windows.cpp fails on demand wrapped at the link. Built only when asked for
# (tests/wine-tests builds and runs it), never installed, so harlune.exe stays as it ships.
set(wrapped_imports _write GetFileSizeEx SetFilePointerEx GetFileInformationByHandleEx
    GetFileInformationByHandle GetConsoleMode)
add_executable(harlune_faults EXCLUDE_FROM_ALL src/main.cpp src/io_windows.cpp ${CMAKE_CURRENT_LIST_DIR}/fault_windows.cpp)
foreach(property IN ITEMS LINK_LIBRARIES COMPILE_DEFINITIONS LINK_OPTIONS)
    get_target_property(value harlune ${property})
    set_property(TARGET harlune_faults PROPERTY ${property} ${value})
endforeach()
list(TRANSFORM wrapped_imports PREPEND "LINKER:--wrap=__imp_")
target_link_options(harlune_faults PRIVATE ${wrapped_imports})
