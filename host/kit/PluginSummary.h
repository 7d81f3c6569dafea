#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/**
    What a host learns about a loaded plug-in before it processes anything: its identity (name,
    maker, version, category, the number the host keys it by), whether it is an instrument or
    takes MIDI, its latency and tail, and which main-bus layouts it accepts. Written as lines of
    text, the same on every system for the same plug-in, so that two builds can be compared.

    Threads: the message thread, before the plug-in is prepared (an active VST3 cannot be asked
    about layouts; asking restores the layout it had).
*/
namespace PluginSummary
{
juce::String describe(juce::AudioPluginInstance& instance);
}
