/*
 * Checks the processor as a host and the engine see it: the ten published parameters (ids, ranges,
 * defaults, step snapping and text conversion), the fixed properties and accepted bus layouts, and
 * how parameter changes are handed over to the engine. Each test builds its own processor, changes
 * values through the support helpers, and calls engine.update() before reading engine fields,
 * because a handed-over value only shows on the engine's fields and smoothers after that call.
 * Preparing the processor resets the engine, so values set before preparation must reach it again
 * during prepareToPlay.
 */
#include "ProcessorTestSupport.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>

#include <memory>

namespace Id = ParameterIds;

TEST(ProcessorParameters, HostSeesTenParametersInOrder)
{
    const KelvraAudioProcessor processor;

    // One row per parameter in the order the host sees them; defaultText is what a fresh parameter
    // prints, so each row also checks the value-to-text formatter.
    const struct
    {
        const char* id;
        int versionHint;
        const char* name;
        float start, end, interval;
        float defaultValue;
        const char* defaultText;
    } expected[] = {
        {"delay", 2, "Delay", 0.0f, 200.0f, 0.01f, 0.0f, "0.00"},
        {"lfo", 2, "LFO", 0.2f, 50.0f, 0.01f, 4.0f, "4.00"},
        {"sync", 1, "Sync", 0.0f, 1.0f, 1.0f, 0.0f, "Off"},
        {"width", 1, "Width", 0.0f, 180.0f, 0.01f, 0.0f, "0.00"},
        {"speed", 1, "Speed", 0.0f, 20.0f, 0.01f, 0.2f, "0.20"},
        {"speedSynced", 1, "Speed Synced", 0.0f, 18.0f, 1.0f, 18.0f, "1 BAR"},
        {"feedback", 1, "Feedback", 0.0f, 100.0f, 0.01f, 50.0f, "50.00"},
        {"color", 1, "Color", 0.0f, 100.0f, 0.01f, 100.0f, "100.00"},
        {"mix", 1, "Mix", 0.0f, 100.0f, 0.01f, 50.0f, "50.00"},
        {"output", 1, "Output", -24.0f, 24.0f, 0.01f, 0.0f, "0.00"},
    };

    const auto& list = processor.getParameters();
    // ASSERT rather than EXPECT stops the test here, so the loop below never indexes past a
    // shorter list.
    ASSERT_EQ(list.size(), 10);

    for (int index = 0; index < 10; ++index)
    {
        const auto& e = expected[index];
        // Names the parameter id in any failure from this iteration, so a failing row can be told
        // apart from the others.
        SCOPED_TRACE(e.id);
        // The cast is needed for the range and the plain/normalised conversions; a parameter
        // outside the ranged hierarchy gives null and ends the test at the next line.
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*>(list[index]);
        ASSERT_NE(parameter, nullptr);

        EXPECT_EQ(parameter->getParameterIndex(), index);
        EXPECT_EQ(parameter->getParameterID(), e.id);
        EXPECT_EQ(parameter->getVersionHint(), e.versionHint);
        EXPECT_EQ(parameter->getName(100), e.name);
        EXPECT_EQ(parameter->getLabel(), "");
        EXPECT_EQ(parameter->getCategory(), juce::AudioProcessorParameter::genericParameter);
        EXPECT_TRUE(parameter->isAutomatable());
        EXPECT_FALSE(parameter->isMetaParameter());
        EXPECT_FALSE(parameter->isOrientationInverted());

        const auto& range = parameter->getNormalisableRange();
        EXPECT_FLOAT_EQ(range.start, e.start);
        EXPECT_FLOAT_EQ(range.end, e.end);
        EXPECT_FLOAT_EQ(range.interval, e.interval);
        // A skew of 1 makes the normalised mapping linear, which the normalised default checks at
        // the end depend on.
        EXPECT_EQ(range.skew, 1.0f);

        // getDefaultValue is normalised, so it is converted back to plain units; the tolerance
        // absorbs the float round trip, which for lfo lands on the float just below 4 rather than
        // on 4 itself.
        EXPECT_NEAR(parameter->convertFrom0to1(parameter->getDefaultValue()), e.defaultValue, 1e-6f);
        EXPECT_EQ(parameter->getCurrentValueAsText(), e.defaultText);
    }

    // sync is a bool parameter and prints "Off"/"On"; speedSynced is a float stepping by 1 whose
    // names come from the processor's own text function rather than a choice list.
    EXPECT_NE(dynamic_cast<juce::AudioParameterBool*>(list[2]), nullptr);
    EXPECT_NE(dynamic_cast<juce::AudioParameterFloat*>(list[5]), nullptr);

    // Normalised defaults follow from the ranges.
    EXPECT_EQ(list[0]->getDefaultValue(), 0.0f);
    // Linear ranges give the normalised default directly: output (0 + 24) / 48 = 0.5, speedSynced
    // 18 / 18 = 1, color 100 / 100 = 1, delay 0 / 200 = 0.
    EXPECT_EQ(list[9]->getDefaultValue(), 0.5f);
    EXPECT_EQ(list[5]->getDefaultValue(), 1.0f);
    EXPECT_EQ(list[7]->getDefaultValue(), 1.0f);
}

// Lookup by id is exact: a different case, a space, the display name or an empty string finds
// nothing.
TEST(ProcessorParameters, IdsAreMatchedExactly)
{
    KelvraAudioProcessor processor;
    for (const auto* id : {&Id::delay, &Id::lfo, &Id::sync, &Id::width, &Id::speed, &Id::speedSynced,
                           &Id::feedback, &Id::color, &Id::mix, &Id::output})
        EXPECT_NE(processor.parameters.getParameter(*id), nullptr) << *id;

    for (const char* wrong : {"Mix", "speedsynced", "Speed Synced", "LFO", ""})
        EXPECT_EQ(processor.parameters.getParameter(wrong), nullptr) << wrong;

    // The constant equals the display name the first test expects for speedSynced, not its id.
    EXPECT_EQ(Id::speedSyncedName, "Speed Synced");
}

// Each value goes in through convertTo0to1 and is read back raw: values outside the range clamp to
// its ends (lfo 0 becomes its minimum 0.2, output ±30 becomes ±24, delay 250 becomes 200), and
// values inside snap to the interval (mix 33.333 to 33.33, speedSynced 12.6 to 13).
TEST(ProcessorParameters, ValuesSnapToTheirSteps)
{
    KelvraAudioProcessor processor;
    const struct
    {
        const char* id;
        float requested;
        float expected;
    } cases[] = {{"lfo", 0.0f, 0.2f},      {"output", -30.0f, -24.0f},    {"output", 30.0f, 24.0f},
                 {"mix", 33.333f, 33.33f}, {"speedSynced", 12.6f, 13.0f}, {"delay", 250.0f, 200.0f}};
    for (const auto& c : cases)
    {
        setPlainValue(processor, c.id, c.requested);
        // A tolerance is used because a snapped value such as 33.33 does not survive the
        // normalised round trip bit for bit.
        EXPECT_NEAR(rawValue(processor, c.id), c.expected, 1e-4f) << c.id << " " << c.requested;
    }
}

TEST(ProcessorParameters, SpeedSyncedTexts)
{
    KelvraAudioProcessor processor;
    auto* parameter = processor.parameters.getParameter(Id::speedSynced);

    // Normalised inputs scale by 18 and snap to whole indices before naming: 13/18 gives 13
    // ("1/4"), 0.7 gives 12.6 which snaps to 13, 2/18 gives 2 ("1/64 D").
    const struct
    {
        float normalised;
        const char* text;
    } toText[] = {
        {0.0f, "1/64 T"}, {13.0f / 18.0f, "1/4"}, {1.0f, "1 BAR"}, {0.7f, "1/4"}, {2.0f / 18.0f, "1/64 D"}};
    for (const auto& c : toText)
        EXPECT_EQ(parameter->getText(c.normalised, 100), c.text) << c.normalised;

    EXPECT_EQ(parameter->getText(1.0f, 2), "1 BAR") << "the maximum length is ignored";
    // The direct call skips the range's snapping: 12.9 gives index 12's name, while 0.7 through
    // getText reached index 13.
    EXPECT_EQ(processor.speedSyncedToText(12.9f, 10), "1/4 T");
    EXPECT_EQ(processor.speedSyncedToText(17.0f, 0), "1/2 D");

    // Values the framework never passes still name a real division.
    for (float outside : {-1.0f, 19.0f, 1e9f, std::numeric_limits<float>::quiet_NaN()})
        EXPECT_TRUE(processor.speedSyncedToText(outside, 10).isNotEmpty()) << outside;

    // Parsing accepts only exact names; any other text, including a different case, doubled or
    // missing space, a leading space or empty text, gives 18, the "1 BAR" index and the parameter
    // default.
    const struct
    {
        const char* text;
        float index;
    } fromText[] = {{"1/4 D", 14.0f}, {"1/64 T", 0.0f}, {"1 BAR", 18.0f}, {"1/8", 10.0f},
                    {"1/2 T", 15.0f}, {"1/4 d", 18.0f}, {"1 bar", 18.0f}, {"1/4  D", 18.0f},
                    {"1/4D", 18.0f},  {" 1/4", 18.0f},  {"", 18.0f}};
    for (const auto& c : fromText)
    {
        EXPECT_EQ(processor.speedSyncedFromText(c.text), c.index) << "'" << c.text << "'";
        // The same texts through the parameter's own getValueForText, converted back to plain
        // units, confirm the parameter uses speedSyncedFromText.
        EXPECT_FLOAT_EQ(parameter->convertFrom0to1(parameter->getValueForText(c.text)), c.index) << c.text;
    }

    // All 19 names in index order: triplet, straight and dotted for each division from 1/64 to
    // 1/2, then one bar.
    const char* names[] = {"1/64 T", "1/64",   "1/64 D", "1/32 T", "1/32",  "1/32 D", "1/16 T",
                           "1/16",   "1/16 D", "1/8 T",  "1/8",    "1/8 D", "1/4 T",  "1/4",
                           "1/4 D",  "1/2 T",  "1/2",    "1/2 D",  "1 BAR"};
    for (int i = 0; i < 19; ++i)
    {
        // For every index the table entry matches and parses back to the same index, so names and
        // parser stay inverse.
        EXPECT_STREQ(processor.tempoDivisionNames[static_cast<std::size_t>(i)], names[i]);
        EXPECT_EQ(processor.speedSyncedFromText(names[i]), static_cast<float>(i));
    }
}

// feedback 12.345 snaps to a step of 0.01 and prints as "12.35" without unit; output text parses a
// signed decimal back to -6.5.
TEST(ProcessorParameters, OtherValueTextsShowTwoDecimalsWithoutUnit)
{
    KelvraAudioProcessor processor;
    setPlainValue(processor, Id::feedback, 12.345f);
    EXPECT_EQ(processor.parameters.getParameter(Id::feedback)->getCurrentValueAsText(), "12.35");
    setPlainValue(processor, Id::sync, 1.0f);
    EXPECT_EQ(processor.parameters.getParameter(Id::sync)->getCurrentValueAsText(), "On");

    auto* output = processor.parameters.getParameter(Id::output);
    EXPECT_FLOAT_EQ(output->convertFrom0to1(output->getValueForText("-6.5")), -6.5f);
}

//==============================================================================
TEST(ProcessorProperties, FixedAnswers)
{
    KelvraAudioProcessor processor;
    EXPECT_EQ(processor.getName(), "Thrisk Morvane Analog Flanger");
    EXPECT_EQ(processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE(processor.acceptsMidi());
    EXPECT_FALSE(processor.producesMidi());
    EXPECT_FALSE(processor.isMidiEffect());
    EXPECT_FALSE(processor.supportsDoublePrecisionProcessing());
    EXPECT_EQ(processor.getLatencySamples(), 0);
    EXPECT_TRUE(processor.hasEditor());

    EXPECT_EQ(processor.getNumPrograms(), 1);
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    // Program changes and renames are ignored: there is one program, index 0 stays current, and
    // every index, even out of range, names the empty string.
    processor.setCurrentProgram(3);
    processor.changeProgramName(0, "Renamed");
    EXPECT_EQ(processor.getCurrentProgram(), 0);
    EXPECT_EQ(processor.getNumPrograms(), 1);
    for (int index : {0, 5, -1})
        EXPECT_EQ(processor.getProgramName(index), "") << index;

    // One main bus each way, named Input and Output, stereo by default.
    EXPECT_EQ(processor.getBusCount(true), 1);
    EXPECT_EQ(processor.getBusCount(false), 1);
    EXPECT_EQ(processor.getBus(true, 0)->getName(), "Input");
    EXPECT_EQ(processor.getBus(false, 0)->getName(), "Output");
    EXPECT_EQ(processor.getMainBusNumInputChannels(), 2);
    EXPECT_EQ(processor.getMainBusNumOutputChannels(), 2);
}

TEST(ProcessorProperties, AcceptsMonoOrStereoIntoStereoOnly)
{
    using Set = juce::AudioChannelSet;
    KelvraAudioProcessor processor;

    // Builds a layout from bus lists; an empty list means that side has no bus at all.
    const auto layout = [](std::initializer_list<Set> ins, std::initializer_list<Set> outs)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.addArray(ins);
        l.outputBuses.addArray(outs);
        return l;
    };
    // A one-channel set holding only the left channel differs from mono, whose single channel is
    // the centre, so it is refused though it has one channel.
    Set leftOnly;
    leftOnly.addChannel(juce::AudioChannelSet::left);

    // Only the first bus on each side is judged: its input must be mono or stereo and its output
    // stereo; later buses do not change the verdict.
    const struct
    {
        const char* what;
        juce::AudioProcessor::BusesLayout layout;
        bool accepted;
    } cases[] = {
        {"stereo to stereo", layout({Set::stereo()}, {Set::stereo()}), true},
        {"mono to stereo", layout({Set::mono()}, {Set::stereo()}), true},
        {"stereo to mono", layout({Set::stereo()}, {Set::mono()}), false},
        {"mono to mono", layout({Set::mono()}, {Set::mono()}), false},
        {"disabled input", layout({Set::disabled()}, {Set::stereo()}), false},
        {"no input bus", layout({}, {Set::stereo()}), false},
        {"disabled output", layout({Set::stereo()}, {Set::disabled()}), false},
        {"no output bus", layout({Set::stereo()}, {}), false},
        {"LCR input", layout({Set::createLCR()}, {Set::stereo()}), false},
        {"5.1 output", layout({Set::stereo()}, {Set::create5point1()}), false},
        {"left channel alone", layout({leftOnly}, {Set::stereo()}), false},
        {"extra buses ignored", layout({Set::mono(), Set::create5point1()}, {Set::stereo(), Set::mono()}),
         true},
    };

    for (const auto& c : cases)
        EXPECT_EQ(processor.isBusesLayoutSupported(c.layout), c.accepted) << c.what;

    // An accepted layout is applied, so the input now has one channel.
    EXPECT_TRUE(processor.setBusesLayout(layout({Set::mono()}, {Set::stereo()})));
    EXPECT_EQ(processor.getTotalNumInputChannels(), 1);
    EXPECT_FALSE(processor.setBusesLayout(layout({Set::stereo()}, {Set::mono()})));
    EXPECT_EQ(processor.getTotalNumOutputChannels(), 2) << "a refused layout keeps the one in force";
}

//==============================================================================
TEST(ProcessorHandOver, FreshProcessorKeepsTheEngineStartingValues)
{
    // Before any hand-over the engine keeps its own starting values, a depth of 100 and division
    // 18, which are not the lfo parameter default of 4.
    KelvraAudioProcessor processor;
    EXPECT_EQ(processor.engine.lfoDepth.getTargetValue(), 100.0f);
    EXPECT_EQ(processor.engine.divisionIndex, 18);
    processor.engine.update();
    EXPECT_EQ(processor.engine.lfoDepthMs, 100.0f) << "nothing was handed over yet";
}

TEST(ProcessorHandOver, EveryChangeHandsOverAllSevenValues)
{
    KelvraAudioProcessor processor;
    // Changing only mix hands over all seven engine values, which is why lfoDepthMs below shows
    // the lfo default instead of the engine's starting 100.
    setPlainValue(processor, Id::mix, 20.0f);
    processor.engine.update(); // unprepared: ramp lengths are 0, values are in force at once

    auto& engine = processor.engine;
    EXPECT_EQ(engine.lfoDepthMs, std::nextafter(4.0f, 0.0f)) << "the default as its range computes it";
    EXPECT_FALSE(engine.syncEnabled);
    EXPECT_EQ(engine.lfoWidth.getCurrentValue(), 0.0f);
    EXPECT_FLOAT_EQ(engine.lfoSpeed.getTargetValue(), 0.2f);
    EXPECT_EQ(engine.divisionIndex, 18);
    EXPECT_EQ(engine.feedbackAmount.getTargetValue(), 50.0f);
    EXPECT_EQ(engine.colorAmount.getTargetValue(), 100.0f);

    // Seven changes before one update; the single update must apply every one of them.
    const struct
    {
        const juce::String& id;
        float value;
    } changes[] = {{Id::sync, 1.0f},  {Id::speedSynced, 0.0f}, {Id::lfo, 20.0f},  {Id::width, 90.0f},
                   {Id::speed, 3.0f}, {Id::feedback, 75.0f},   {Id::color, 10.0f}};
    for (const auto& c : changes)
        setPlainValue(processor, c.id, c.value);
    engine.update();

    EXPECT_TRUE(engine.syncEnabled);
    EXPECT_EQ(engine.divisionIndex, 0);
    EXPECT_EQ(engine.lfoDepthMs, 20.0f);
    // The width value arrives as the first LFO's phase offset.
    EXPECT_EQ(engine.lfos[0].phaseOffset, 90.0f);
    EXPECT_EQ(engine.lfoSpeed.getTargetValue(), 3.0f);
    EXPECT_EQ(engine.feedbackAmount.getTargetValue(), 75.0f);
    EXPECT_EQ(engine.colorAmount.getTargetValue(), 10.0f);

    // Returning sync and division to their defaults is handed over too, not skipped as unchanged.
    setPlainValue(processor, Id::sync, 0.0f);
    setPlainValue(processor, Id::speedSynced, 18.0f);
    engine.update();
    EXPECT_FALSE(engine.syncEnabled);
    EXPECT_EQ(engine.divisionIndex, 18);
}

// Preparing at 44.1 kHz gives the smoothers nonzero ramp lengths, so a depth change takes several
// updates.
TEST(ProcessorHandOver, ChangeOfAnotherParameterKeepsRampsInProgress)
{
    KelvraAudioProcessor processor;
    prepareAsHost(processor, 44100.0, 64);
    auto& engine = processor.engine;
    engine.update();

    // Two updates move the depth part of the way from 4 toward 20.
    setPlainValue(processor, Id::lfo, 20.0f);
    engine.update();
    engine.update();
    const float midRamp = engine.lfoDepth.getCurrentValue();
    ASSERT_TRUE(engine.lfoDepth.isSmoothing());

    setPlainValue(processor, Id::mix, 80.0f);
    engine.update();
    // The mix change causes another hand-over, yet the depth must advance by the same step of 2
    // instead of beginning a new ramp from midRamp.
    EXPECT_FLOAT_EQ(engine.lfoDepth.getCurrentValue(), midRamp + 2.0f) << "the ramp continued, not restarted";
}

TEST(ProcessorHandOver, ValuesHandedOverBeforePreparationReachThePreparedEngine)
{
    KelvraAudioProcessor source;
    setPlainValue(source, Id::feedback, 20.0f);
    setPlainValue(source, Id::width, 45.0f);
    // The saved state carries feedback 20 and width 45; everything else stays at defaults.
    const auto state = saveState(source);

    KelvraAudioProcessor processor;
    // Restored before preparation, so the values must survive the engine reset in prepareToPlay.
    restoreState(processor, state);
    prepareAsHost(processor, 48000.0, 256);

    auto& engine = processor.engine;
    // Feedback 20 percent arrives as a gain of 0.2, already current after prepare rather than
    // ramping from the old value.
    EXPECT_FLOAT_EQ(engine.feedbackGain[0].getCurrentValue(), 0.2f) << "prepare read the restored feedback";
    EXPECT_EQ(engine.lfos[0].phaseOffset, 45.0f);

    // prepareToPlay handed everything over again after the reset: the smoothers ramp to it.
    engine.update();
    EXPECT_EQ(engine.feedbackAmount.getTargetValue(), 20.0f);
    EXPECT_EQ(engine.lfoWidth.getTargetValue(), 45.0f);
    // color was never changed in the source, so its default of 100 is handed over.
    EXPECT_EQ(engine.colorAmount.getTargetValue(), 100.0f);
}
