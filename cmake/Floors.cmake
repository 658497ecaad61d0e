# The floors of the code, each linking only those below it:
#   platform      the operating system's services (platform/, platform/gui/ for the desktop)
#   store         the revisions on disk (revstore/)
#   core          capture/, history/, preview/, mount/, search/, service/: what the
#                 programs share
#   front ends    controlcenter/, historyview/, cli/
# tarnel_check_floor(target FORBIDDEN regex...) stops the configuration when the
# target reaches a library matching one of the expressions, directly or through the
# libraries it links.

function(tarnel_linked_libraries target out)
    set(seen)
    set(todo ${target})
    while(todo)
        list(POP_FRONT todo current)
        foreach(property LINK_LIBRARIES INTERFACE_LINK_LIBRARIES)
            get_target_property(libs ${current} ${property})
            foreach(lib IN LISTS libs)
                # A static library's private links reach its users as $<LINK_ONLY:...>.
                string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" lib "${lib}")
                if(lib AND NOT lib IN_LIST seen AND NOT lib MATCHES "^\\$<")
                    list(APPEND seen ${lib})
                    if(TARGET ${lib})
                        get_target_property(aliased ${lib} ALIASED_TARGET)
                        if(aliased)
                            list(APPEND seen ${aliased})
                            list(APPEND todo ${aliased})
                        else()
                            list(APPEND todo ${lib})
                        endif()
                    endif()
                endif()
            endforeach()
        endforeach()
    endwhile()
    set(${out} ${seen} PARENT_SCOPE)
endfunction()

function(tarnel_check_floor target)
    cmake_parse_arguments(ARG "" "" "FORBIDDEN" ${ARGN})
    tarnel_linked_libraries(${target} linked)
    foreach(lib IN LISTS linked)
        foreach(forbidden IN LISTS ARG_FORBIDDEN)
            if(lib MATCHES "${forbidden}")
                message(FATAL_ERROR "${target} links ${lib}, which is above its floor")
            endif()
        endforeach()
    endforeach()
endfunction()

set(tarnel_front_ends "^tarnel_(controlcenter|historyview|cli)$")
set(tarnel_desktop "^(Qt6::(Gui|Widgets|Svg)|tarnel_platform_gui)$|^Qt6(Gui|Widgets|Svg)$")
foreach(core tarnel_platform tarnel_revstore tarnel_capture tarnel_history tarnel_diff tarnel_mount
        tarnel_service)
    tarnel_check_floor(${core} FORBIDDEN ${tarnel_front_ends} ${tarnel_desktop})
endforeach()
tarnel_check_floor(tarnel_preview FORBIDDEN ${tarnel_front_ends} "^Qt6::Widgets$|^Qt6Widgets$")
tarnel_check_floor(tarnel_search FORBIDDEN ${tarnel_front_ends} "^Qt6::Widgets$|^Qt6Widgets$")
tarnel_check_floor(tarnel_cli FORBIDDEN ${tarnel_front_ends} "^Qt6::Widgets$|^Qt6Widgets$")
# The service's program stays lean: the capture and nothing of the windows or the
# other commands.
tarnel_check_floor(tarnel-capture FORBIDDEN ${tarnel_front_ends} ${tarnel_desktop}
    "^tarnel_(history|preview|diff|search|mount)$")
