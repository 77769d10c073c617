# Layering by include paths: a folder library's headers are reachable as "<folder>/<file>.h"
# only through the include root this gives it, and only targets that link the library get that
# root. No target has the source tree itself on its include path, so a file that includes a
# header of a library it does not link fails to compile.

# sb_folder_headers(<target> [PUBLIC|PRIVATE|INTERFACE]): the include root of the current folder.
function(sb_folder_headers target)
    set(scope PUBLIC)
    if(ARGC GREATER 1)
        set(scope ${ARGV1})
    endif()
    get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
    set(root ${CMAKE_BINARY_DIR}/include/${folder})
    if(NOT EXISTS ${root}/${folder})
        file(MAKE_DIRECTORY ${root})
        file(CREATE_LINK ${CMAKE_CURRENT_SOURCE_DIR} ${root}/${folder} SYMBOLIC)
    endif()
    target_include_directories(${target} ${scope} ${root})
endfunction()
