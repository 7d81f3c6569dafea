// End to end: kelvra-host renders through the built bundle, and the output is compared with
// what the effect must compute, worked out here independently of the plug-in's code.

#include "HostTestSupport.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <cmath>

namespace
{
using HostTest::gainOf;

// The host renders at HostTest::sampleRate; the automation test below maps 0.5 s to sample 24000,
// so this is 48000.
constexpr int oneSecond = static_cast<int>(HostTest::sampleRate);

/** Fails unless every output channel equals gain × the input channel feeding it (a mono input
    feeds both), with float rounding as the only difference. Piecewise gains start at samples. */
void expectScaledCopy(const juce::AudioBuffer<float>& output, const juce::AudioBuffer<float>& input,
                      const std::vector<std::pair<int, double>>& gainsFrom)
{
    // The host writes stereo whatever the input, and the output must keep the input's length.
    ASSERT_EQ(output.getNumChannels(), 2);
    ASSERT_EQ(output.getNumSamples(), input.getNumSamples());

    for (int ch = 0; ch < 2; ++ch)
    {
        // A mono input has one channel, so both output channels compare against channel 0.
        const int source = juce::jmin(ch, input.getNumChannels() - 1);
        int mismatches = 0;
        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            // The last entry whose start is at or before i wins, so gainsFrom must be in ascending
            // order of sample.
            double gain = 1.0;
            for (const auto& [from, g] : gainsFrom)
                if (i >= from)
                    gain = g;

            const double expected = gain * input.getSample(source, i);
            const double actual = output.getSample(ch, i);
            // Tolerance is one part per million of the expected sample plus 1e-9, so samples near
            // zero are not held to a purely relative bound; only the first three mismatches are
            // printed, though all are counted.
            if (std::abs(actual - expected) > 1.0e-6 * std::abs(expected) + 1.0e-9 && ++mismatches <= 3)
                ADD_FAILURE() << "channel " << ch << " sample " << i << ": " << actual << " instead of "
                              << expected;
        }
        EXPECT_EQ(mismatches, 0) << "channel " << ch;
    }
}

// Each test gets its own scratch folder for its input, output and state files.
class CommandLineRender : public ::testing::Test
{
protected:
    HostTest::ScratchFolder scratch;
};

//==============================================================================
struct DryCase
{
    const char* name;
    int inputChannels;
    double outputDb;
};

void PrintTo(const DryCase& c, std::ostream* os)
{
    *os << c.name;
}

class DryRender : public CommandLineRender, public ::testing::WithParamInterface<DryCase>
{
};

TEST_P(DryRender, IsTheInputTimesTheOutputGain)
{
    const auto& c = GetParam();
    const auto input = HostTest::noise(c.inputChannels, oneSecond / 2, 0.5f, 17);
    HostTest::writeWav(scratch.file("in.wav"), input);

    // With mix 0 only the dry signal should be heard, so the output must be the input times the
    // output gain from sample 0 on, for mono and stereo inputs alike.
    const auto run =
        HostTest::runHost({"--input", scratch.path("in.wav"), "--output", scratch.path("out.wav"), "--set",
                           "mix=0", "--set", "output=" + juce::String(c.outputDb)});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    expectScaledCopy(HostTest::readWav(scratch.file("out.wav")), input, {{0, gainOf(c.outputDb)}});
}

INSTANTIATE_TEST_SUITE_P(Host, DryRender,
                         ::testing::Values(DryCase{"StereoUnity", 2, 0.0}, DryCase{"StereoMinus24", 2, -24.0},
                                           DryCase{"StereoPlus24", 2, 24.0}, DryCase{"StereoMinus6", 2, -6.0},
                                           DryCase{"MonoUnity", 1, 0.0}, DryCase{"MonoPlus6", 1, 6.0}),
                         HostTest::CaseName());

//==============================================================================
// An impulse through the wet path alone (mix 100, no feedback, no colour). With sync on at one
// bar per cycle the oscillator is a unipolar sine starting at 0.5 and rising; the swept delay is
// depth × oscillator, at least 0.1 ms, and the line adds one sample:
//   120 bpm: one cycle per 2 s; at 1.25 s the sine is in its lower half, so the depth of 0.2 ms
//            gives less than 0.1 ms and the floor holds: 4.8 samples at 48 kHz, read as
//            0.2 × x[n - 5] + 0.8 × x[n - 6];
//   240 bpm: one cycle per second; at 1.25 s the sine is at its peak, so 0.2 ms: 9.6 samples,
//            read as 0.4 × x[n - 10] + 0.6 × x[n - 11].
// The pre-delay shifts everything by delay × 48 samples (10 ms is not exact in single precision,
// so a trace of about 1e-5 may land one sample early), the output gain scales it.
struct ImpulseCase
{
    const char* name;
    juce::StringArray transport;
    double preDelayMs;
    double outputDb;
    int inputChannels;
    // Samples after the impulse and pre-delay where the first of two interpolated taps lands;
    // firstWeight goes to it and 1 - firstWeight to the sample after.
    int firstTap;
    double firstWeight;
};

void PrintTo(const ImpulseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ImpulseRender : public CommandLineRender, public ::testing::WithParamInterface<ImpulseCase>
{
};

TEST_P(ImpulseRender, ComesOutAtTheSweptDelayTime)
{
    const auto& c = GetParam();
    // 1.25 s, sample 60000, in a two-second file: the moment at which the oscillator's value is
    // worked out above.
    const int at = oneSecond + oneSecond / 4;
    HostTest::writeWav(scratch.file("in.wav"), HostTest::impulse(c.inputChannels, 2 * oneSecond, at, 1.0f));

    // Mix 100 with no feedback and no colour leaves only the delayed copy, and a synced rate of
    // one bar makes the delay time known in advance.
    juce::StringArray arguments{"--input",  scratch.path("in.wav"),
                                "--output", scratch.path("out.wav"),
                                "--set",    "mix=100",
                                "--set",    "feedback=0",
                                "--set",    "color=0",
                                "--set",    "lfo=0.2",
                                "--set",    "sync=on",
                                "--set",    "speedSynced=1 BAR",
                                "--set",    "delay=" + juce::String(c.preDelayMs),
                                "--set",    "output=" + juce::String(c.outputDb)};
    // Transport options go last: a tempo, no play head at all, or a smaller block size.
    arguments.addArray(c.transport);

    const auto run = HostTest::runHost(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto output = HostTest::readWav(scratch.file("out.wav"));
    ASSERT_EQ(output.getNumChannels(), 2);

    // For PreDelay10ms: 10 × 48000 / 1000 = 480, so the first tap is 60000 + 480 + 5 = 60485.
    const int first =
        at + static_cast<int>(std::lround(c.preDelayMs * HostTest::sampleRate / 1000.0)) + c.firstTap;
    const double gain = gainOf(c.outputDb);

    for (int ch = 0; ch < 2; ++ch)
    {
        SCOPED_TRACE("channel " + std::to_string(ch));
        // Each tap must match its weight within 0.2 percent of the gain, so the -6 dB case is held
        // to the same relative bound as unity.
        EXPECT_NEAR(output.getSample(ch, first), gain * c.firstWeight, 2.0e-3 * gain);
        EXPECT_NEAR(output.getSample(ch, first + 1), gain * (1.0 - c.firstWeight), 2.0e-3 * gain);

        // Everything outside the two taps must sum to under 1e-4 × gain, so no second echo or leak
        // of the dry impulse can pass.
        double elsewhere = 0.0;
        for (int i = 0; i < output.getNumSamples(); ++i)
            if (i != first && i != first + 1)
                elsewhere += std::abs(output.getSample(ch, i));
        EXPECT_LT(elsewhere, 1.0e-4 * gain);
    }
}

// NoPlayHeadMeans120 expects the same taps as Tempo120, so a missing play head must behave as 120
// bpm; SmallBlocks renders in blocks of 37 and must still place the taps on the same samples.
INSTANTIATE_TEST_SUITE_P(
    Host, ImpulseRender,
    ::testing::Values(ImpulseCase{"Tempo120", {"--tempo", "120"}, 0.0, 0.0, 2, 5, 0.2},
                      ImpulseCase{"NoPlayHeadMeans120", {"--no-playhead"}, 0.0, 0.0, 2, 5, 0.2},
                      ImpulseCase{"Tempo240", {"--tempo", "240"}, 0.0, 0.0, 2, 10, 0.4},
                      ImpulseCase{"PreDelay10ms", {"--tempo", "120"}, 10.0, 0.0, 2, 5, 0.2},
                      ImpulseCase{"MinusSixDb", {"--tempo", "120"}, 0.0, -6.0, 2, 5, 0.2},
                      ImpulseCase{"MonoInput", {"--tempo", "240"}, 0.0, 0.0, 1, 10, 0.4},
                      ImpulseCase{"SmallBlocks", {"--tempo", "120", "--block", "37"}, 0.0, 0.0, 2, 5, 0.2}),
    HostTest::CaseName());

//==============================================================================
TEST_F(CommandLineRender, AutomationChangesTheGainFromItsExactSample)
{
    const auto input = HostTest::noise(2, oneSecond, 0.5f, 99);
    HostTest::writeWav(scratch.file("in.wav"), input);

    // Neither time falls on a block boundary of 512 samples.
    const auto run = HostTest::runHost(
        {"--input", scratch.path("in.wav"), "--output", scratch.path("out.wav"), "--set", "mix=0",
         "--automate", "output@0.5s=-12", "--automate", "output@750ms=6", "--automate", "output@40000smp=0"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    // The gains switch at 0.5 s = 24000, 750 ms = 36000 and 40000smp = 40000, one time in each
    // unit; the final entry returns to unity.
    expectScaledCopy(HostTest::readWav(scratch.file("out.wav")), input,
                     {{0, 1.0}, {24000, gainOf(-12.0)}, {36000, gainOf(6.0)}, {40000, 1.0}});
}

TEST_F(CommandLineRender, AutomationOfTheMixBringsInTheWetSignal)
{
    const auto input = HostTest::noise(2, oneSecond / 2, 0.5f, 5);
    HostTest::writeWav(scratch.file("in.wav"), input);

    const auto run =
        HostTest::runHost({"--input", scratch.path("in.wav"), "--output", scratch.path("out.wav"), "--set",
                           "mix=0", "--automate", "mix@0.25=100"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto output = HostTest::readWav(scratch.file("out.wav"));

    // 0.25 with no unit must mean seconds: the comparison splits at 48000 / 4 = 12000.
    const int change = oneSecond / 4;
    // setSize with keepExisting true trims both copies to the samples before the change, which
    // must still be the plain input since mix was 0 there.
    auto before = input;
    before.setSize(2, change, true);
    auto outputBefore = output;
    outputBefore.setSize(2, change, true);
    expectScaledCopy(outputBefore, before, {{0, 1.0}});

    // From the change on only the delayed (wet) signal is heard: no longer the input itself.
    double difference = 0.0;
    for (int i = change; i < output.getNumSamples(); ++i)
        difference += std::abs(output.getSample(0, i) - input.getSample(0, i));
    // A mean absolute difference above 0.05 per sample shows the output is no longer the input.
    EXPECT_GT(difference / (output.getNumSamples() - change), 0.05);
}

TEST_F(CommandLineRender, StateSavedInOneRunGivesTheSameRenderInAnother)
{
    // All three runs share the same generated signal, length and tempo, so only the parameters
    // differ: the first sets them and saves state, the second loads that state, the third keeps
    // defaults.
    const juce::StringArray signal{"--signal", "noise", "--length", "0.5", "--tempo", "100"};

    juce::StringArray first{"--output",     scratch.path("first.wav"),
                            "--save-state", scratch.path("state.bin"),
                            "--set",        "feedback=80",
                            "--set",        "mix=70",
                            "--set",        "sync=on",
                            "--set",        "speedSynced=1/16",
                            "--set",        "color=30",
                            "--set",        "lfo=12.5",
                            "--set",        "width=90",
                            "--set",        "delay=3",
                            "--set",        "output=-3"};
    first.addArray(signal);
    const auto saved = HostTest::runHost(first);
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    ASSERT_TRUE(scratch.file("state.bin").existsAsFile());

    juce::StringArray second{"--output", scratch.path("second.wav"), "--load-state",
                             scratch.path("state.bin")};
    second.addArray(signal);
    const auto loaded = HostTest::runHost(second);
    ASSERT_EQ(loaded.exitCode, 0) << loaded.output;

    juce::StringArray plain{"--output", scratch.path("defaults.wav")};
    plain.addArray(signal);
    ASSERT_EQ(HostTest::runHost(plain).exitCode, 0);

    const auto a = HostTest::readWav(scratch.file("first.wav"));
    const auto b = HostTest::readWav(scratch.file("second.wav"));
    const auto defaults = HostTest::readWav(scratch.file("defaults.wav"));
    ASSERT_EQ(a.getNumSamples(), b.getNumSamples());

    bool identical = true;
    bool differsFromDefaults = false;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < a.getNumSamples(); ++i)
        {
            // Sample-for-sample equality is required here, with no tolerance.
            identical = identical && a.getSample(ch, i) == b.getSample(ch, i);
            differsFromDefaults = differsFromDefaults || a.getSample(ch, i) != defaults.getSample(ch, i);
        }
    EXPECT_TRUE(identical);
    EXPECT_TRUE(differsFromDefaults); // the state really carried the settings
}

TEST_F(CommandLineRender, GeneratesTheRequestedTestSignals)
{
    struct Case
    {
        juce::StringArray arguments;
        std::function<double(int)> expected;
    };
    const Case cases[] = {
        {{"--signal", "sine", "--frequency", "1000", "--amplitude", "0.25"},
         [](int i) {
             return 0.25 *
                    std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * i / HostTest::sampleRate);
         }},
        {{"--signal", "impulse", "--amplitude", "0.75"}, [](int i) { return i == 0 ? 0.75 : 0.0; }},
        {{"--signal", "silence"}, [](int) { return 0.0; }},
    };

    // Each signal is rendered for 100 ms, 4800 samples, with mix 0 so the output is the generated
    // signal itself; the 1 kHz sine, the impulse at sample 0 only and silence are checked on both
    // channels.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.arguments.joinIntoString(" "));
        juce::StringArray arguments{"--output", scratch.path("out.wav"), "--length", "100ms", "--set",
                                    "mix=0"};
        arguments.addArray(c.arguments);
        const auto run = HostTest::runHost(arguments);
        ASSERT_EQ(run.exitCode, 0) << run.output;

        const auto output = HostTest::readWav(scratch.file("out.wav"));
        ASSERT_EQ(output.getNumSamples(), oneSecond / 10);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < output.getNumSamples(); ++i)
                ASSERT_NEAR(output.getSample(ch, i), c.expected(i), 1.0e-6)
                    << "channel " << ch << " sample " << i;
    }
}

TEST_F(CommandLineRender, WritesTheRequestedSampleSize)
{
    // 16 and 24 bits must come out as integer samples and 32 as floating point; 10 ms at 48000 Hz
    // is 480 frames in two channels.
    for (const int bits : {16, 24, 32})
    {
        const auto file = scratch.file("out" + juce::String(bits) + ".wav");
        const auto run = HostTest::runHost({"--signal", "sine", "--length", "10ms", "--output",
                                            file.getFullPathName(), "--bits", juce::String(bits)});
        ASSERT_EQ(run.exitCode, 0) << run.output;

        juce::WavAudioFormat wav;
        // Passing true hands the released stream to the reader, which then deletes it.
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(file.createInputStream().release(), true));
        ASSERT_NE(reader, nullptr);
        EXPECT_EQ(static_cast<int>(reader->bitsPerSample), bits);
        EXPECT_EQ(reader->usesFloatingPointData, bits == 32);
        EXPECT_EQ(reader->numChannels, 2u);
        EXPECT_EQ(reader->lengthInSamples, 480);
    }
}

// Values given with --set must show in the listing: mix at two decimals as 25.00, the division by
// its name, and feedback, left alone, at 50.00.
TEST_F(CommandLineRender, ListsParametersWithTheValuesSet)
{
    const auto run =
        HostTest::runHost({"--set", "mix=25", "--set", "speedSynced=1/8 D", "--list-parameters"});
    ASSERT_EQ(run.exitCode, 0) << run.output;

    EXPECT_TRUE(run.output.contains("Thrisk Morvane Analog Flanger (Quendlo 2.3.5)"));
    const auto lines = juce::StringArray::fromLines(run.output);
    // A parameter line is one that does not start with a space and has the ID as a whole
    // space-separated token, so an ID inside another word or on an indented line does not match.
    const auto lineOf = [&](const juce::String& id)
    {
        for (const auto& line : lines)
            if (line.upToFirstOccurrenceOf(" ", false, false).isNotEmpty() &&
                juce::StringArray::fromTokens(line, " ", "").contains(id))
                return line;
        return juce::String();
    };
    EXPECT_TRUE(lineOf("mix").contains("25.00")) << run.output;
    EXPECT_TRUE(lineOf("speedSynced").contains("1/8 D")) << run.output;
    EXPECT_TRUE(lineOf("feedback").contains("50.00")) << run.output;
}

TEST_F(CommandLineRender, DescribesWhatAHostSeesOfThePlugin)
{
    const auto run = HostTest::runHost({"--describe"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const auto lines = juce::StringArray::fromLines(run.output.trimEnd());

    // Keys occupy the first 12 columns and values start at column 12; a key on several lines, as
    // the layout is, has its values joined with " | " in the order listed.
    const auto value = [&](const juce::String& key)
    {
        juce::StringArray values;
        for (const auto& line : lines)
            if (line.substring(0, 12).trimEnd() == key)
                values.add(line.substring(12));
        return values.joinIntoString(" | ");
    };
    EXPECT_EQ(value("name"), "Thrisk Morvane Analog Flanger");
    EXPECT_EQ(value("maker"), "Quendlo");
    EXPECT_EQ(value("version"), "2.3.5");
    EXPECT_EQ(value("format"), "VST3");
    EXPECT_EQ(value("category"), "Fx");
    EXPECT_EQ(value("instrument"), "no");
    EXPECT_EQ(value("midi in"), "no");
    EXPECT_EQ(value("midi out"), "no");
    EXPECT_EQ(value("latency"), "0 samples");
    // Mono or stereo into stereo, nothing else.
    EXPECT_EQ(value("layout"), "Mono in, Stereo out: accepted | Stereo in, Stereo out: accepted | "
                               "Mono in, Mono out: refused | Stereo in, Mono out: refused | "
                               "LCR in, Stereo out: refused | Stereo in, LCR out: refused | "
                               "5.1 Surround in, Stereo out: refused");
}
} // namespace
