# The VST3 wrapper of Debian's JUCE 7.0.5, compiled from a copy with one line corrected.
#
# On Linux the wrapper keeps the run loops of all open editors of the library in a std::multiset
# and, when one editor closes, erases its run loop by key. A host hands every editor the same
# run loop, so closing one editor erases all of the entries: the other editors are detached from
# the host's event loop and stop painting and following their parameters. The correction erases
# one entry, as later JUCE versions do.
#
# The copy is made at configure time into the build tree (no JUCE code is kept in this
# repository) and replaces the wrapper's source in JUCE's VST3 client target only. The copy
# differs from the original in that line alone (and has plain line feeds where the original has
# CR LF). If the installed wrapper is not the one this correction was reviewed against,
# configuring stops.

set(_kelvra_client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(_kelvra_wrapper_copy "${CMAKE_BINARY_DIR}/juce-vst3-wrapper/juce_audio_plugin_client")

set(_kelvra_erase_all
    "refreshAttachedEventLoop ([this, runLoop] { hostRunLoops.erase (runLoop); });")
set(_kelvra_erase_one
    "refreshAttachedEventLoop ([this, runLoop] { if (const auto it = hostRunLoops.find (runLoop); it != hostRunLoops.end()) hostRunLoops.erase (it); });")

# Debian's juce-modules-source 7.0.5+ds-1.
set(_kelvra_reviewed_wrapper_sha256 394b2e7f715833b8400e08b500cc1ccaf41dc1e780ab72c00e100a2c18fb4fc9)
file(SHA256 "${_kelvra_client_dir}/VST3/juce_VST3_Wrapper.cpp" _kelvra_wrapper_sha256)
if(NOT _kelvra_wrapper_sha256 STREQUAL _kelvra_reviewed_wrapper_sha256)
    message(FATAL_ERROR
        "${_kelvra_client_dir}/VST3/juce_VST3_Wrapper.cpp is not the VST3 wrapper of Debian's JUCE 7.0.5 "
        "(SHA-256 ${_kelvra_wrapper_sha256}). This build corrects one line of that exact file; review "
        "cmake/KelvraVst3WrapperFix.cmake against the installed JUCE before building.")
endif()

file(READ "${_kelvra_client_dir}/VST3/juce_VST3_Wrapper.cpp" _kelvra_wrapper)
string(FIND "${_kelvra_wrapper}" "${_kelvra_erase_all}" _kelvra_first)
string(FIND "${_kelvra_wrapper}" "${_kelvra_erase_all}" _kelvra_last REVERSE)
if(_kelvra_first EQUAL -1 OR NOT _kelvra_first EQUAL _kelvra_last)
    message(FATAL_ERROR
        "The VST3 wrapper in ${_kelvra_client_dir} does not hold the expected run-loop erase exactly "
        "once; this build corrects that line of JUCE 7.0.5 only. Check cmake/KelvraVst3WrapperFix.cmake "
        "against the installed JUCE.")
endif()
string(REPLACE "${_kelvra_erase_all}" "${_kelvra_erase_one}" _kelvra_wrapper "${_kelvra_wrapper}")

# Only files whose content changed are rewritten, so a new configuration rebuilds nothing.
file(WRITE "${CMAKE_BINARY_DIR}/juce-vst3-wrapper/juce_VST3_Wrapper.cpp.new" "${_kelvra_wrapper}")
configure_file("${CMAKE_BINARY_DIR}/juce-vst3-wrapper/juce_VST3_Wrapper.cpp.new"
    "${_kelvra_wrapper_copy}/VST3/juce_VST3_Wrapper.cpp" COPYONLY)
configure_file("${_kelvra_client_dir}/juce_audio_plugin_client_VST3.cpp"
    "${_kelvra_wrapper_copy}/juce_audio_plugin_client_VST3.cpp" COPYONLY)

# The wrapper includes the module's utility headers as "../utility/...": with the original VST3
# folder on the include path they resolve to the installed files themselves, which the module's
# own header includes too (copies would be included twice).
set_source_files_properties("${_kelvra_wrapper_copy}/juce_audio_plugin_client_VST3.cpp"
    PROPERTIES INCLUDE_DIRECTORIES "${_kelvra_client_dir}/VST3")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${_kelvra_client_dir}/VST3/juce_VST3_Wrapper.cpp")

get_target_property(_kelvra_sources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(FIND _kelvra_sources "${_kelvra_client_dir}/juce_audio_plugin_client_VST3.cpp" _kelvra_index)
if(_kelvra_index EQUAL -1)
    message(FATAL_ERROR "JUCE's VST3 client target does not compile ${_kelvra_client_dir}/juce_audio_plugin_client_VST3.cpp "
        "(its sources: ${_kelvra_sources}); cmake/KelvraVst3WrapperFix.cmake expects JUCE 7.0.5's layout.")
endif()
list(REMOVE_AT _kelvra_sources ${_kelvra_index})
list(INSERT _kelvra_sources ${_kelvra_index} "${_kelvra_wrapper_copy}/juce_audio_plugin_client_VST3.cpp")
set_property(TARGET juce_audio_plugin_client_VST3 PROPERTY INTERFACE_SOURCES "${_kelvra_sources}")
