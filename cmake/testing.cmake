# Properties for tests that open real X11 windows with an OpenGL context: one program each,
# linked with hummerlin_test_host_window, whose main exits 77 before any test runs when no X
# server can be had (outside CI; in CI that fails). A skip is all of the program or none of
# it, so a skipped test's line in the output can never hide another one's failure. Mesa's
# software driver leaves some allocations behind when it is unloaded, which the leak checker
# would report against us; leak checking is off for these tests only (ASan's other checks
# stay on, and the editor's headless tests keep leak checking).
function(hummerlin_window_test name)
    set_tests_properties(${name} PROPERTIES
        TIMEOUT 120
        SKIP_RETURN_CODE 77
        ENVIRONMENT "ASAN_OPTIONS=halt_on_error=1:detect_leaks=0")
endfunction()

# Tests that run a real host's tool against the plug-in; those tools cannot load a module
# built with sanitizers, nor one built for another system, so they only run in plain builds.
function(hummerlin_real_host_test name)
    if(HUMMERLIN_SANITIZE OR CMAKE_CROSSCOMPILING)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${ARGN})
    set_tests_properties(${name} PROPERTIES SKIP_RETURN_CODE 77)
endfunction()
