#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/**
    The transport that the host hands the plug-in: playing, 4/4, at one fixed tempo, from sample
    0 on. The renderer moves it to the start of each block before the block is processed.

    Threads: setPosition and getPosition are called by the rendering thread only (the plug-in
    reads the position inside processBlock, on the same thread), so nothing is shared.
*/
class FixedTempoPlayHead : public juce::AudioPlayHead
{
public:
    FixedTempoPlayHead(double bpm, double sampleRate);

    void setPosition(juce::int64 samplePosition) noexcept { position = samplePosition; }

    juce::Optional<PositionInfo> getPosition() const override;

private:
    const double bpm;
    const double sampleRate;
    juce::int64 position = 0;
};
