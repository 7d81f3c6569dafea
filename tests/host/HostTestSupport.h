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

/** A host program and the bundle it loads, run as a child process. */
class HostProgram
{
public:
    virtual ~HostProgram() = default;

    /** Runs the host with its bundle and these arguments, and waits for it. Paths in the
        arguments are written as this system writes them. */
    virtual HostRun run(const juce::StringArray& arguments) const = 0;

    /** The same inside a fresh virtual X display, for a run that opens the editor. */
    virtual HostRun runUnderXvfb(const juce::StringArray& arguments) const = 0;
};

/** A kelvra-host built for this system, with a bundle built for it. */
class NativeHost final : public HostProgram
{
public:
    NativeHost(juce::File host, juce::File plugin);

    HostRun run(const juce::StringArray& arguments) const override;
    HostRun runUnderXvfb(const juce::StringArray& arguments) const override;

private:
    juce::StringArray command(const juce::StringArray& arguments) const;

    const juce::File host;
    const juce::File plugin;
};

/** This build's kelvra-host with this build's bundle. */
const NativeHost& thisBuildsHost();

/** The host that this test program is about: this build's own in the host tests, the Windows
    build's under Wine in the Windows tests. Each test program links its own HostUnderTest.cpp. */
const HostProgram& hostUnderTest();

/** Runs the host under test with its bundle and these arguments, and waits for it. */
HostRun runHost(const juce::StringArray& arguments);

/** The same inside a fresh virtual X display (xvfb-run from Debian's xvfb package). */
HostRun runHostUnderXvfb(const juce::StringArray& arguments);

/** Runs a command line and waits for it, a minute at most unless told otherwise. */
HostRun runCommand(const juce::StringArray& command, int timeoutMilliseconds = 60000);

/** Runs a command line inside a fresh virtual X display of 1280 x 1024 (xvfb-run). */
HostRun runCommandUnderXvfb(const juce::StringArray& command);

/** The program's file in a folder of PATH, or File() if there is none. */
juce::File findOnPath(const juce::String& program);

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
