#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

/**
    Loads a VST3 bundle the way a DAW does, through JUCE's VST3 hosting, and gets the instance
    ready to process: bus layout (mono or stereo input, stereo output), sample rate, block size.

    Threads: everything here runs on the message thread (JUCE creates and sets up hosted VST3
    instances there); the caller holds a juce::ScopedJuceInitialiser_GUI.
*/
class PluginLoader
{
public:
    struct Loaded
    {
        std::unique_ptr<juce::AudioPluginInstance> instance;
        juce::String error; // set when instance is null
    };

    /** The first plug-in in the bundle, set up at the given rate and block size, or an error. */
    static Loaded load(const juce::File& bundle, double sampleRate, int blockSize);

    /** What JUCE's VST3 hosting is given for a bundle. On Windows that is the module inside the
        bundle folder (Contents/x86_64-win/<name>.vst3), because JUCE 7.0.5 there takes no
        bundle folder; elsewhere, and for anything that is not such a folder, the path itself. */
    static juce::File moduleOf(const juce::File& bundle);

    /** The layout a host asks for: a main input of inputChannels (1 or 2), a stereo main output. */
    static juce::AudioProcessor::BusesLayout layoutFor(int inputChannels);

    /** Asks the plug-in whether it takes the layout, and applies it if so. Returns an error text
        when the layout is refused or could not be applied, an empty string on success. */
    static juce::String applyLayout(juce::AudioPluginInstance& instance, int inputChannels);

    /** Tells the plug-in the rate and block size and activates it. */
    static void prepare(juce::AudioPluginInstance& instance, double sampleRate, int blockSize);
};
