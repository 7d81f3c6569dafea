// Concurrency stress of the parameter hand-over: host automation, the editor and state restores
// change parameters on their own threads, and the host saves the state, while the audio thread
// processes blocks. Built with ThreadSanitizer in CI, which reports any data race on the way;
// the test checks what must hold once everyone is done: the engine works with the values that
// the parameter tree holds, and every save was a whole, well-formed state.

#include "processor/KelvraAudioProcessor.h"
#include "tests/ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 64;
constexpr int minimumBlocks = 2000;
constexpr int changesPerThread = 20000;
constexpr int restoresPerThread = 600;
constexpr int savesPerThread = 600;

/** Who works against the audio thread, and how much. */
struct Scenario
{
    const char* name;
    int changingThreads;  // automation and editor: random parameters set to random values
    int restoringThreads; // project loads: whole states restored
    int savingThreads;    // project saves
    int preparePeriod;    // the audio thread prepares again every this many blocks (0: never)
};

void PrintTo(const Scenario& scenario, std::ostream* os)
{
    *os << scenario.name;
}

/** The ten parameters set to values in their own units, saved as a blob; the root tag can be
    given in another letter case, as an older or foreign save might have it. */
juce::MemoryBlock stateWith(std::initializer_list<std::pair<const char*, float>> values,
                            const char* rootTag = "PARAMETERS")
{
    KelvraAudioProcessor donor;
    for (const auto& [id, value] : values)
        setPlainValue(donor, id, value);

    auto blob = saveState(donor);
    auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    xml->setTagName(rootTag);
    juce::AudioProcessor::copyXmlToBinary(*xml, blob);
    return blob;
}

/** A saved blob is whole when it parses and names each of the ten parameters exactly once. */
bool isWholeState(const juce::MemoryBlock& blob, const juce::StringArray& ids)
{
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    if (xml == nullptr || !xml->getTagName().equalsIgnoreCase("PARAMETERS"))
        return false;

    for (const auto& id : ids)
    {
        int count = 0;
        for (auto* child : xml->getChildIterator())
            if (child->getStringAttribute("id") == id && child->hasAttribute("value"))
                ++count;
        if (count != 1)
            return false;
    }
    return true;
}

class HandOverStress : public ::testing::TestWithParam<Scenario>
{
protected:
    HandOverStress()
    {
        for (auto* parameter : processor.getParameters())
            ids.add(dynamic_cast<juce::RangedAudioParameter&>(*parameter).getParameterID());

        prepareAsHost(processor, sampleRate, blockSize);
    }

    float raw(const char* id) { return rawValue(processor, id); }

    /** Processes one block of a steady tone; returns the number of samples that are not finite. */
    int processBlock()
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, 0.5f * std::sin(0.05f * static_cast<float>(i)));

        processor.processBlock(buffer, midi);

        int nonFinite = 0;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                nonFinite += std::isfinite(buffer.getSample(ch, i)) ? 0 : 1;
        return nonFinite;
    }

    /** Runs the writers of the scenario on their own threads, all released at once, while this
        test's audio thread processes blocks until they are done (and at least minimumBlocks). */
    void runAgainstAudioThread(const Scenario& scenario)
    {
        std::vector<std::function<void(int)>> jobs;
        for (int t = 0; t < scenario.changingThreads; ++t)
            jobs.emplace_back([this](int seed) { changeParameters(seed); });
        for (int t = 0; t < scenario.restoringThreads; ++t)
            jobs.emplace_back([this](int seed) { restoreStates(seed); });
        for (int t = 0; t < scenario.savingThreads; ++t)
            jobs.emplace_back([this](int) { saveStates(); });

        std::atomic<bool> go{false};
        std::atomic<int> busy{static_cast<int>(jobs.size())};
        std::vector<std::thread> threads;
        for (std::size_t j = 0; j < jobs.size(); ++j)
            threads.emplace_back(
                [&, j]
                {
                    while (!go.load())
                        std::this_thread::yield();
                    jobs[j](static_cast<int>(j) + 1);
                    --busy;
                });

        std::thread audio(
            [&]
            {
                while (!go.load())
                    std::this_thread::yield();
                for (int block = 0; block < minimumBlocks || busy.load() > 0; ++block)
                {
                    if (scenario.preparePeriod > 0 &&
                        block % scenario.preparePeriod == scenario.preparePeriod - 1)
                        processor.prepareToPlay(sampleRate, blockSize);
                    nonFiniteSamples += processBlock();
                    ++blocksProcessed;
                }
            });

        go = true;
        for (auto& thread : threads)
            thread.join();
        audio.join();
    }

    void changeParameters(int seed)
    {
        juce::Random random(seed);
        const auto& parameters = processor.getParameters();
        for (int i = 0; i < changesPerThread; ++i)
            parameters[random.nextInt(parameters.size())]->setValueNotifyingHost(random.nextFloat());
    }

    void restoreStates(int seed)
    {
        juce::Random random(seed);
        for (int i = 0; i < restoresPerThread; ++i)
        {
            const auto& blob =
                states[static_cast<std::size_t>(random.nextInt(static_cast<int>(states.size())))];
            restoreState(processor, blob);
        }
    }

    void saveStates()
    {
        for (int i = 0; i < savesPerThread; ++i)
        {
            if (!isWholeState(saveState(processor), ids))
                ++brokenSaves;
        }
    }

    KelvraAudioProcessor processor;
    juce::StringArray ids;
    juce::AudioBuffer<float> buffer{2, blockSize};
    juce::MidiBuffer midi;

    const std::vector<juce::MemoryBlock> states{
        stateWith({}),
        stateWith({{"lfo", 17.3f},
                   {"sync", 1.0f},
                   {"width", 90.0f},
                   {"speed", 3.75f},
                   {"speedSynced", 7.0f},
                   {"feedback", 88.0f},
                   {"color", 12.5f},
                   {"mix", 71.0f},
                   {"delay", 37.25f},
                   {"output", -6.5f}}),
        stateWith(
            {{"lfo", 0.2f}, {"sync", 0.0f}, {"width", 180.0f}, {"speedSynced", 0.0f}, {"feedback", 0.0f}},
            "parameters"),
    };

    std::atomic<int> brokenSaves{0};
    int nonFiniteSamples = 0;
    int blocksProcessed = 0;
};

TEST_P(HandOverStress, LastValuesAreInForceAfterConcurrentChanges)
{
    runAgainstAudioThread(GetParam());

    EXPECT_GE(blocksProcessed, minimumBlocks);
    EXPECT_EQ(nonFiniteSamples, 0);
    EXPECT_EQ(brokenSaves.load(), 0);

    // Everyone else is done: the next block must bring the tree's values into the engine.
    EXPECT_EQ(processBlock(), 0);

    const auto& engine = processor.engine;
    EXPECT_FLOAT_EQ(engine.lfoDepth.getTargetValue(), raw("lfo"));
    EXPECT_EQ(engine.syncEnabled, raw("sync") != 0.0f);
    EXPECT_FLOAT_EQ(engine.lfoWidth.getTargetValue(), raw("width"));
    EXPECT_FLOAT_EQ(engine.lfoSpeed.getTargetValue(), raw("speed"));
    EXPECT_EQ(engine.divisionIndex, static_cast<int>(raw("speedSynced")));
    EXPECT_FLOAT_EQ(engine.feedbackAmount.getTargetValue(), raw("feedback"));
    EXPECT_FLOAT_EQ(engine.colorAmount.getTargetValue(), raw("color"));
}

TEST_P(HandOverStress, SaveAfterConcurrentChangesHoldsTheCurrentValues)
{
    runAgainstAudioThread(GetParam());

    const auto blob = saveState(processor);
    const auto xml = juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
    ASSERT_NE(xml, nullptr);

    for (const auto& id : ids)
    {
        const auto* child = xml->getChildByAttribute("id", id);
        ASSERT_NE(child, nullptr) << id;
        // A restored text that is within the float tolerance of the value stays as it was written.
        const auto saved = static_cast<float>(child->getDoubleAttribute("value"));
        EXPECT_TRUE(approximatelyEqualFloats(saved, rawValue(processor, id)))
            << id << ": saved " << saved << ", holds " << rawValue(processor, id);
    }
}

const Scenario scenarios[] = {
    {"AutomationFromTwoThreads", 2, 0, 0, 0},
    {"RestoresAndSaves", 0, 2, 1, 0},
    {"EverythingAtOnce", 2, 1, 1, 0},
    {"EverythingWithRepreparation", 1, 1, 1, 97},
};

INSTANTIATE_TEST_SUITE_P(Threads, HandOverStress, ::testing::ValuesIn(scenarios),
                         [](const auto& info) { return std::string(info.param.name); });
} // namespace
