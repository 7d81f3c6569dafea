#include "HostTestSupport.h"

#include "kit/PluginLoader.h"
#include "kit/WavFiles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace HostTest
{
std::unique_ptr<juce::AudioPluginInstance> loadFlanger(int inputChannels)
{
    auto loaded = PluginLoader::load(juce::File(KELVRA_PLUGIN_PATH), sampleRate, blockSize);
    if (loaded.instance == nullptr)
    {
        ADD_FAILURE() << loaded.error;
        return nullptr;
    }

    if (const auto error = PluginLoader::applyLayout(*loaded.instance, inputChannels); error.isNotEmpty())
    {
        ADD_FAILURE() << error;
        return nullptr;
    }
    return std::move(loaded.instance);
}

HostRun runHost(const juce::StringArray& arguments)
{
    juce::StringArray command{KELVRA_HOST_PATH, "--plugin", KELVRA_PLUGIN_PATH};
    command.addArray(arguments);

    juce::ChildProcess process;
    HostRun run;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
    {
        ADD_FAILURE() << "cannot start " << KELVRA_HOST_PATH;
        return run;
    }

    run.output = process.readAllProcessOutput();
    if (!process.waitForProcessToFinish(60000))
    {
        process.kill();
        ADD_FAILURE() << "kelvra-host did not finish: " << command.joinIntoString(" ");
        return run;
    }
    run.exitCode = static_cast<int>(process.getExitCode());
    return run;
}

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
    buffer.clear();
    for (int ch = 0; ch < channels; ++ch)
        buffer.setSample(ch, position, amplitude);
    return buffer;
}

void writeWav(const juce::File& file, const juce::AudioBuffer<float>& samples, double rate)
{
    const auto error = WavFiles::write(file, samples, rate, 32);
    ASSERT_TRUE(error.isEmpty()) << error;
}

juce::AudioBuffer<float> readWav(const juce::File& file)
{
    auto read = WavFiles::read(file);
    if (!read.audio)
    {
        ADD_FAILURE() << read.error;
        return {};
    }
    EXPECT_EQ(read.audio->sampleRate, sampleRate);
    return std::move(read.audio->samples);
}

double gainOf(double decibels)
{
    return std::pow(10.0, decibels / 20.0);
}
} // namespace HostTest
