# The end-to-end audio tests run a second time against PipeWire (through pipewire-pulse), the
# server most desktops run, beside the PulseAudio run. sb_add_test(... NEEDS pulse pipewire)
# registers the test once per server: <name> on PulseAudio and <name>_pipewire on PipeWire,
# the same executable with the PipeWire server's PULSE_SERVER. Both servers have the same two
# null sinks, "Test Sink A" (the default) and "Test Sink B".

set(SB_PIPEWIRE_DIR ${SB_TEST_STATE_DIR}/pipewire)
set(SB_PIPEWIRE_SERVER unix:${SB_PIPEWIRE_DIR}/pulse/native)

function(sb_add_pipewire_twin name)
    get_test_property(${name} ENVIRONMENT env)
    get_test_property(${name} LABELS labels)
    get_test_property(${name} TIMEOUT timeout)
    get_test_property(${name} FIXTURES_REQUIRED fixtures)
    get_test_property(${name} RESOURCE_LOCK locks)
    if(NOT "sb_pulse" IN_LIST fixtures)
        message(FATAL_ERROR "${name}: NEEDS pipewire repeats a test that NEEDS pulse")
    endif()
    list(TRANSFORM env REPLACE "^PULSE_SERVER=.*" "PULSE_SERVER=${SB_PIPEWIRE_SERVER}")
    list(TRANSFORM env REPLACE "^SB_PULSE_DIR=.*" "SB_PULSE_DIR=${SB_PIPEWIRE_DIR}")
    list(TRANSFORM fixtures REPLACE "^sb_pulse$" "sb_pipewire")
    list(TRANSFORM locks REPLACE "^sb_pulse$" "sb_pipewire")
    if(NOT labels)
        set(labels "")
    endif()
    list(APPEND labels pipewire needs-pipewire)
    add_test(NAME ${name}_pipewire COMMAND ${name})
    set_tests_properties(${name}_pipewire PROPERTIES ENVIRONMENT "${env}" LABELS "${labels}"
                         TIMEOUT ${timeout} FIXTURES_REQUIRED "${fixtures}"
                         RESOURCE_LOCK "${locks}")
endfunction()
