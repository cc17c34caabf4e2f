# harlune_public_headers(TARGET FOLDER HEADER...): what links TARGET may include these headers of
# FOLDER, named from it ("disk/read.hpp"), and no other header of FOLDER: the include folder that
# TARGET gives holds links to these alone.
function(harlune_public_headers target folder)
    set(public ${CMAKE_CURRENT_BINARY_DIR}/${target}_public)
    file(REMOVE_RECURSE ${public})
    foreach(header IN LISTS ARGN)
        get_filename_component(header_folder ${public}/${header} DIRECTORY)
        file(MAKE_DIRECTORY ${header_folder})
        file(CREATE_LINK ${folder}/${header} ${public}/${header} COPY_ON_ERROR SYMBOLIC)
    endforeach()
    target_include_directories(${target} INTERFACE ${public})
endfunction()
