/*
 * Exercises FlangerEngine through its public fields and methods. Parameters are handed over with
 * publishParameters and applied by update, one smoother step per call. Audio runs through
 * processChannel one channel at a time, over numSamples samples. The helpers in the anonymous
 * namespace build prepared engines and count smoother steps. One helper also pins the delay at its
 * floor with fixed gains, so impulse responses can be read exactly. The tests cover construction
 * defaults, how prepare sizes lines and ramps, tempo-synced rates, rejected input, and the limits
 * the delay path keeps on delay time, feedback and stored values.
 */
#include "engine/FlangerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace
{
/** The parameter defaults as the processor hands them over. */
EngineParameters defaultParameters()
{
    EngineParameters p;
    p.lfoDepth = 4.0f;
    p.syncEnabled = false;
    p.lfoWidth = 0.0f;
    p.lfoSpeed = 0.2f;
    // Index 18 selects four quarter notes in divisionBeats, which gives 0.5 Hz at 120 bpm when
    // synced.
    p.divisionIndex = 18;
    p.feedbackAmount = 50.0f;
    p.colorAmount = 100.0f;
    return p;
}

std::unique_ptr<FlangerEngine> preparedEngine(double sampleRate, juce::uint32 blockSize = 512)
{
    auto engine = std::make_unique<FlangerEngine>();
    // The spec carries sample rate, block size and two channels; prepare sizes the delay lines,
    // oscillators and ramps from it.
    engine->prepare({sampleRate, blockSize, 2});
    return engine;
}

/** A prepared engine whose delay rests at its 0.1 ms floor, with a fixed feedback gain, the
    output being the delayed signal alone. */
std::unique_ptr<FlangerEngine> engineAtDelayFloor(double sampleRate, float feedback)
{
    auto engine = preparedEngine(sampleRate);
    // With zero depth the oscillator adds nothing, so the delay stays at its floor whatever the
    // phase. setCurrentAndTargetValue leaves the gains with no ramp, and since no update follows,
    // nothing replaces them.
    engine->lfoDepthMs = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
    {
        engine->feedbackGain[ch].setCurrentAndTargetValue(feedback);
        engine->dryGain[ch].setCurrentAndTargetValue(0.0f);
        engine->wetGain[ch].setCurrentAndTargetValue(1.0f);
    }
    return engine;
}

std::vector<float> impulseResponse(FlangerEngine& engine, int length, int channel = 0)
{
    std::vector<float> samples(static_cast<std::size_t>(length), 0.0f);
    samples[0] = 1.0f;
    // processChannel takes its sample count from numSamples, not from the buffer, so it must match
    // the vector's length; input and output are the same buffer, processed in place.
    engine.numSamples = length;
    engine.processChannel(samples.data(), samples.data(), channel);
    return samples;
}

int countStepsUntilSettled(LinearSmoother& smoother)
{
    int steps = 0;
    // Each getNextValue moves the smoother one step; a smoother already at its target gives 0
    // steps.
    while (smoother.isSmoothing())
    {
        smoother.getNextValue();
        ++steps;
    }
    return steps;
}
} // namespace

TEST(FlangerEngine, ConstructionValues)
{
    const FlangerEngine engine;
    EXPECT_EQ(engine.sampleRateF, 44100.0f);
    EXPECT_EQ(engine.tempoBpm, 120.0f);
    // The construction default for depth is 100, unlike the 4 that defaultParameters hands over.
    EXPECT_EQ(engine.lfoDepth.getTargetValue(), 100.0f);
    EXPECT_FALSE(engine.syncEnabled);
    EXPECT_EQ(engine.lfoWidth.getTargetValue(), 0.0f);
    EXPECT_EQ(engine.lfoSpeed.getTargetValue(), 0.2f);
    EXPECT_EQ(engine.divisionIndex, 18);
    EXPECT_EQ(engine.feedbackAmount.getTargetValue(), 50.0f);
    EXPECT_EQ(engine.colorAmount.getTargetValue(), 100.0f);
    EXPECT_EQ(engine.sampleRate, 44100.0);
    EXPECT_EQ(engine.numSamples, 512);
    EXPECT_EQ(engine.delayBufferLength, 0);
    EXPECT_EQ(engine.lfoDepthMs, 0.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_TRUE(engine.delayBuffers[ch].samples.empty());
        EXPECT_EQ(engine.delayBuffers[ch].writeIndex, 0u);
        EXPECT_EQ(engine.dryGain[ch].getCurrentValue(), 0.0f);
        EXPECT_EQ(engine.wetGain[ch].getCurrentValue(), 0.0f);
        EXPECT_EQ(engine.feedbackGain[ch].getCurrentValue(), 0.0f);
    }

    // Division lengths in quarter notes, shortest first: index 13 is one quarter note and index 18
    // is four.
    const float quarterNotes[] = {1.f / 24, 1.f / 16, 3.f / 32, 1.f / 12, 1.f / 8, 3.f / 16, 1.f / 6,
                                  1.f / 4,  3.f / 8,  1.f / 3,  1.f / 2,  3.f / 4, 2.f / 3,  1.f,
                                  3.f / 2,  4.f / 3,  2.f,      3.f,      4.f};
    for (int i = 0; i < 19; ++i)
        EXPECT_EQ(engine.divisionBeats[i], quarterNotes[i]) << i;
}

TEST(FlangerEngine, UnpreparedEngineAnswersAtOnce)
{
    FlangerEngine engine;
    // Without preparation the rate is the free speed target and feedback is the amount divided by
    // 100, so 50 gives 0.5.
    EXPECT_FLOAT_EQ(engine.getLfoRate(), 0.2f);
    EXPECT_FLOAT_EQ(engine.getFeedback(), 0.5f);

    // Ramp lengths are 0 before preparation: a handed-over value is in force with the next update.
    auto p = defaultParameters();
    p.lfoDepth = 12.5f;
    p.feedbackAmount = 80.0f;
    engine.publishParameters(p);
    engine.update();
    EXPECT_EQ(engine.lfoDepthMs, 12.5f);
    EXPECT_EQ(engine.feedbackGain[0].getTargetValue(), 0.8f);
    // Colour, too, reaches its target with no intermediate steps.
    EXPECT_EQ(engine.colorAmount.getNextValue(), 100.0f);
}

TEST(FlangerEngine, PrepareSizesLinesAndRamps)
{
    const auto engine = preparedEngine(44100.0, 512);
    // 88776 is two seconds of samples plus the block size plus 64: 88200 + 512 + 64. The 96320 and
    // 96192 lengths asserted later, for 48 kHz with 256 and 128 samples, fit the same sum.
    EXPECT_EQ(engine->delayBufferLength, 88776);
    EXPECT_EQ(engine->numSamples, 512);
    EXPECT_EQ(engine->sampleRateF, 44100.0f);
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto& line = engine->delayBuffers[ch];
        EXPECT_EQ(line.samples.size(), 88776u);
        EXPECT_EQ(line.writeIndex, 0u);
        EXPECT_TRUE(std::all_of(line.samples.begin(), line.samples.end(), [](float s) { return s == 0.0f; }));
        EXPECT_EQ(engine->dryGain[ch].getCurrentValue(), 0.0f);
        EXPECT_EQ(engine->wetGain[ch].getCurrentValue(), 1.0f);
        // Feedback starts at the handed-over amount, 50 / 100, while dry and wet rest at 0 and 1.
        EXPECT_EQ(engine->feedbackGain[ch].getCurrentValue(), 0.5f);
        EXPECT_EQ(engine->lfos[ch].sampleRate, 44100.0f);
        EXPECT_EQ(engine->lfos[ch].blockSize, 512.0f);
        EXPECT_TRUE(engine->lfos[ch].unipolar);
        EXPECT_EQ(engine->lfos[ch].waveform, 0);
    }

    // Resting values after the final reset.
    EXPECT_EQ(engine->lfoDepth.getCurrentValue(), 4.0f);
    EXPECT_EQ(engine->lfoWidth.getCurrentValue(), 0.0f);
    EXPECT_EQ(engine->lfoSpeed.getCurrentValue(), 0.2f);
    EXPECT_EQ(engine->feedbackAmount.getCurrentValue(), 50.0f);
    // Colour rests at 0 after prepare rather than at its 100 default, which is why it ramps in the
    // next test.
    EXPECT_EQ(engine->colorAmount.getCurrentValue(), 0.0f);

    // The per-channel gains ramp over 50 ms, the parameter smoothers over 0.2 ms.
    const struct
    {
        double rate;
        int gainSteps;
        int parameterSteps;
    } rates[] = {{44100.0, 2205, 8}, {48000.0, 2400, 9}, {96000.0, 4800, 19}};
    for (const auto& r : rates)
    {
        const auto e = preparedEngine(r.rate);
        e->feedbackGain[1].setTargetValue(0.9f);
        EXPECT_EQ(countStepsUntilSettled(e->feedbackGain[1]), r.gainSteps) << r.rate;
        e->lfoDepth.setTargetValue(20.0f);
        EXPECT_EQ(countStepsUntilSettled(e->lfoDepth), r.parameterSteps) << r.rate;
    }
}

TEST(FlangerEngine, ColourRampsFromZeroAfterPreparation)
{
    const auto engine = preparedEngine(44100.0);
    engine->publishParameters(defaultParameters());
    engine->update();

    // The 8-step colour ramp starts at 0, so each step adds 12.5 until the ninth call holds at
    // 100.
    for (int step = 1; step <= 8; ++step)
        EXPECT_FLOAT_EQ(engine->colorAmount.getNextValue(), 12.5f * static_cast<float>(step)) << step;
    EXPECT_EQ(engine->colorAmount.getNextValue(), 100.0f);

    // Everything else already rested at its default, so nothing else ramps.
    EXPECT_FALSE(engine->lfoDepth.isSmoothing());
    EXPECT_FALSE(engine->feedbackAmount.isSmoothing());
}

TEST(FlangerEngine, FeedbackChangeRampsPerBlockAndRestartsTheGainRamp)
{
    const auto engine = preparedEngine(44100.0);
    engine->publishParameters(defaultParameters());
    engine->update();

    auto p = defaultParameters();
    p.feedbackAmount = 100.0f;
    engine->publishParameters(p);

    // The feedback amount moves 6.25 per update, 50 over 8 steps. Each update hands amount / 100
    // to both channel gains as a new target, so the target climbs 0.5625, 0.625 … 1.0 while the
    // gain is still ramping.
    for (int block = 1; block <= 8; ++block)
    {
        engine->update();
        const float expected = (50.0f + 6.25f * static_cast<float>(block)) / 100.0f;
        EXPECT_FLOAT_EQ(engine->feedbackGain[0].getTargetValue(), expected) << block;
        EXPECT_FLOAT_EQ(engine->feedbackGain[1].getTargetValue(), expected) << block;
        EXPECT_TRUE(engine->feedbackGain[0].isSmoothing());
    }
    EXPECT_EQ(engine->feedbackAmount.getCurrentValue(), 100.0f);
    // getFeedback reports the unclamped 1.0; the 0.95 ceiling seen in the impulse responses is
    // applied in the delay path.
    EXPECT_EQ(engine->getFeedback(), 1.0f);

    // Each new block target restarts the 2205-sample ramp from the current value.
    EXPECT_EQ(countStepsUntilSettled(engine->feedbackGain[0]), 2205);
    EXPECT_EQ(engine->feedbackGain[0].getCurrentValue(), 1.0f);
}

TEST(FlangerEngine, SyncedRates)
{
    FlangerEngine engine;
    engine.syncEnabled = true;

    // The synced rate is tempo / 60 divided by the division in quarter notes. For example, 120 bpm
    // over 1/24 gives 2 × 24 = 48 Hz, and 90 bpm over one quarter gives 1.5 Hz. A zero, negative
    // or NaN tempo falls back to the free speed target, 0.2 Hz.
    const struct
    {
        float tempo;
        int division;
        float expectedHz;
    } cases[] = {
        {120.0f, 0, 48.0f},
        {120.0f, 13, 2.0f},
        {120.0f, 18, 0.5f},
        {90.0f, 13, 1.5f},
        {120.0f, 2, 1.0f / (0.5f * (3.0f / 32.0f))},
        {0.0f, 13, 0.2f},
        {-60.0f, 13, 0.2f},
        {std::numeric_limits<float>::quiet_NaN(), 13, 0.2f},
    };
    for (const auto& c : cases)
    {
        engine.tempoBpm = c.tempo;
        engine.divisionIndex = c.division;
        EXPECT_FLOAT_EQ(engine.getLfoRate(), c.expectedHz) << c.tempo << " bpm, division " << c.division;
    }
}

TEST(FlangerEngine, FreeRateRampPausesWhileSynced)
{
    const auto engine = preparedEngine(44100.0);
    auto p = defaultParameters();
    p.lfoSpeed = 8.2f; // ramps from 0.2 in 8 steps of 1 Hz
    engine->publishParameters(p);

    // Each update advances the free speed one step, so two updates give 2.2 Hz.
    engine->update();
    engine->update();
    EXPECT_FLOAT_EQ(engine->lfoSpeed.getCurrentValue(), 2.2f);

    p.syncEnabled = true;
    engine->publishParameters(p);
    // While synced, updates leave the free speed smoother where it was and the oscillators take
    // the synced rate. The increment is Hz / sample rate × 1024 table positions per sample.
    for (int block = 0; block < 5; ++block)
        engine->update();
    EXPECT_FLOAT_EQ(engine->lfoSpeed.getCurrentValue(), 2.2f);
    EXPECT_FLOAT_EQ(engine->lfos[0].increment, 0.5f / 44100.0f * 1024.0f) << "1 BAR at 120 bpm";

    p.syncEnabled = false;
    engine->publishParameters(p);
    // One update after unsyncing resumes the ramp at its next step, 3.2 Hz, and channel 1's
    // oscillator takes that rate.
    engine->update();
    EXPECT_FLOAT_EQ(engine->lfoSpeed.getCurrentValue(), 3.2f);
    EXPECT_FLOAT_EQ(engine->lfos[1].increment, 3.2f / 44100.0f * 1024.0f);
}

TEST(FlangerEngine, WidthShiftsOnlyTheLeftOscillator)
{
    const auto engine = preparedEngine(44100.0);
    auto p = defaultParameters();
    p.lfoWidth = 90.0f;
    engine->publishParameters(p);
    // Eight updates finish the 0 to 90 width ramp; the width becomes the left oscillator's phase
    // offset, and the right one keeps 0.
    for (int block = 0; block < 8; ++block)
        engine->update();

    EXPECT_EQ(engine->lfos[0].phaseOffset, 90.0f);
    EXPECT_EQ(engine->lfos[1].phaseOffset, 0.0f);
}

TEST(FlangerEngine, UnchangedTargetKeepsItsRamp)
{
    const auto engine = preparedEngine(44100.0);
    auto p = defaultParameters();
    p.lfoDepth = 20.0f;
    engine->publishParameters(p);
    engine->update();
    engine->update();
    // Depth ramps from 4 to 20 in eight steps of 2, so after two updates it is 8 and still
    // smoothing.
    const float midRamp = engine->lfoDepth.getCurrentValue();
    ASSERT_TRUE(engine->lfoDepth.isSmoothing());

    // Handing the same values over again (a change of another parameter) must not restart it,
    // also when the value differs from the target by float rounding only.
    p.lfoDepth = std::nextafter(20.0f, 30.0f);
    engine->publishParameters(p);
    engine->update();
    // The near-equal value leaves target 20 in place, and the ramp simply takes its next step,
    // from 8 to 10.
    EXPECT_FLOAT_EQ(engine->lfoDepth.getCurrentValue(), midRamp + 2.0f);
    EXPECT_EQ(engine->lfoDepth.getTargetValue(), 20.0f);
}

TEST(FlangerEngine, HandOverBeforePreparationIsWhatPrepareReads)
{
    FlangerEngine engine;
    auto p = defaultParameters();
    p.feedbackAmount = 20.0f;
    p.lfoWidth = 45.0f;
    p.lfoSpeed = 2.0f;
    // Values handed over before prepare are what prepare applies to the feedback gains and the
    // oscillators.
    engine.publishParameters(p);

    engine.prepare({44100.0, 512, 2});
    EXPECT_FLOAT_EQ(engine.feedbackGain[0].getCurrentValue(), 0.2f);
    EXPECT_FLOAT_EQ(engine.feedbackGain[1].getCurrentValue(), 0.2f);
    EXPECT_EQ(engine.lfos[0].phaseOffset, 45.0f);
    EXPECT_FLOAT_EQ(engine.lfos[1].increment, 2.0f / 44100.0f * 1024.0f);

    // The final reset puts the smoothers back at their resting values; nothing new was handed over.
    engine.update();
    // Hence depth 4 and offset 0 here, rather than the 45 used at prepare time.
    EXPECT_EQ(engine.lfoDepthMs, 4.0f);
    EXPECT_EQ(engine.lfos[0].phaseOffset, 0.0f);
}

TEST(FlangerEngine, ResetWithoutValidRateChangesNothing)
{
    auto engine = preparedEngine(44100.0);
    engine->lfoDepth.setCurrentAndTargetValue(33.0f);
    engine->delayBuffers[0].samples[10] = 0.75f;
    // reset is skipped while sampleRateF is not positive: neither the smoothers nor the line
    // contents change.
    engine->sampleRateF = 0.0f;
    engine->reset();
    EXPECT_EQ(engine->lfoDepth.getCurrentValue(), 33.0f);
    EXPECT_EQ(engine->delayBuffers[0].samples[10], 0.75f);

    engine->sampleRateF = -1.0f;
    engine->reset();
    EXPECT_EQ(engine->delayBuffers[0].samples[10], 0.75f);
}

TEST(FlangerEngine, PrepareWithUnusableRateLeavesTheEngineAsItWas)
{
    // Zero, negative, NaN, infinite and very large rates are each refused. The engine keeps its
    // earlier 48 kHz, 256-sample state, including the 96320-sample lines and their contents.
    for (double badRate : {0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 2.0e9})
    {
        auto engine = preparedEngine(48000.0, 256);
        engine->delayBuffers[1].samples[5] = 0.25f;
        engine->lfos[0].phase = 100.0f;

        engine->prepare({badRate, 1024, 2});

        EXPECT_EQ(engine->sampleRate, 48000.0) << badRate;
        EXPECT_EQ(engine->sampleRateF, 48000.0f) << badRate;
        EXPECT_EQ(engine->numSamples, 256) << badRate;
        EXPECT_EQ(engine->delayBufferLength, 96320) << badRate;
        EXPECT_EQ(engine->delayBuffers[1].samples[5], 0.25f) << badRate;
        EXPECT_TRUE(std::isfinite(engine->lfos[0].increment)) << badRate;
    }

    // Never validly prepared: the lines stay empty and processing leaves the samples alone.
    FlangerEngine engine;
    engine.prepare({0.0, 512, 2});
    EXPECT_EQ(engine.delayBufferLength, 0);
    std::vector<float> samples(512, 0.5f);
    engine.processChannel(samples.data(), samples.data(), 0);
    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.5f; }));
}

TEST(FlangerEngine, PreparingAgainClearsLinesButKeepsPhases)
{
    auto engine = preparedEngine(44100.0);
    engine->update();
    std::vector<float> noise(512, 0.3f);
    engine->processChannel(noise.data(), noise.data(), 0);
    engine->processChannel(noise.data(), noise.data(), 1);
    // The phases are recorded to show that prepare leaves the oscillators where processing left
    // them.
    const float phase0 = engine->lfos[0].phase;
    const float phase1 = engine->lfos[1].phase;
    ASSERT_NE(engine->delayBuffers[0].writeIndex, 0u);

    engine->prepare({48000.0, 128, 2});
    // 96192 = 2 × 48000 + 128 + 64; the lines are rebuilt at the new size and zeroed.
    EXPECT_EQ(engine->delayBufferLength, 96192);
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(engine->delayBuffers[ch].writeIndex, 0u);
        EXPECT_EQ(engine->delayBuffers[ch].samples.size(), 96192u);
        EXPECT_TRUE(std::all_of(engine->delayBuffers[ch].samples.begin(),
                                engine->delayBuffers[ch].samples.end(), [](float s) { return s == 0.0f; }));
    }
    EXPECT_EQ(engine->lfos[0].phase, phase0);
    EXPECT_EQ(engine->lfos[1].phase, phase1);
}

//==============================================================================
TEST(FlangerEngineChannel, RejectedCallsChangeNothing)
{
    auto engine = preparedEngine(44100.0);
    engine->update();
    std::vector<float> samples(512, 0.5f);

    // Channels outside 0 and 1, and null input or output pointers, are refused before any state
    // changes: no sample, write index, phase or gain moves.
    for (int channel : {2, -1, 7})
        engine->processChannel(samples.data(), samples.data(), channel);
    engine->processChannel(nullptr, samples.data(), 0);
    engine->processChannel(samples.data(), nullptr, 1);

    EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.5f; }));
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ(engine->delayBuffers[ch].writeIndex, 0u);
        EXPECT_EQ(engine->lfos[ch].phase, 0.0f);
        EXPECT_FALSE(engine->wetGain[ch].isSmoothing());
        EXPECT_EQ(engine->feedbackGain[ch].getCurrentValue(), 0.5f);
    }

    // A zero or negative sample count processes nothing.
    engine->numSamples = 0;
    engine->processChannel(samples.data(), samples.data(), 0);
    engine->numSamples = -5;
    engine->processChannel(samples.data(), samples.data(), 0);
    EXPECT_EQ(engine->delayBuffers[0].writeIndex, 0u);
}

TEST(FlangerEngineChannel, ImpulseResponsesAtTheDelayFloor)
{
    const struct
    {
        double rate;
        float feedback;
        std::vector<std::pair<int, float>> taps; // every non-zero output sample
    } cases[] = {
        // 4.41 samples: interpolated between 5 and 6 samples back.
        {44100.0, 0.0f, {{5, 0.59f}, {6, 0.41f}}},
        // Exactly one sample of delay plus the line's own sample.
        {10000.0, 0.0f, {{2, 1.0f}}},
        {10000.0, 0.5f, {{2, 1.0f}, {4, 0.5f}, {6, 0.25f}, {8, 0.125f}, {10, 0.0625f}, {12, 0.03125f}}},
        // 0.8 samples: between one and two samples back.
        {8000.0, 0.0f, {{1, 0.2f}, {2, 0.8f}}},
        // Feedback above the limit is used as 0.95, a negative one as 0.
        {10000.0,
         1.0f,
         {{2, 1.0f}, {4, 0.95f}, {6, 0.9025f}, {8, 0.857375f}, {10, 0.81450625f}, {12, 0.7737809f}}},
        {10000.0, -0.5f, {{2, 1.0f}}},
    };

    // The weights come from the fractional part: reading 5.41 samples back puts 1 − 0.41 = 0.59 on
    // the nearer tap. Each feedback pass repeats the echo two samples later, scaled by the clamped
    // gain, so 1.0 becomes 0.95, 0.9025 and so on. Both channels must give the same response.
    for (const auto& c : cases)
    {
        for (int channel : {0, 1})
        {
            auto engine = engineAtDelayFloor(c.rate, c.feedback);
            const auto out = impulseResponse(*engine, 13, channel);
            std::vector<float> expected(13, 0.0f);
            for (const auto& [index, value] : c.taps)
                expected[static_cast<std::size_t>(index)] = value;
            for (std::size_t i = 0; i < out.size(); ++i)
                EXPECT_NEAR(out[i], expected[i], 1e-5f) << c.rate << " Hz, feedback " << c.feedback
                                                        << ", channel " << channel << ", sample " << i;
        }
    }
}

TEST(FlangerEngineChannel, DelayIsLimitedTo200Milliseconds)
{
    auto engine = engineAtDelayFloor(44100.0, 0.0f);
    // 300 ms would be 13230 samples; the 200 ms limit gives 8820. With the line's own sample
    // added, the single tap lands at 8821, with no fractional split.
    engine->lfoDepthMs = 300.0f;
    engine->lfos[0].phase = 256.0f; // sine peak: v = 1
    // A zero increment holds the oscillator at its peak for the whole run.
    engine->lfos[0].increment = 0.0f;

    const auto out = impulseResponse(*engine, 9000);
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_EQ(out[i], i == 8821 ? 1.0f : 0.0f) << i;
}

TEST(FlangerEngineChannel, StoredValuesAreLimitedToTwo)
{
    auto engine = engineAtDelayFloor(10000.0, 0.95f);
    // A constant 1.9 with 0.95 feedback would keep growing. The line clips stored values to ±2,
    // and with wet gain 1 the output settles at exactly 2.
    std::vector<float> samples(400, 1.9f);
    engine->numSamples = 400;
    engine->processChannel(samples.data(), samples.data(), 0);

    for (float s : engine->delayBuffers[0].samples)
        EXPECT_LE(std::abs(s), 2.0f);
    for (float s : samples)
        EXPECT_LE(std::abs(s), 2.0f);
    EXPECT_EQ(samples.back(), 2.0f);
}

TEST(FlangerEngineChannel, OscillatorPhaseWrapsPerSample)
{
    const struct
    {
        float start;
        float increment;
        float expected;
    } cases[] = {{1023.75f, 0.5f, 0.25f}, {1023.5f, 0.5f, 0.0f}, {10.0f, 0.25f, 10.25f}};

    for (const auto& c : cases)
    {
        auto engine = engineAtDelayFloor(44100.0, 0.0f);
        engine->lfos[1].phase = c.start;
        engine->lfos[1].increment = c.increment;
        engine->numSamples = 1;
        float sample = 0.0f;
        engine->processChannel(&sample, &sample, 1);
        EXPECT_EQ(engine->lfos[1].phase, c.expected) << c.start;
        EXPECT_EQ(engine->lfos[0].phase, 0.0f) << "channel 0 is untouched";
    }
}

TEST(FlangerEngineChannel, InPlaceEqualsSeparateBuffers)
{
    auto inPlace = preparedEngine(48000.0, 256);
    auto separate = preparedEngine(48000.0, 256);
    auto p = defaultParameters();
    p.lfoWidth = 120.0f;
    p.lfoSpeed = 7.0f;
    p.feedbackAmount = 85.0f;
    inPlace->publishParameters(p);
    separate->publishParameters(p);

    // The fixed seed keeps the noise repeatable; both engines get identical parameters and
    // identical blocks.
    std::mt19937 random(1234);
    std::uniform_real_distribution<float> noise(-1.0f, 1.0f);

    for (int block = 0; block < 40; ++block)
    {
        std::vector<float> input(256);
        for (auto& s : input)
            s = noise(random);

        inPlace->update();
        separate->update();
        for (int ch = 0; ch < 2; ++ch)
        {
            // The in-place engine works on a copy, so the original input still feeds the separate
            // engine. The output starts at −9, so any unwritten sample would break the exact
            // equality.
            std::vector<float> shared = input;
            std::vector<float> output(256, -9.0f);
            inPlace->processChannel(shared.data(), shared.data(), ch);
            separate->processChannel(input.data(), output.data(), ch);
            ASSERT_EQ(shared, output) << "block " << block << ", channel " << ch;
        }
    }
}

TEST(FlangerEngineChannel, NonFiniteInputDoesNotPoisonTheFeedbackLoop)
{
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        auto engine = engineAtDelayFloor(10000.0, 0.9f);
        std::vector<float> samples(2000, 0.0f);
        samples[0] = 1.0f;
        // The bad value enters after the impulse, whose echo at sample 2, from the 1-sample floor
        // at 10 kHz, has already been produced.
        samples[3] = bad;
        engine->numSamples = 2000;
        engine->processChannel(samples.data(), samples.data(), 0);

        // Only the sample that carried the bad value itself may be non-finite (0 * NaN in the dry
        // path); the delay line never holds one, so everything after it is finite.
        for (std::size_t i = 4; i < samples.size(); ++i)
            ASSERT_TRUE(std::isfinite(samples[i])) << bad << " at " << i;
        for (float s : engine->delayBuffers[0].samples)
            ASSERT_TRUE(std::isfinite(s));
        EXPECT_NEAR(samples[2], 1.0f, 1e-6f) << "the earlier impulse still comes through";
    }
}
