/*
 * Loads the built plug-in into this process and runs host programs as child processes, merging
 * their stdout and stderr into a HostRun with an exit code. runCommandUnderXvfb wraps a command in
 * xvfb-run and retries only when xvfb-run itself fails. NativeHost puts the host path, "--plugin"
 * and the bundle path ahead of the caller's arguments. runHost and runHostUnderXvfb go through
 * hostUnderTest(), so the same tests drive whichever HostProgram that function returns. Failures
 * are recorded as non-fatal gtest failures, and the helper then returns null, an empty buffer or a
 * HostRun whose exitCode is still -1, so callers must check the result.
 */
#include "HostTestSupport.h"

#include "kit/PluginLoader.h"
#include "kit/WavFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace HostTest
{
// Loads at the fixed sampleRate and blockSize. A failure in either loading or laying out records a
// failure and returns null, which is why callers ASSERT on the result before using it.
std::unique_ptr<juce::AudioPluginInstance> loadFlanger(int inputChannels)
{
    auto loaded = PluginLoader::load(juce::File(KELVRA_PLUGIN_PATH), sampleRate, blockSize);
    if (loaded.instance == nullptr)
    {
        ADD_FAILURE() << loaded.error;
        return nullptr;
    }

    // An empty error string means the layout was applied.
    if (const auto error = PluginLoader::applyLayout(*loaded.instance, inputChannels); error.isNotEmpty())
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return std::move(loaded.instance);
}

// exitCode keeps its default of -1 when the start fails or the wait times out, so a caller
// comparing exit codes sees both cases as failures, with the collected output still attached after
// a timeout.
HostRun runCommand(const juce::StringArray& command, int timeoutMilliseconds)
{
    juce::ChildProcess process;
    HostRun run;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << command[0];
        return run;
    }

    run.output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(timeoutMilliseconds))
    {
        // Killing the child keeps a hung host from outliving the test run.
        process.kill();
        ADD_FAILURE() << "did not finish: " << command.joinIntoString(" ");
        return run;
    }
    // getExitCode returns an unsigned value and is narrowed to int.
    run.exitCode = static_cast<int>(process.getExitCode());
    return run;
}

HostRun runCommandUnderXvfb(const juce::StringArray& command)
{
    const auto xvfbRun = findOnPath("xvfb-run");
    if (xvfbRun == juce::File())
    {
        ADD_FAILURE() << "xvfb-run not found (Debian packages xvfb and xauth, see scripts/setup.sh)";
        return {};
    }

    // "-a" lets xvfb-run pick a free display number, and "-s" passes the server a single 1280 x
    // 1024 screen at 24-bit depth.
    juce::StringArray underXvfb{xvfbRun.getFullPathName(), "-a", "-s", "-screen 0 1280x1024x24"};
    underXvfb.addArray(command);

    // xvfb-run -a picks a free display number; another test starting one at the same moment
    // can take it first, which makes xvfb-run itself fail. Try again in that case only.
    HostRun run;
    // There are three attempts at most. Any other failure, including the command's own non-zero
    // exit, breaks out at once. After three xvfb-run errors the last run is returned as it is. The
    // pause of 200 to 699 ms is randomised so that two competing tests retry at different moments.
    for (int attempt = 0; attempt < 3; ++attempt)
    {
        run = runCommand(underXvfb);
        if (!run.output.contains("xvfb-run: error"))
            break;
        juce::Thread::sleep(200 + juce::Random::getSystemRandom().nextInt(500));
    }
    return run;
}

// PATH folders are tried in order and the first existing file wins. Whether the file is executable
// is not checked.
juce::File findOnPath(const juce::String& program)
{
    for (const auto& folder :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", ""), ":", ""))
        if (const auto candidate = juce::File(folder).getChildFile(program); candidate.existsAsFile())
            return candidate;
    return {};
}

NativeHost::NativeHost(juce::File hostIn, juce::File pluginIn)
    : host(std::move(hostIn))
    , plugin(std::move(pluginIn))
{
}

juce::StringArray NativeHost::command(const juce::StringArray& arguments) const
{
    juce::StringArray command{host.getFullPathName(), "--plugin", plugin.getFullPathName()};
    command.addArray(arguments);
    return command;
}

HostRun NativeHost::run(const juce::StringArray& arguments) const
{
    return runCommand(command(arguments));
}

HostRun NativeHost::runUnderXvfb(const juce::StringArray& arguments) const
{
    return runCommandUnderXvfb(command(arguments));
}

// The function-local static is built on the first call and then shared by every later caller.
const NativeHost& thisBuildsHost()
{
    static const NativeHost host{juce::File(KELVRA_HOST_PATH), juce::File(KELVRA_PLUGIN_PATH)};
    return host;
}

HostRun runHost(const juce::StringArray& arguments)
{
    return hostUnderTest().run(arguments);
}

HostRun runHostUnderXvfb(const juce::StringArray& arguments)
{
    return hostUnderTest().runUnderXvfb(arguments);
}

// The random UUID in the name keeps the folders of tests running at the same time apart. A failed
// creation is recorded but does not stop the test.
ScratchFolder::ScratchFolder()
    : folder(juce::File::getSpecialLocation(juce::File::tempDirectory)
                 .getChildFile("kelvra-host-test-" + juce::Uuid().toString()))
{
    EXPECT_TRUE(folder.createDirectory().wasOk());
}

ScratchFolder::~ScratchFolder()
{
    folder.deleteRecursively();
}

// The same seed gives the same buffer. Channels draw from one generator in turn, so they differ.
// nextFloat lies in [0, 1), so each sample lies in [-amplitude, amplitude).
juce::AudioBuffer<float> noise(int channels, int samples, float amplitude, juce::int64 seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
    return buffer;
}

juce::AudioBuffer<float> impulse(int channels, int samples, int position, float amplitude)
{
    juce::AudioBuffer<float> buffer(channels, samples);
    // A new AudioBuffer's samples are not guaranteed to be zero, so the buffer is cleared before
    // the single sample is written.
    buffer.clear();
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample(ch, position, amplitude);
    return buffer;
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double rate)
{
    // Bit depth 32 makes the file float WAV, as the header promises.
    const auto error = WavFiles::write(file, samples, rate, 32);
    ASSERT_TRUE(error.isEmpty()) << error;
}

juce::AudioBuffer<float> readWav(const juce::File& file)
{
    // When the read fails, audio is empty and error says why. A sample-rate mismatch fails the
    // test but still returns the samples.
    auto read = WavFiles::read(file);
    if (!read.audio)
    {
        ADD_FAILURE() << read.error;
        return {};
    }
    EXPECT_EQ(read.audio->sampleRate, sampleRate);
    return std::move(read.audio->samples);
}

// For example, 20 dB gives 10.0 and -6 dB gives about 0.501.
double gainOf(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}
} // namespace HostTest
