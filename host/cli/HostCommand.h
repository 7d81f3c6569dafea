#pragma once

#include "cli/HostOptions.h"
#include "kit/ParameterAutomation.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/**
    Carries out one kelvra-host invocation: load the bundle, apply the layout, restore a state,
    set and automate parameters, render, and only when every step has succeeded write the output
    WAV, the state file and the screenshot. Every bad input stops it with a message before
    anything is written.

    Threads: the main thread, which is JUCE's message thread (the caller holds a
    juce::ScopedJuceInitialiser_GUI); the render runs on it too.
*/
class HostCommand
{
public:
    explicit HostCommand(HostOptions options);
    ~HostCommand();

    /** Runs everything; returns the process exit status (0 on success). */
    int run();

private:
    juce::String prepareInput();
    juce::String loadPlugin();
    juce::String restoreState();
    juce::String applyAssignments();
    juce::String buildAutomation();
    juce::String describePlugin();
    juce::String listParameters();
    juce::String render();
    juce::String captureEditor();
    juce::String writeAudio();
    juce::String writeScreenshot();
    juce::String saveState();

    void report(const juce::String& message) const;

    HostOptions options;
    double sampleRate = 48000.0;
    int inputChannels = 2;
    juce::AudioBuffer<float> input;
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    ParameterAutomation automation;
    juce::AudioBuffer<float> rendered;
    juce::Image editorImage;
    bool processedAnyBlock = false;
};
