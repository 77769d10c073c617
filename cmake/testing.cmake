# Test helpers: the real parts the tests need are CTest fixtures, started once per run and
# always stopped again.
#
#   sb_add_test(<name> SOURCES ... [LIBS ...] [LABELS ...] [NEEDS x11 pulse portal] [ENV ...]
#               [RESOURCE_LOCK ...] [TIMEOUT s] [OWN_MAIN])
# builds a GoogleTest executable (with gtest_main unless OWN_MAIN) and registers it. NEEDS x11
# gives it DISPLAY of the test X server, NEEDS pulse gives it PULSE_SERVER of the test audio
# server (two null sinks "Test Sink A", the default, and "Test Sink B"); NEEDS pulse pipewire
# runs it a second time on PipeWire (cmake/pipewire_testing.cmake); tests that need either part
# run one at a time. NEEDS portal: the test starts the desktop's shortcuts portal itself (its
# KDE backend and kglobalaccel on a private session bus, tests/support/portal_desktop.h). NEEDS
# wayland: the test starts a headless weston of its own (tests/support/weston.h).
#
# Each part a test needs is a label too: needs-x11, needs-audio (pulse), needs-portal,
# needs-wayland and, on the PipeWire twin, needs-audio and needs-pipewire; `ctest -LE needs-`
# runs only the tests that need no server.
#
# With SB_TEST_LABELS set, a test without one of those labels is neither built by default nor
# registered. The label `tsan` marks the tests whose threads cross those of the GUI.

set(SB_TEST_STATE_DIR ${CMAKE_BINARY_DIR}/test-state)
set(SB_PULSE_DIR ${SB_TEST_STATE_DIR}/pulse)
set(SB_PULSE_SERVER unix:${SB_PULSE_DIR}/native)
include(${CMAKE_CURRENT_LIST_DIR}/pipewire_testing.cmake)

# sb_test_selected(<out> <label>...): whether a test with these labels is part of this build.
function(sb_test_selected out)
    set(selected TRUE)
    if(SB_TEST_LABELS)
        set(selected FALSE)
        foreach(label ${ARGN})
            if(label IN_LIST SB_TEST_LABELS)
                set(selected TRUE)
            endif()
        endforeach()
    endif()
    set(${out} ${selected} PARENT_SCOPE)
endfunction()

function(sb_add_test name)
    cmake_parse_arguments(T "OWN_MAIN" "TIMEOUT" "SOURCES;LIBS;LABELS;NEEDS;ENV;RESOURCE_LOCK" ${ARGN})
    add_executable(${name} ${T_SOURCES})
    if(T_OWN_MAIN)
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest Threads::Threads)
    else()
        target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main
                                              Threads::Threads)
    endif()
    target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR})
    sb_test_selected(selected ${T_LABELS})
    if(NOT selected)
        set_target_properties(${name} PROPERTIES EXCLUDE_FROM_ALL TRUE)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set(env "SB_BUILD_DIR=${CMAKE_BINARY_DIR}" "SB_SOURCE_DIR=${CMAKE_SOURCE_DIR}"
            "QT_QPA_PLATFORM=offscreen" "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent")
    if(SB_SANITIZE STREQUAL "thread")
        # Qt, glib and the other system libraries are not built with TSan; what that leaves out
        # and why is in tests/tsan.supp. The links start xdg-open through QProcess, whose child
        # of a threaded process only sets itself up and execs: TSan would stop it at its first
        # step (die_after_fork). A test's own TSAN_OPTIONS (in ENV, which comes later) win over
        # these.
        list(APPEND env "TSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/tests/tsan.supp:\
ignore_noninstrumented_modules=1:second_deadlock_stack=1:die_after_fork=0")
    endif()
    list(APPEND env ${T_ENV})
    set(fixtures "")
    set(locks ${T_RESOURCE_LOCK})
    set(labels ${T_LABELS})
    foreach(part ${T_NEEDS})
        if(NOT part MATCHES "^(x11|pulse|pipewire|portal|wayland)$")
            message(FATAL_ERROR
                    "${name}: NEEDS ${part}: no such part (x11, pulse, pipewire, portal, wayland)")
        endif()
    endforeach()
    if("portal" IN_LIST T_NEEDS)
        list(APPEND labels needs-portal)
    endif()
    if("wayland" IN_LIST T_NEEDS)
        list(APPEND labels needs-wayland)
    endif()
    if("x11" IN_LIST T_NEEDS)
        list(APPEND labels needs-x11)
        list(APPEND fixtures sb_x11)
        list(APPEND env "DISPLAY=:${SB_TEST_DISPLAY}")
        list(FILTER env EXCLUDE REGEX "^QT_QPA_PLATFORM=offscreen$")
        list(APPEND env "QT_QPA_PLATFORM=xcb")
        # One X test at a time: they place windows at the same centred spot and read the
        # screen back, so a window of another test must not lie over theirs.
        list(APPEND locks sb_x11)
    endif()
    if("pulse" IN_LIST T_NEEDS)
        list(APPEND labels needs-audio)
        list(APPEND fixtures sb_pulse)
        list(APPEND env "PULSE_SERVER=${SB_PULSE_SERVER}" "SB_PULSE_DIR=${SB_PULSE_DIR}")
        list(APPEND locks sb_pulse)
    endif()
    if(NOT T_TIMEOUT)
        set(T_TIMEOUT 300)
    endif()
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}"
                                            TIMEOUT ${T_TIMEOUT})
    if(fixtures)
        set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED "${fixtures}")
    endif()
    if(locks)
        set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${locks}")
    endif()
    if("pipewire" IN_LIST T_NEEDS)
        sb_add_pipewire_twin(${name})
    endif()
endfunction()
