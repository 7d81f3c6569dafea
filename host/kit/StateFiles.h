#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/**
    The plug-in state as the host keeps it in a file: exactly the bytes that the hosted
    instance's getStateInformation gives (for JUCE's VST3 hosting a "VST3PluginState" document in
    JUCE's binary XML framing, holding the plug-in's component and controller state).
    Reading checks that framing, so a foreign or damaged file is reported instead of being
    handed to the plug-in; writing replaces the target only once the file is complete.

    Threads: any; each call stands alone. (Getting and setting the state on the instance is the
    caller's business, on the thread it uses for the plug-in.)
*/
namespace StateFiles
{
struct ReadResult
{
    std::optional<juce::MemoryBlock> state;
    juce::String error; // set when state is empty
};

ReadResult read(const juce::File& file);

/** Returns an error text, empty on success. */
juce::String write(const juce::File& file, const juce::MemoryBlock& state);
} // namespace StateFiles
