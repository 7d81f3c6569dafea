#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>

/**
    Reading and writing the host's audio files (WAV). Writing goes to a temporary file next to
    the target that replaces the target only once it is complete, so a failed or interrupted
    write never leaves a partial file under the target's name.

    Threads: any; each call stands alone.
*/
namespace WavFiles
{
struct Audio
{
    juce::AudioBuffer<float> samples;
    double sampleRate = 0.0;
};

struct ReadResult
{
    std::optional<Audio> audio;
    juce::String error; // set when audio is empty
};

ReadResult read(const juce::File& file);

/** bitsPerSample: 16 or 24 (integer PCM) or 32 (float). Returns an error text, empty on success. */
juce::String write(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   int bitsPerSample);
} // namespace WavFiles
