#pragma once

#include "kit/FixedTempoPlayHead.h"
#include "kit/ParameterAutomation.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/**
    Runs a whole input through a prepared plug-in block by block, the way a host's offline
    bounce does, and returns the plug-in's output. Blocks are at most the prepared block size and
    are cut at automation events, so a change takes effect exactly at its sample. The play head,
    when there is one, is moved to each block's start.

    Threads: one thread (the caller's) does everything: it sets the automated parameters and
    calls processBlock, so parameter changes and blocks never overlap.
*/
class OfflineRenderer
{
public:
    using ProgressCallback = std::function<void(double fractionDone)>;

    OfflineRenderer(juce::AudioProcessor& plugin, int blockSize, FixedTempoPlayHead* playHead);

    /** input has the plug-in's input channel count; the result its output channel count and
        the input's length. */
    juce::AudioBuffer<float> render(const juce::AudioBuffer<float>& input,
                                    const ParameterAutomation& automation,
                                    const ProgressCallback& progress = {});

    /** Processes one block of silence, as a host does while idle: the plug-in takes over
        pending parameter changes (a hosted VST3 reports them in its state only after a block). */
    void processSilentBlock();

private:
    void processBlock(juce::AudioBuffer<float>& block, juce::int64 position);

    juce::AudioProcessor& plugin;
    const int blockSize;
    FixedTempoPlayHead* const playHead;
    juce::MidiBuffer midi;
};
