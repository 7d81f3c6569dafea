# Shared settings for every target that compiles JUCE modules.

# AAX is listed only where JUCE can build it: an AAX SDK on Windows or macOS. Debian's JUCE
# disables it outright, and on Linux JUCE drops it anyway.
set(KELVRA_PLUGIN_FORMATS VST3)
if((WIN32 OR APPLE) AND DEFINED KELVRA_AAX_SDK_PATH)
    juce_set_aax_sdk_path("${KELVRA_AAX_SDK_PATH}")
    list(APPEND KELVRA_PLUGIN_FORMATS AAX)
endif()

# Definitions Debian's JUCE needs: no web view (no gtk), no curl, none of the stripped codecs,
# no VST2 headers, no splash screen. Modal loops stay available because the tests and the host
# pump the message loop (runDispatchLoopUntil) around the same compiled JUCE; the plug-in itself
# never runs one.
function(kelvra_juce_defaults target)
    target_compile_definitions(${target} PUBLIC
        JUCE_WEB_BROWSER=0
        JUCE_USE_CURL=0
        JUCE_USE_FLAC=0
        JUCE_USE_OGGVORBIS=0
        JUCE_VST3_CAN_REPLACE_VST2=0
        JUCE_DISPLAY_SPLASH_SCREEN=0
        JUCE_REPORT_APP_USAGE=0
        JUCE_MODAL_LOOPS_PERMITTED=1)
    set_target_properties(${target} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# Our own code is held to -Wall -Wextra. JUCE's recommended warning flags would also flood the
# build with GCC 12's -Wdangling-pointer false positives from inside JUCE's own headers, so the
# JUCE include directories are marked as system headers by the consumers instead.
function(kelvra_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()

# For a JUCE target that also compiles JUCE's module sources: only the listed (our own) sources
# get the warning flags, and JUCE's headers are included as system headers.
function(kelvra_own_sources target)
    target_sources(${target} PRIVATE ${ARGN})
    set_source_files_properties(${ARGN} PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra")
    target_include_directories(${target} SYSTEM PRIVATE ${JUCE_MODULES_DIR})
endfunction()

# A target that links a JUCE static library (the plug-in's shared code, the host kit) needs the
# library's include directories and compile definitions, which JUCE keeps private.
function(kelvra_borrow_juce_usage consumer library)
    target_include_directories(${consumer} SYSTEM INTERFACE
        $<TARGET_PROPERTY:${library},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${consumer} INTERFACE
        $<TARGET_PROPERTY:${library},COMPILE_DEFINITIONS>)
    target_link_libraries(${consumer} INTERFACE ${library})
endfunction()
