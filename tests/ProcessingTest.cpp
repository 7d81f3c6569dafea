/*
 * Drives the processor through its audio callback with seeded noise, impulses and silence, then
 * checks the output samples and the engine state left behind against exact or worked values. The
 * helpers build repeatable noise, cut one buffer into in-place sub-blocks of chosen lengths, run
 * silence until the ramps rest, and compare buffers sample by sample. Tests that compare exact
 * samples from the first block set their parameters before prepareAsHost. Tests that need every
 * smoother at rest call settle first. The last two tests check the colour stage alone, in its
 * per-sample and block forms.
 */
#include "ProcessorTestSupport.h"
#include "processor/ColourStage.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

namespace Id = ParameterIds;

namespace
{
/** A host play head whose answer the test decides. */
class StubPlayHead : public juce::AudioPlayHead
{
public:
    // Returns whatever the test stored in position, including an empty Optional, so each host
    // situation can be staged.
    juce::Optional<PositionInfo> getPosition() const override { return position; }

    // Builds a position that carries only the given tempo; an empty Optional gives a position with
    // no tempo at all.
    static juce::Optional<PositionInfo> withTempo(juce::Optional<double> bpm)
    {
        PositionInfo info;
        info.setBpm(bpm);
        return info;
    }

    juce::Optional<PositionInfo> position;
};

juce::AudioBuffer<float> noiseBuffer(int channels, int samples, unsigned seed)
{
    // A fixed seed makes every call with the same arguments produce the same samples, so separate
    // processors can be fed identical input.
    std::mt19937 random(seed);
    // OutputStaysFiniteAndBoundedAtExtremeSettings multiplies this range by 4, reaching plus or
    // minus 3.2.
    std::uniform_real_distribution<float> noise(-0.8f, 0.8f);
    juce::AudioBuffer<float> buffer(channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
            buffer.setSample(ch, i, noise(random));
    return buffer;
}

void process(KelvraAudioProcessor& processor, juce::AudioBuffer<float>& buffer)
{
    // The processor is fed audio only, so an empty MIDI buffer is enough.
    juce::MidiBuffer midi;
    processor.processBlock(buffer, midi);
}

/** Processes the whole buffer in consecutive blocks of the given lengths (repeated as needed). */
void processInBlocks(KelvraAudioProcessor& processor, juce::AudioBuffer<float>& buffer,
                     const std::vector<int>& lengths)
{
    // k counts blocks and picks lengths cyclically, so {1, 17} gives 1, 17, 1, 17 and so on until
    // the buffer is used up.
    for (int start = 0, k = 0; start < buffer.getNumSamples(); ++k)
    {
        // The last block is clipped to what remains: with 6000 samples and {333, 2048}, the fifth
        // block starts at 5095 and gets 905 samples instead of 2048.
        const int n =
            std::min(lengths[static_cast<std::size_t>(k) % lengths.size()], buffer.getNumSamples() - start);
        // This block refers to the caller's channel memory from start onward instead of copying
        // it, so processing writes the result into buffer in place.
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        process(processor, block);
        start += n;
    }
}

/** Silence through the processor until every ramp has settled. */
void settle(KelvraAudioProcessor& processor, int blockSize)
{
    juce::AudioBuffer<float> silence(2, 12000);
    // The sized AudioBuffer constructor leaves its memory uninitialised, so the buffer is cleared
    // to get true silence.
    silence.clear();
    processInBlocks(processor, silence, {blockSize});
}

void expectBuffersEqual(const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b,
                        const char* what)
{
    // ASSERT inside a helper returns only from the helper; the failure is still recorded against
    // the calling test.
    ASSERT_EQ(a.getNumChannels(), b.getNumChannels());
    ASSERT_EQ(a.getNumSamples(), b.getNumSamples());
    for (int ch = 0; ch < a.getNumChannels(); ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ(a.getSample(ch, i), b.getSample(ch, i))
                << what << ": channel " << ch << ", sample " << i;
}
} // namespace

// Mix is 0, so only the dry path is heard; both output channels must then equal input channel 0
// exactly.
TEST(Processing, MonoInputIsCopiedToBothChannels)
{
    KelvraAudioProcessor processor;
    // One mono input bus and one stereo output bus; the test stops if setBusesLayout refuses it.
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::mono());
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    ASSERT_TRUE(processor.setBusesLayout(layout));
    setPlainValue(processor, Id::mix, 0.0f);
    prepareAsHost(processor, 48000.0, 256);

    auto buffer = noiseBuffer(2, 256, 1);
    const auto input = buffer;
    // Channel 1 is filled with 7.0 as leftover host data; the expectations below require it to be
    // replaced by channel 0, not blended with it.
    for (int i = 0; i < 256; ++i)
        buffer.setSample(1, i, 7.0f); // whatever the host left in the output-only channel

    process(processor, buffer);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i)) << i;
        ASSERT_EQ(buffer.getSample(1, i), input.getSample(0, i)) << i;
    }
}

TEST(Processing, DryOnlyOutputIsTheInputTimesTheGain)
{
    const struct
    {
        float decibels;
        float gain;
    } cases[] = {{0.0f, 1.0f}, {-24.0f, 0.0630957f}, {24.0f, 15.848933f}, {-6.0f, 0.5011872f}};

    for (const auto& c : cases)
    {
        KelvraAudioProcessor processor;
        setPlainValue(processor, Id::mix, 0.0f);
        setPlainValue(processor, Id::output, c.decibels);
        prepareAsHost(processor, 48000.0, 128);

        auto buffer = noiseBuffer(2, 128, 2);
        const auto input = buffer;
        process(processor, buffer);
        const float gain = juce::Decibels::decibelsToGain(c.decibels);
        // The table is checked against JUCE's conversion within a relative error of 1e-6.
        EXPECT_NEAR(gain, c.gain, 1e-6f * c.gain);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < 128; ++i)
                ASSERT_EQ(buffer.getSample(ch, i), input.getSample(ch, i) * gain) << c.decibels << " dB";
    }
}

TEST(Processing, MixBlendsDryAndWet)
{
    std::vector<juce::AudioBuffer<float>> outputs;
    // Order 0, 100, 50 puts dry at index 0, wet at 1 and the half mix at 2, as read back below.
    for (float mix : {0.0f, 100.0f, 50.0f})
    {
        KelvraAudioProcessor processor;
        setPlainValue(processor, Id::mix, mix);
        setPlainValue(processor, Id::feedback, 70.0f);
        prepareAsHost(processor, 44100.0, 512);
        // All three runs use seed 3, so they get identical input.
        auto buffer = noiseBuffer(2, 4096, 3);
        processInBlocks(processor, buffer, {512});
        outputs.push_back(buffer);
    }

    const auto& dry = outputs[0];
    const auto& wet = outputs[1];
    const auto& half = outputs[2];
    double difference = 0.0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 4096; ++i)
        {
            // Exact equality holds only if the wet path is the same whatever the mix, and the 50
            // setting forms 0.5 dry plus 0.5 wet in float.
            ASSERT_EQ(half.getSample(ch, i), 0.5f * dry.getSample(ch, i) + 0.5f * wet.getSample(ch, i));
            difference += std::abs(dry.getSample(ch, i) - wet.getSample(ch, i));
        }
    // Over 8192 samples, a total above 100 means an average gap of more than about 0.012 per
    // sample.
    EXPECT_GT(difference, 100.0) << "the wet signal is really flanged";
}

TEST(Processing, ImpulseThroughTheWetPath)
{
    // Shortest sweep (0.2 ms depth), no feedback, no colour: the wet path is a pure interpolated
    // delay of the pre-delay plus 0.1 to 0.2 ms plus the line's own sample, with unit gain (up to
    // the sweep moving while the impulse passes).
    const struct
    {
        float preDelayMs;
        int earliest;
        int latest;
    } cases[] = {{0.0f, 5, 11}, {200.0f, 9605, 9611}, {10.0f, 485, 491}};

    for (const auto& c : cases)
    {
        KelvraAudioProcessor processor;
        setPlainValue(processor, Id::mix, 100.0f);
        setPlainValue(processor, Id::lfo, 0.2f);
        setPlainValue(processor, Id::feedback, 0.0f);
        setPlainValue(processor, Id::color, 0.0f);
        setPlainValue(processor, Id::delay, c.preDelayMs);
        prepareAsHost(processor, 48000.0, 512);
        // Silence runs first so every ramp is at rest before the impulse enters.
        settle(processor, 512);

        // 10240 samples leave room for the latest expected arrival at 9611.
        juce::AudioBuffer<float> buffer(2, 10240);
        buffer.clear();
        buffer.setSample(0, 0, 1.0f);
        buffer.setSample(1, 0, 1.0f);
        processInBlocks(processor, buffer, {512});

        for (int ch = 0; ch < 2; ++ch)
        {
            const float* out = buffer.getReadPointer(ch);
            int first = -1, last = -1;
            double sum = 0.0;
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (out[i] != 0.0f)
                {
                    // first keeps the index of the earliest nonzero sample and last the latest;
                    // zero samples add nothing to sum.
                    first = first < 0 ? i : first;
                    last = i;
                    sum += out[i];
                }
            EXPECT_GE(first, c.earliest) << c.preDelayMs << " ms, channel " << ch;
            EXPECT_LE(last, c.latest) << c.preDelayMs << " ms, channel " << ch;
            // A sum near 1 means the interpolation spreads the impulse over neighbouring samples
            // without changing its total amplitude.
            EXPECT_NEAR(sum, 1.0, 1e-3) << c.preDelayMs << " ms, channel " << ch;
        }
    }
}

TEST(Processing, PreDelaySettingFollowsTheParameterEveryBlock)
{
    KelvraAudioProcessor processor;
    prepareAsHost(processor, 48000.0, 256);
    // 96000 samples at 48 kHz is 2 s of room.
    EXPECT_EQ(processor.preDelay.getMaximumDelayInSamples(), 96000);

    const struct
    {
        float ms;
        float samples;
    } cases[] = {{200.0f, 9600.0f}, {0.0f, 0.0f}, {12.34f, 592.32f}};
    for (const auto& c : cases)
    {
        // Set without preparing again, so the one block that follows must carry the new value into
        // preDelay; the order 200, 0, 12.34 makes every step a change.
        setPlainValue(processor, Id::delay, c.ms);
        juce::AudioBuffer<float> buffer(2, 256);
        buffer.clear();
        process(processor, buffer);
        EXPECT_NEAR(processor.preDelay.getDelay(), c.samples, 1e-2f) << c.ms;
    }
}

TEST(Processing, TempoComesFromThePlayHeadWhenUsable)
{
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    const struct
    {
        const char* what;
        bool hasPlayHead;
        juce::Optional<PositionInfo> position;
        float expected;
    } cases[] = {
        {"no play head", false, {}, 120.0f},
        {"no position", true, {}, 120.0f},
        {"no tempo", true, StubPlayHead::withTempo({}), 120.0f},
        {"tempo 0", true, StubPlayHead::withTempo(0.0), 120.0f},
        {"negative tempo", true, StubPlayHead::withTempo(-90.0), 120.0f},
        {"tempo NaN", true, StubPlayHead::withTempo(std::numeric_limits<double>::quiet_NaN()), 120.0f},
        {"tempo 90", true, StubPlayHead::withTempo(90.0), 90.0f},
        {"tempo 174.5", true, StubPlayHead::withTempo(174.5), 174.5f},
    };

    for (const auto& c : cases)
    {
        KelvraAudioProcessor processor;
        prepareAsHost(processor, 44100.0, 64);
        StubPlayHead playHead;
        playHead.position = c.position;
        processor.setPlayHead(c.hasPlayHead ? &playHead : nullptr);

        // No case expects -1, so a block that left tempoBpm alone would fail.
        processor.engine.tempoBpm = -1.0f;
        juce::AudioBuffer<float> buffer(2, 64);
        buffer.clear();
        process(processor, buffer);
        EXPECT_EQ(processor.engine.tempoBpm, c.expected) << c.what;
        // The stub is detached before it goes out of scope at the end of the iteration, so the
        // processor holds no pointer to it.
        processor.setPlayHead(nullptr);
    }
}

TEST(Processing, SyncedRateUsesTheHostTempo)
{
    KelvraAudioProcessor processor;
    setPlainValue(processor, Id::sync, 1.0f);
    setPlainValue(processor, Id::speedSynced, 13.0f); // a quarter note
    prepareAsHost(processor, 48000.0, 64);
    StubPlayHead playHead;
    playHead.position = StubPlayHead::withTempo(90.0);
    processor.setPlayHead(&playHead);

    juce::AudioBuffer<float> buffer(2, 64);
    buffer.clear();
    process(processor, buffer);
    // 90 bpm is 1.5 beats per second, so a quarter note runs at 1.5 Hz; the expected increment is
    // that rate divided by 48000 and scaled by 1024.
    EXPECT_FLOAT_EQ(processor.engine.lfos[0].increment, 1.5f / 48000.0f * 1024.0f);
    processor.setPlayHead(nullptr);
}

TEST(Processing, EmptyBlockRefreshesSettingsButStepsNothing)
{
    KelvraAudioProcessor processor;
    prepareAsHost(processor, 48000.0, 128);
    // Two stereo samples take four colour-ramp steps and leave the ramp part of the way along.
    juce::AudioBuffer<float> first = noiseBuffer(2, 2, 4); // 4 of the colour ramp's 9 steps
    process(processor, first);

    const float phase = processor.engine.lfos[0].phase;
    const float colour = processor.engine.colorAmount.getCurrentValue();
    const auto writeIndex = processor.engine.delayBuffers[1].writeIndex;
    // The ramp is still moving, so any step taken by the empty block would change the colour value
    // compared below.
    ASSERT_TRUE(processor.engine.colorAmount.isSmoothing());

    // A new pre-delay and a host tempo are staged, which the empty block must still pick up.
    setPlainValue(processor, Id::delay, 100.0f);
    StubPlayHead playHead;
    playHead.position = StubPlayHead::withTempo(90.0);
    processor.setPlayHead(&playHead);

    juce::AudioBuffer<float> empty(2, 0);
    process(processor, empty);

    EXPECT_EQ(processor.engine.lfos[0].phase, phase);
    EXPECT_EQ(processor.engine.colorAmount.getCurrentValue(), colour);
    EXPECT_EQ(processor.engine.delayBuffers[1].writeIndex, writeIndex);
    EXPECT_EQ(processor.engine.tempoBpm, 90.0f);
    // 100 ms at 48 kHz is 4800 samples.
    EXPECT_FLOAT_EQ(processor.preDelay.getDelay(), 4800.0f);
    processor.setPlayHead(nullptr);
}

TEST(Processing, ColourRampRunsThroughChannelZeroThenChannelOne)
{
    // After preparation the colour ramps from 0 to 100 in 8 steps at 44.1 kHz; one stereo block
    // of n samples takes 2n of them.
    const struct
    {
        int blockSize;
        float colourAfterOneBlock;
    } cases[] = {{1, 25.0f}, {3, 75.0f}, {4, 100.0f}, {64, 100.0f}};

    for (const auto& c : cases)
    {
        KelvraAudioProcessor processor;
        prepareAsHost(processor, 44100.0, c.blockSize);
        juce::AudioBuffer<float> buffer(2, c.blockSize);
        buffer.clear();
        process(processor, buffer);
        EXPECT_FLOAT_EQ(processor.engine.colorAmount.getCurrentValue(), c.colourAfterOneBlock) << c.blockSize;
    }
}

TEST(Processing, BlockPartitionDoesNotChangeTheSettledResult)
{
    // With every smoother at rest, cutting the signal into other blocks (including blocks longer
    // than announced) must give the same samples.
    const std::vector<std::vector<int>> partitions = {{64}, {1, 17, 300, 64, 5}, {1000}, {333, 2048}};
    std::vector<juce::AudioBuffer<float>> results;

    for (const auto& partition : partitions)
    {
        KelvraAudioProcessor processor;
        setPlainValue(processor, Id::width, 90.0f);
        setPlainValue(processor, Id::speed, 3.0f);
        setPlainValue(processor, Id::feedback, 85.0f);
        setPlainValue(processor, Id::delay, 3.0f);
        prepareAsHost(processor, 48000.0, 64);
        // Every run settles with blocks of 64, so all partitions start from the same resting
        // state.
        settle(processor, 64);

        auto buffer = noiseBuffer(2, 6000, 5);
        processInBlocks(processor, buffer, partition);
        results.push_back(buffer);
    }

    // Each result is compared exactly with the first one, made in blocks of 64.
    for (std::size_t k = 1; k < results.size(); ++k)
        expectBuffersEqual(results[0], results[k], "partition");
}

TEST(Processing, OutputStaysFiniteAndBoundedAtExtremeSettings)
{
    KelvraAudioProcessor processor;
    setPlainValue(processor, Id::feedback, 100.0f);
    setPlainValue(processor, Id::lfo, 50.0f);
    setPlainValue(processor, Id::speed, 20.0f);
    setPlainValue(processor, Id::mix, 100.0f);
    setPlainValue(processor, Id::output, 24.0f);
    prepareAsHost(processor, 96000.0, 512);

    auto buffer = noiseBuffer(2, 48000, 6);
    // Gain 4 pushes the noise to plus or minus 3.2, past full scale.
    buffer.applyGain(4.0f);
    processInBlocks(processor, buffer, {512});
    // Twice the 24 dB gain of about 15.85 gives about 31.7, plus a 0.01 % margin; ASSERT_LE also
    // fails on NaN, because every comparison with NaN is false, and infinity exceeds the limit, so
    // finiteness is checked as well.
    const float limit = 2.0f * juce::Decibels::decibelsToGain(24.0f) * 1.0001f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_LE(std::abs(buffer.getSample(ch, i)), limit) << ch << ", " << i;
}

//==============================================================================
TEST(ColourStage, Values)
{
    const ColourStage stage;
    const struct
    {
        float x;
        float amount;
        float expected;
    } cases[] = {
        {1.5f, 0.0f, 1.0f},       {-3.0f, 0.0f, -1.0f},      {0.25f, 0.0f, 0.25f},
        {1.0f, 100.0f, 1.70673f}, {0.5f, 100.0f, 0.720601f}, {-1.0f, 100.0f, -1.70673f},
        {5.0f, 100.0f, 1.70673f}, {0.0f, 100.0f, 0.0f},      {0.0f, 37.0f, 0.0f},
    };
    // At amount 0 the stage clamps to -1 to 1; at 100 it is odd-symmetric and levels off at about
    // 1.70673 for inputs of 1 and above, as 5.0 shows.
    for (const auto& c : cases)
        EXPECT_NEAR(stage.process(c.x, c.amount), c.expected, 2e-5f) << c.x << " at " << c.amount;

    // These two are exact, beyond the tolerance above: zero stays exactly zero, and clamping gives
    // exactly 1.
    EXPECT_EQ(stage.process(0.0f, 100.0f), 0.0f);
    EXPECT_EQ(stage.process(1.5f, 0.0f), 1.0f);
}

TEST(ColourStage, BlockFormEqualsTheSampleForm)
{
    const ColourStage stage;
    std::vector<float> samples;
    for (int i = 0; i < 200; ++i) // more than one internal chunk, and a partial one
        samples.push_back(std::sin(0.37f * static_cast<float>(i)) * 1.6f);
    // Infinities and an exact zero are placed at chosen positions, so both forms must handle them
    // identically.
    samples[7] = std::numeric_limits<float>::infinity();
    samples[70] = -std::numeric_limits<float>::infinity();
    samples[150] = 0.0f;

    for (float fraction : {0.0f, 0.37f, 1.0f})
    {
        auto block = samples;
        // The block form works in place and is compared exactly with the per-sample overload at
        // the same fraction.
        stage.processScaled(block.data(), static_cast<int>(block.size()), fraction);
        for (std::size_t i = 0; i < samples.size(); ++i)
            ASSERT_EQ(block[i], stage.processScaled(samples[i], fraction)) << fraction << " at " << i;
    }
}
