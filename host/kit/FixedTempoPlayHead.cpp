/*
 * Reports a constant-tempo 4/4 transport whose position in beats follows from the sample position
 * the renderer sets.
 */
#include "kit/FixedTempoPlayHead.h"

#include <cmath>

FixedTempoPlayHead::FixedTempoPlayHead(double bpmIn, double sampleRateIn)
    : bpm(bpmIn)
    , sampleRate(sampleRateIn)
{
}

juce::Optional<juce::AudioPlayHead::PositionInfo> FixedTempoPlayHead::getPosition() const
{
    constexpr double beatsPerBar = 4.0;

    const double seconds = static_cast<double>(position) / sampleRate;
    // Example: sample 48000 at 48 kHz and 120 bpm is 1 s, or 2 quarter notes, and the last bar
    // starts at floor(2/4)*4 = 0.
    const double ppq = seconds * bpm / 60.0;

    PositionInfo info;
    info.setBpm(bpm);
    info.setTimeSignature(TimeSignature{4, 4});
    info.setTimeInSamples(position);
    info.setTimeInSeconds(seconds);
    info.setPpqPosition(ppq);
    info.setPpqPositionOfLastBarStart(std::floor(ppq / beatsPerBar) * beatsPerBar);
    info.setIsPlaying(true);
    return info;
}
