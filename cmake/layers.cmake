# Layering by include paths: a folder library's headers are reachable as "<folder>/<file>.h"
# only through the include root this gives it, and only targets that link the library get that
# root. No target has the source tree itself on its include path, so a file that includes a
# header of a library it does not link fails to compile.

# Sound-server code kept in one subfolder: run as a script (cmake -DSB_FOLDER=<dir>
# -DSB_ALLOWED=<subfolder> -P layers.cmake), fails when a source file of <dir> outside
# <dir>/<subfolder> names libpulse (a pa_ function or type, a PA_ constant, a <pulse/...> header).
if(CMAKE_SCRIPT_MODE_FILE)
    set(server_code "(^|[^A-Za-z0-9_])(pa_[a-z]|PA_[A-Z])|<pulse/")
    file(GLOB_RECURSE sources ${SB_FOLDER}/*.h ${SB_FOLDER}/*.cpp ${SB_FOLDER}/*.c)
    set(checked 0)
    set(found 0)
    foreach(source ${sources})
        string(FIND "${source}" "${SB_FOLDER}/${SB_ALLOWED}/" at)
        if(at EQUAL 0)
            continue()
        endif()
        math(EXPR checked "${checked} + 1")
        file(STRINGS ${source} hits REGEX "${server_code}")
        foreach(hit ${hits})
            message(SEND_ERROR "${source}: ${hit}")
            set(found 1)
        endforeach()
    endforeach()
    if(checked EQUAL 0)
        message(FATAL_ERROR "no source files in ${SB_FOLDER}")
    endif()
    if(found)
        message(FATAL_ERROR "sound-server code outside ${SB_FOLDER}/${SB_ALLOWED}")
    endif()
    message(STATUS "${checked} files outside ${SB_ALLOWED}/ free of sound-server code")
    return()
endif()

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

# sb_add_confinement_test(<name> FOLDER <dir> ALLOWED <subfolder> [LABELS ...]): a test that
# fails when sound-server code appears in <dir> outside <dir>/<subfolder> (see above).
function(sb_add_confinement_test name)
    cmake_parse_arguments(C "" "FOLDER;ALLOWED" "LABELS" ${ARGN})
    sb_test_selected(selected ${C_LABELS})
    if(NOT selected)
        return()
    endif()
    add_test(NAME ${name}
             COMMAND ${CMAKE_COMMAND} -DSB_FOLDER=${C_FOLDER} -DSB_ALLOWED=${C_ALLOWED}
                     -P ${CMAKE_CURRENT_FUNCTION_LIST_FILE})
    set_tests_properties(${name} PROPERTIES LABELS "${C_LABELS}" TIMEOUT 60)
endfunction()
