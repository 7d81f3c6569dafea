# Sanitizer builds.
#
# KELVRA_SANITIZER is a -fsanitize= list ("thread", "address,undefined") for the plug-in's shared
# code. JUCE compiles its module sources inside that target, so the framework is instrumented as
# well, and the flags travel through the target's usage requirements to every test, benchmark or
# fuzzer that links it. Build only the targets you need in such a tree: the VST3 module links the
# same code and gains nothing from the instrumentation.
set(KELVRA_SANITIZER "" CACHE STRING "Sanitizers for the shared code and what links it, e.g. thread")

# Instruments target and everything linking it with the given -fsanitize= list. Findings abort:
# a sanitizer report must fail the run, not scroll past.
function(kelvra_sanitize target sanitizers)
    target_compile_options(${target} PUBLIC -fsanitize=${sanitizers} -fno-omit-frame-pointer)
    if(NOT sanitizers STREQUAL "thread")
        target_compile_options(${target} PUBLIC -fno-sanitize-recover=all)
    endif()
    target_link_options(${target} PUBLIC -fsanitize=${sanitizers})
endfunction()

if(KELVRA_SANITIZER)
    kelvra_sanitize(KelvraFlanger "${KELVRA_SANITIZER}")
endif()
