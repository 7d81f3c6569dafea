/*
 * Converts between WAV files and float buffers through JUCE's WAV reader and writer. read loads
 * the whole file with its sample rate, refusing lengths an int cannot index; write checks the
 * sample size, writes a temporary file next to the target and then moves it over the target.
 */
#include "kit/WavFiles.h"

#include <juce_audio_formats/juce_audio_formats.h>

namespace WavFiles
{
ReadResult read(const juce::File& file)
{
    if (!file.existsAsFile())
        return {std::nullopt, "input file not found: " + file.getFullPathName()};

    juce::WavAudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader(
        format.createReaderFor(file.createInputStream().release(), true));
    if (reader == nullptr)
        return {std::nullopt, "not a readable WAV file: " + file.getFullPathName()};

    // The buffer is sized with an int, so more than 2147483647 samples per channel is refused
    // rather than truncated.
    if (reader->lengthInSamples > std::numeric_limits<int>::max())
        return {std::nullopt, "input file too long: " + file.getFullPathName()};

    Audio audio;
    audio.sampleRate = reader->sampleRate;
    audio.samples.setSize(static_cast<int>(reader->numChannels), static_cast<int>(reader->lengthInSamples));
    if (!reader->read(&audio.samples, 0, audio.samples.getNumSamples(), 0, true, true))
        return {std::nullopt, "could not read the samples of " + file.getFullPathName()};

    return {std::move(audio), {}};
}

juce::String write(const juce::File& file, const juce::AudioBuffer<float>& samples, double sampleRate,
                   int bitsPerSample)
{
    if (bitsPerSample != 16 && bitsPerSample != 24 && bitsPerSample != 32)
        return "unsupported WAV sample size: " + juce::String(bitsPerSample) + " bits";

    if (file.getParentDirectory().createDirectory().failed())
        return "cannot create the folder of " + file.getFullPathName();

    const juce::TemporaryFile temporary(file);
    {
        juce::WavAudioFormat format;
        // The stream stays owned here until createWriterFor succeeds, so on failure the unique_ptr
        // still deletes it.
        std::unique_ptr<juce::OutputStream> stream(temporary.getFile().createOutputStream().release());
        if (stream == nullptr)
            return "cannot write " + temporary.getFile().getFullPathName();

        std::unique_ptr<juce::AudioFormatWriter> writer(format.createWriterFor(
            stream.get(), sampleRate, static_cast<unsigned int>(samples.getNumChannels()), bitsPerSample, {},
            0));
        if (writer == nullptr)
            return "cannot write a WAV file at " + juce::String(sampleRate) + " Hz with " +
                   juce::String(samples.getNumChannels()) + " channels";

        stream.release(); // the writer owns the stream now
        if (!writer->writeFromAudioSampleBuffer(samples, 0, samples.getNumSamples()))
            return "writing " + file.getFullPathName() + " failed";
    }

    // The writer is destroyed at the end of the block above, which finishes and closes the
    // temporary file before it is moved.
    if (!temporary.overwriteTargetFileWithTemporary())
        return "cannot move the finished file to " + file.getFullPathName();

    return {};
}
} // namespace WavFiles
