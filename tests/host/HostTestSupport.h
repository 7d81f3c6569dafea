#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>

/**
    Shared helpers of the host tests: the built bundle loaded in-process, kelvra-host run as a
    child process, a scratch folder per test, and test inputs. Message thread (the test's main
    thread) only.
*/
namespace HostTest
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 512;

/** The built bundle, loaded and laid out for inputChannels (1 or 2) to stereo; null on failure. */
std::unique_ptr<juce::AudioPluginInstance> loadFlanger(int inputChannels = 2);

struct HostRun
{
    int exitCode = -1;
    juce::String output; // stdout and stderr together
};

/** Runs kelvra-host with the built bundle and these arguments, and waits for it. */
HostRun runHost(const juce::StringArray& arguments);

/** The same inside a fresh virtual X display (xvfb-run from Debian's xvfb package). */
HostRun runHostUnderXvfb(const juce::StringArray& arguments);

/** A fresh empty folder, deleted with everything in it at the end of the test. */
class ScratchFolder
{
public:
    ScratchFolder();
    ~ScratchFolder();

    juce::File file(const juce::String& name) const { return folder.getChildFile(name); }
    juce::String path(const juce::String& name) const { return file(name).getFullPathName(); }

private:
    juce::File folder;
};

/** Uniform noise in [-amplitude, amplitude] from the seed, different on every channel. */
juce::AudioBuffer<float> noise(int channels, int samples, float amplitude, juce::int64 seed);

/** A single sample of `amplitude` at `position` on every channel. */
juce::AudioBuffer<float> impulse(int channels, int samples, int position, float amplitude);

/** Writes a 32-bit float WAV; fails the test if it cannot. */
void writeWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double rate = sampleRate);

/** Reads a WAV; fails the test and returns an empty buffer if it cannot. */
juce::AudioBuffer<float> readWav(const juce::File& file);

/** Names the cases of a parameterised test by their `name` field. */
struct CaseName
{
    template <typename Info> std::string operator()(const Info& info) const { return info.param.name; }
};

/** 10 to the power dB / 20, in double precision. */
double gainOf(double decibels);
} // namespace HostTest
