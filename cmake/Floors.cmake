# The floors of the code, one table for the links the configuration checks and for
# the #include lines a test checks (tests/floors):
#   platform   the operating system's services (platform/, translations/)
#   gui        the desktop's services (platform/gui/), for the front ends only
#   store      the revisions on disk (revstore/)
#   core       what the programs share, no widgets: capture/, history/, preview/,
#              mount/, search/, service/
#   front      the programs: controlcenter/, historyview/, cli/
# A target links the floors below its own: gui and store link platform, core links
# store and platform, a front end links all but another front end (its own folder's
# libraries are its own). One core target links another only where the table lists
# it as a side link. Outside libraries are free, except the desktop's: only a target
# that lists it under DESKTOP links Qt's Gui, and only gui and the front ends link
# Qt's Widgets or Svg.

set(tarnel_floor_links_platform "")
set(tarnel_floor_links_gui platform)
set(tarnel_floor_links_store platform)
set(tarnel_floor_links_core platform store)
set(tarnel_floor_links_front platform gui store core)

# tarnel_floor(target floor folder [SIDE targets...] [DESKTOP libraries...])
set(tarnel_floor_targets)
macro(tarnel_floor target floor folder)
    cmake_parse_arguments(floor_arg "" "" "SIDE;DESKTOP" ${ARGN})
    list(APPEND tarnel_floor_targets ${target})
    set(tarnel_floor_of_${target} ${floor})
    set(tarnel_folder_of_${target} ${folder})
    set(tarnel_side_of_${target} ${floor_arg_SIDE})
    set(tarnel_desktop_of_${target} ${floor_arg_DESKTOP})
endmacro()

tarnel_floor(tarnel_platform platform platform)
tarnel_floor(tarnel_translations platform translations)
tarnel_floor(tarnel_platform_gui gui platform/gui DESKTOP Qt6::Gui Qt6::Widgets Qt6::Svg)
tarnel_floor(tarnel_revstore store revstore)
tarnel_floor(tarnel_capture core capture)
tarnel_floor(tarnel_history core history)
tarnel_floor(tarnel_diff core preview)
tarnel_floor(tarnel_preview core preview SIDE tarnel_diff DESKTOP Qt6::Gui)
tarnel_floor(tarnel_search core search SIDE tarnel_preview)
tarnel_floor(tarnel_mount core mount SIDE tarnel_history)
tarnel_floor(tarnel_service core service SIDE tarnel_capture)
# The service's program stays lean: the capture and nothing of the windows or of the
# other commands.
tarnel_floor(tarnel-capture core service SIDE tarnel_service tarnel_translations)
tarnel_floor(tarnel_controlcenter front controlcenter)
tarnel_floor(tarnel front controlcenter)
tarnel_floor(tarnel_historyview front historyview)
tarnel_floor(tarnelview front historyview)
tarnel_floor(tarnel_cli front cli)
tarnel_floor(tarnel-history front cli)

# Whether target may link lib, by the table.
function(tarnel_floor_allows target lib out)
    set(floor ${tarnel_floor_of_${target}})
    set(libfloor ${tarnel_floor_of_${lib}})
    set(allowed FALSE)
    if(libfloor IN_LIST tarnel_floor_links_${floor} OR lib IN_LIST tarnel_side_of_${target})
        set(allowed TRUE)
    elseif(floor STREQUAL "front" AND libfloor STREQUAL "front"
           AND tarnel_folder_of_${target} STREQUAL tarnel_folder_of_${lib})
        set(allowed TRUE)
    endif()
    set(${out} ${allowed} PARENT_SCOPE)
endfunction()

# The libraries target links itself, without those its libraries bring.
function(tarnel_direct_links target out)
    set(direct)
    foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
        get_target_property(libs ${target} ${property})
        foreach(lib IN LISTS libs)
            # A static library's private links reach its users as $<LINK_ONLY:...>.
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
            if(lib AND NOT lib MATCHES "^\\$<")
                list(APPEND direct ${lib})
            endif()
        endforeach()
    endforeach()
    list(REMOVE_DUPLICATES direct)
    set(${out} ${direct} PARENT_SCOPE)
endfunction()

set(tarnel_desktop_libraries Qt6::Gui Qt6::Widgets Qt6::Svg Qt6Gui Qt6Widgets Qt6Svg)
function(tarnel_check_floors)
    foreach(target IN LISTS tarnel_floor_targets)
        if(NOT TARGET ${target})
            message(FATAL_ERROR "the floors name ${target}, which is no target")
        endif()
        tarnel_direct_links(${target} links)
        foreach(lib IN LISTS links)
            # The warnings' options and the objects Qt makes of a target's resources.
            if(lib STREQUAL "tarnel_options" OR lib MATCHES "^${target}_resources_[0-9]+$")
                continue()
            endif()
            if(lib MATCHES "^tarnel")
                if(NOT DEFINED tarnel_floor_of_${lib})
                    message(FATAL_ERROR "${target} links ${lib}, which has no floor")
                endif()
                tarnel_floor_allows(${target} ${lib} allowed)
                if(NOT allowed)
                    message(FATAL_ERROR "${target} (${tarnel_floor_of_${target}}) links ${lib} "
                                        "(${tarnel_floor_of_${lib}}), which its floor may not")
                endif()
            elseif(lib IN_LIST tarnel_desktop_libraries AND NOT tarnel_floor_of_${target} STREQUAL "front")
                string(REGEX REPLACE "^Qt6([A-Z])" "Qt6::\\1" named ${lib})
                if(NOT named IN_LIST tarnel_desktop_of_${target})
                    message(FATAL_ERROR "${target} links ${lib}, the desktop's, which its floor may not")
                endif()
            endif()
        endforeach()
    endforeach()
endfunction()
tarnel_check_floors()

# Each folder with the folders its sources may include: its own, those of the floors
# below and those of its side links.
function(tarnel_write_include_floors file)
    set(folders)
    foreach(target IN LISTS tarnel_floor_targets)
        list(APPEND folders ${tarnel_folder_of_${target}})
    endforeach()
    list(REMOVE_DUPLICATES folders)
    set(text "")
    foreach(folder IN LISTS folders)
        set(allowed ${folder})
        foreach(target IN LISTS tarnel_floor_targets)
            if(NOT tarnel_folder_of_${target} STREQUAL folder)
                continue()
            endif()
            foreach(lib IN LISTS tarnel_floor_targets)
                tarnel_floor_allows(${target} ${lib} allows)
                if(allows)
                    list(APPEND allowed ${tarnel_folder_of_${lib}})
                endif()
            endforeach()
        endforeach()
        list(REMOVE_DUPLICATES allowed)
        list(JOIN allowed " " line)
        string(APPEND text "${folder}: ${line}\n")
    endforeach()
    file(WRITE ${file} "${text}")
endfunction()
tarnel_write_include_floors(${PROJECT_BINARY_DIR}/floors.txt)
