// The Windows bundle, run under Wine, against this build's Linux bundle of the same sources: a
// host sees the same plug-in, both render the same audio up to the last bits of a float, states
// cross between them byte for byte, and their editors look the same apart from drawn text.

#include "HostTestSupport.h"
#include "WineHost.h"
#include "kit/WavFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

namespace
{
const HostTest::HostProgram& linuxBundle()
{
    return HostTest::thisBuildsHost();
}

const HostTest::HostProgram& windowsBundle()
{
    return windowsBuildsHost();
}

/** Every one of the ten parameters away from its default. */
const juce::StringArray allTenChanged{
    "--set", "delay=12.5", "--set", "lfo=0.2",           "--set", "sync=on",     "--set", "width=90",
    "--set", "speed=7.25", "--set", "speedSynced=1/8 T", "--set", "feedback=80", "--set", "color=33.33",
    "--set", "mix=0",      "--set", "output=-12"};

juce::StringArray join(juce::StringArray first, const juce::StringArray& second)
{
    first.addArray(second);
    return first;
}

/** The row of a --list-parameters table for a parameter ID. */
juce::String rowOf(const juce::String& listing, const juce::String& id)
{
    for (const auto& line : juce::StringArray::fromLines(listing))
    {
        auto columns = juce::StringArray::fromTokens(line, " ", "");
        columns.removeEmptyStrings();
        if (columns[1] == id)
            return line;
    }
    return {};
}

class BundleAgreement : public ::testing::Test
{
protected:
    HostTest::ScratchFolder scratch;
};

TEST_F(BundleAgreement, HostsSeeTheSamePluginParametersAndLayouts)
{
    for (const auto& settings : {juce::StringArray(), allTenChanged})
    {
        SCOPED_TRACE(settings.isEmpty() ? "defaults" : "all ten parameters set");
        const auto arguments = join({"--describe", "--list-parameters"}, settings);
        const auto onLinux = linuxBundle().run(arguments);
        const auto onWindows = windowsBundle().run(arguments);
        ASSERT_EQ(onLinux.exitCode, 0) << onLinux.output;
        ASSERT_EQ(onWindows.exitCode, 0) << onWindows.output;

        // Identity (including the number JUCE derives from the VST3 class ID), the two accepted
        // layouts, and the eleven parameters with their value texts and ranges, line for line.
        EXPECT_TRUE(onLinux.output.contains("Thrisk Morvane Analog Flanger (Quendlo 2.3.5), 11 parameters"))
            << onLinux.output;
        EXPECT_EQ(onWindows.output, onLinux.output);
    }
}

//==============================================================================
// Both bundles are compiled by GCC 12 from the same sources with the same flags, so the only
// source of different samples is the C library: the colour stage's std::atan (float) comes from
// glibc in one and from the Windows runtime that mingw-w64 links in the other, and the two round
// some results to a different last bit. Through the feedback loop (gain below 1) such a
// difference stays that small. Measured on Debian 12 with Wine 8.0 over the cases below: at most
// 1.8e-7 of the render's peak (2.4e-7 in a render peaking at 1.34, 1.9e-6 in one peaking at 19.9:
// one or two units in the last place of those samples), and 0.6 to 0.7 % of the samples differ
// at all. With the colour stage off nothing differs: those renders agree bit for bit, which the
// exact cases hold to.
//
// The tolerance is 1e-6 of the render's peak (about 8 units in the last place at the peak, 120 dB
// below it): five times what was measured, and far below what a real fault does (a sample out of
// place, a parameter read differently, a lost automation point), which shows as differences of
// 1e-3 of the peak and more.
constexpr double toleranceOfPeak = 1.0e-6;

struct RenderCase
{
    const char* name;
    int inputChannels;
    double sampleRate;
    juce::StringArray arguments;
    bool bitExact; // the colour stage is off
};

void PrintTo(const RenderCase& c, std::ostream* os)
{
    *os << c.name;
}

class RenderAgreement : public BundleAgreement, public ::testing::WithParamInterface<RenderCase>
{
protected:
    juce::AudioBuffer<float> render(const HostTest::HostProgram& host, const juce::String& name)
    {
        const auto run =
            host.run(join({"--quiet", "--input", scratch.path("in.wav"), "--output", scratch.path(name)},
                          GetParam().arguments));
        EXPECT_EQ(run.exitCode, 0) << run.output;

        auto read = WavFiles::read(scratch.file(name));
        if (!read.audio)
        {
            ADD_FAILURE() << read.error;
            return {};
        }
        EXPECT_EQ(read.audio->sampleRate, GetParam().sampleRate);
        return std::move(read.audio->samples);
    }
};

TEST_P(RenderAgreement, IsTheSameUpToTheLastBitsOfTheColourStage)
{
    const auto& c = GetParam();
    const int length = static_cast<int>(3.0 * c.sampleRate);
    HostTest::writeWav(scratch.file("in.wav"), HostTest::noise(c.inputChannels, length, 0.8f, 23),
                       c.sampleRate);

    const auto onLinux = render(linuxBundle(), "linux.wav");
    const auto onWindows = render(windowsBundle(), "windows.wav");
    ASSERT_EQ(onLinux.getNumChannels(), 2);
    ASSERT_EQ(onWindows.getNumChannels(), 2);
    ASSERT_EQ(onLinux.getNumSamples(), length);
    ASSERT_EQ(onWindows.getNumSamples(), length);

    double peak = 0.0;
    double largest = 0.0;
    int differing = 0;
    int notFinite = 0;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < length; ++i)
        {
            const double a = onLinux.getSample(ch, i);
            const double b = onWindows.getSample(ch, i);
            if (!std::isfinite(a) || !std::isfinite(b))
            {
                ++notFinite;
                continue;
            }
            peak = std::max(peak, std::abs(a));
            largest = std::max(largest, std::abs(a - b));
            differing += a != b ? 1 : 0;
        }

    std::cout << "[ measured ] " << c.name << ": largest difference " << largest << " (" << largest / peak
              << " of the peak " << peak << "), " << differing << " of " << 2 * length << " samples differ"
              << std::endl;

    EXPECT_EQ(notFinite, 0);
    EXPECT_GT(peak, 0.1); // a real render on both sides, not silence
    if (c.bitExact)
        EXPECT_EQ(differing, 0);
    else
        EXPECT_LE(largest, toleranceOfPeak * peak);
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, RenderAgreement,
    ::testing::Values(
        RenderCase{"FreeSweepFullColour",
                   2,
                   48000.0,
                   {"--set", "delay=2", "--set", "lfo=6", "--set", "width=120", "--set", "speed=2.5", "--set",
                    "feedback=95", "--set", "color=100", "--set", "mix=60"},
                   false},
        RenderCase{"TempoSyncWithAutomation",
                   2,
                   48000.0,
                   {"--tempo",    "137",          "--block",    "37",
                    "--set",      "sync=on",      "--set",      "speedSynced=1/8 D",
                    "--set",      "feedback=80",  "--set",      "color=70",
                    "--automate", "mix@0.5=100",  "--automate", "speedSynced@1s=1/4 T",
                    "--automate", "lfo@1.5=25",   "--automate", "sync@2=off",
                    "--automate", "output@2.5=-6"},
                   false},
        RenderCase{"MonoInputLoudAt44100",
                   1,
                   44100.0,
                   {"--tempo", "90", "--set", "sync=on", "--set", "speedSynced=1/2", "--set", "feedback=95",
                    "--set", "color=100", "--set", "output=24", "--block", "2048"},
                   false},
        RenderCase{"ColourOffWithAutomation",
                   2,
                   48000.0,
                   {"--tempo", "120", "--set", "color=0", "--set", "feedback=95", "--set", "width=180",
                    "--set", "speed=13", "--automate", "mix@1=100", "--automate", "delay@2=150", "--automate",
                    "output@2.5=9"},
                   true},
        RenderCase{"ColourOffMonoSynced",
                   1,
                   48000.0,
                   {"--tempo", "174", "--set", "color=0", "--set", "sync=on", "--set", "speedSynced=1/16 T",
                    "--set", "feedback=50", "--set", "lfo=30"},
                   true}),
    HostTest::CaseName());

//==============================================================================
struct StateDirection
{
    const char* name;
    bool windowsSaves;
};

void PrintTo(const StateDirection& c, std::ostream* os)
{
    *os << c.name;
}

class StateCrossing : public BundleAgreement, public ::testing::WithParamInterface<StateDirection>
{
protected:
    juce::MemoryBlock bytesOf(const juce::String& name) const
    {
        juce::MemoryBlock bytes;
        EXPECT_TRUE(scratch.file(name).loadFileAsData(bytes)) << name;
        return bytes;
    }

    /** Fails the test unless the two files hold the same bytes; names the first that differs. */
    void expectSameBytes(const juce::String& expectedName, const juce::String& actualName) const
    {
        const auto expected = bytesOf(expectedName);
        const auto actual = bytesOf(actualName);
        EXPECT_GT(expected.getSize(), 9u);
        if (expected == actual)
            return;

        size_t at = 0;
        while (at < expected.getSize() && at < actual.getSize() && expected[at] == actual[at])
            ++at;
        ADD_FAILURE() << actualName << " (" << actual.getSize() << " bytes) differs from " << expectedName
                      << " (" << expected.getSize() << " bytes) from byte " << at << " on";
    }
};

TEST_P(StateCrossing, RestoresInTheOtherBundleWhichSavesTheSameBytes)
{
    const auto& saver = GetParam().windowsSaves ? windowsBundle() : linuxBundle();
    const auto& loader = GetParam().windowsSaves ? linuxBundle() : windowsBundle();

    const auto saved = saver.run(
        join({"--quiet", "--list-parameters", "--save-state", scratch.path("saved.bin")}, allTenChanged));
    ASSERT_EQ(saved.exitCode, 0) << saved.output;
    ASSERT_TRUE(rowOf(saved.output, "delay").contains("12.50")) << saved.output; // the settings were taken

    const auto restored =
        loader.run({"--quiet", "--list-parameters", "--load-state", scratch.path("saved.bin"), "--save-state",
                    scratch.path("resaved.bin")});
    ASSERT_EQ(restored.exitCode, 0) << restored.output;
    EXPECT_EQ(restored.output, saved.output); // every parameter shows the value that was saved

    const auto own = loader.run(join({"--quiet", "--save-state", scratch.path("own.bin")}, allTenChanged));
    ASSERT_EQ(own.exitCode, 0) << own.output;

    // The host's state document (the plug-in's parameter XML in its binary framing, plus the
    // wrapper's own section) holds nothing that depends on the system: the same bytes from both.
    expectSameBytes("saved.bin", "resaved.bin");
    expectSameBytes("saved.bin", "own.bin");
}

INSTANTIATE_TEST_SUITE_P(Bundles, StateCrossing,
                         ::testing::Values(StateDirection{"WindowsToLinux", true},
                                           StateDirection{"LinuxToWindows", false}),
                         HostTest::CaseName());

//==============================================================================
// The editor's value fields: the only places where the editor draws text at run time (the
// captions are part of the skin image). The Windows build takes its glyphs from GDI, as JUCE does
// under mingw (it has no DirectWrite there), for JUCE's default Windows font, which Wine supplies
// from fonts of its own choosing; the Linux build takes them from FreeType and fontconfig's
// sans-serif font. Same texts, slightly different glyph shapes and anti-aliasing. Measured: 1494
// pixels (0.47 % of the window) differ, all inside these fields; the text in a field has 5 to
// 14 % fewer bright pixels on Windows.
const juce::Rectangle<int> valueFields[] = {
    {111, 75, 80, 20},  {609, 75, 80, 20},  {149, 287, 80, 20}, {255, 287, 80, 20},
    {360, 287, 80, 20}, {466, 287, 80, 20}, {572, 287, 80, 20}, {680, 345, 65, 20},
};

/** Bright (text) pixels inside a field, its frame left out. */
int textPixels(const juce::Image& image, juce::Rectangle<int> field)
{
    int count = 0;
    const auto inside = field.reduced(2);
    for (int y = inside.getY(); y < inside.getBottom(); ++y)
        for (int x = inside.getX(); x < inside.getRight(); ++x)
            count += image.getPixelAt(x, y).getPerceivedBrightness() > 0.5f ? 1 : 0;
    return count;
}

TEST_F(BundleAgreement, EditorsLookTheSameApartFromTheTextInTheirValueFields)
{
    const juce::StringArray settings{"--set", "sync=on",   "--set", "mix=75",
                                     "--set", "delay=120", "--set", "output=-3.5"};
    const auto onLinux =
        linuxBundle().runUnderXvfb(join({"--screenshot", scratch.path("linux.png")}, settings));
    const auto onWindows =
        windowsBundle().runUnderXvfb(join({"--screenshot", scratch.path("windows.png")}, settings));
    ASSERT_EQ(onLinux.exitCode, 0) << onLinux.output;
    ASSERT_EQ(onWindows.exitCode, 0) << onWindows.output;

    const auto linuxImage = juce::ImageFileFormat::loadFrom(scratch.file("linux.png"));
    const auto windowsImage = juce::ImageFileFormat::loadFrom(scratch.file("windows.png"));
    ASSERT_EQ(linuxImage.getBounds(), juce::Rectangle<int>(800, 400));
    ASSERT_EQ(windowsImage.getBounds(), juce::Rectangle<int>(800, 400));

    const auto inAValueField = [](int x, int y)
    {
        for (const auto& field : valueFields)
            if (field.contains(x, y))
                return true;
        return false;
    };

    int differingOutside = 0;
    int differingInside = 0;
    for (int y = 0; y < 400; ++y)
        for (int x = 0; x < 800; ++x)
            if (linuxImage.getPixelAt(x, y) != windowsImage.getPixelAt(x, y))
            {
                if (inAValueField(x, y))
                    ++differingInside;
                else if (++differingOutside <= 3)
                    ADD_FAILURE() << "pixel " << x << ", " << y << " differs outside the value fields";
            }
    std::cout << "[ measured ] " << differingInside << " pixels differ, all inside the value fields"
              << std::endl;

    // Skin, knobs, sync switch and the response display: the same pixels.
    EXPECT_EQ(differingOutside, 0);

    // Each field shows its text on Windows too, at about the same size and weight.
    juce::StringArray textCounts;
    for (const auto& field : valueFields)
    {
        const int linuxText = textPixels(linuxImage, field);
        const int windowsText = textPixels(windowsImage, field);
        textCounts.add(juce::String(windowsText) + "/" + juce::String(linuxText));
        EXPECT_GT(linuxText, 50) << field.toString();
        EXPECT_NEAR(windowsText, linuxText, 0.25 * linuxText) << field.toString();
    }
    std::cout << "[ measured ] text pixels per field, Windows/Linux: " << textCounts.joinIntoString(" ")
              << std::endl;
}
} // namespace
