cmake_minimum_required(VERSION 3.25)

# Fails when a file of ROOT/src or ROOT/tools includes a header of a folder
# its layer may not reach. Usage: cmake -DROOT=<folder> -P check_includes.cmake
#
# The layers, lowest first: platform (db, then ui, then report), database,
# the components, content, core, the window folders, tree, app. A window
# folder sees core and below but no other window folder; only tree sees the
# entry dialogs of editors; only app sees everything. The tool sees what fills
# and reads a database, no window.

set(platform platform)
set(below_components ${platform} platform/ui platform/report database)
set(below_content ${below_components} components/formulary_data components/current_user)
set(below_windows ${below_content} core)

set(allowed_platform)
set(allowed_platform/ui platform)
set(allowed_platform/report platform platform/ui)
set(allowed_database platform)
set(allowed_components/formulary_data platform database)
set(allowed_components/current_user platform platform/ui database installation.h)
set(allowed_content ${below_content})
set(allowed_core ${below_content})
foreach(window editors find details history admin help)
    set(allowed_${window} ${below_windows})
endforeach()
set(allowed_reports ${below_windows} installation.h)
set(allowed_tree ${below_windows} editors)
set(allowed_app ${below_windows} editors find details history admin reports help tree)
set(allowed_tools ${below_content} content)

# The folder a path names: platform's ui and report and each component are
# folders of their own.
function(folder_of path result)
    string(REGEX MATCH "^(platform/(ui|report)|components/[^/]+|[^/]+)" folder "${path}")
    if(NOT path MATCHES "/")
        set(folder "${path}")
    endif()
    set(${result} "${folder}" PARENT_SCOPE)
endfunction()

if(NOT DEFINED ROOT)
    message(FATAL_ERROR "Usage: cmake -DROOT=<folder> -P check_includes.cmake")
endif()
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}"
    "${ROOT}/src/*.h" "${ROOT}/src/*.cpp" "${ROOT}/tools/*.h" "${ROOT}/tools/*.cpp")
list(SORT files)
set(forbidden 0)
foreach(file IN LISTS files)
    if(file MATCHES "^tools/")
        set(own tools)
    else()
        string(REGEX REPLACE "^src/" "" inside "${file}")
        folder_of("${inside}" own)
    endif()
    file(STRINGS "${ROOT}/${file}" lines REGEX "^#include \"")
    foreach(line IN LISTS lines)
        string(REGEX REPLACE "^#include \"([^\"]+)\".*" "\\1" header "${line}")
        if(header MATCHES "/")
            folder_of("${header}" target)
        elseif(header STREQUAL "installation.h")
            set(target installation.h)
        else()
            continue() # beside the file itself
        endif()
        if(target STREQUAL own OR target IN_LIST allowed_${own})
            continue()
        endif()
        message(NOTICE "${file}: ${own} may not include \"${header}\"")
        math(EXPR forbidden "${forbidden} + 1")
    endforeach()
endforeach()
if(forbidden GREATER 0)
    message(FATAL_ERROR "${forbidden} #include lines reach above their layer")
endif()
list(LENGTH files checked)
message(STATUS "${checked} files include only their own layer and those below it")
