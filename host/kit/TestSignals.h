#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/**
    Signals the host can generate instead of reading a file, the same on every channel:
    - impulse: one sample of `amplitude` at the start, then silence;
    - sine: a sine of `frequency` Hz and peak `amplitude`;
    - noise: white noise of peak `amplitude` from a fixed seed, so every render is repeatable;
    - chord: a minor chord of three band-limited saws (A2, C3, E3) in half-second bursts, a rich
      signal for hearing a flanger; `amplitude` is the peak of the sum;
    - silence.

    Threads: any; pure functions.
*/
namespace TestSignals
{
enum class Kind
{
    impulse,
    sine,
    noise,
    chord,
    silence
};

struct Settings
{
    Kind kind = Kind::impulse;
    double sampleRate = 48000.0;
    int numSamples = 0;
    int numChannels = 2;
    float amplitude = 0.5f;
    double frequency = 440.0;
};

std::optional<Kind> kindFromName(const juce::String& name);
juce::StringArray kindNames();

juce::AudioBuffer<float> generate(const Settings& settings);
} // namespace TestSignals
