// kelvra-host's answers to bad input: a message naming the problem, a non-zero exit status, and
// no output or state file written (an existing one left as it was).

#include "HostTestSupport.h"

#include <gtest/gtest.h>

namespace
{
// One bad invocation: a readable case name, the arguments before "@/" is resolved, and a fragment
// the host's output must contain.
struct ErrorCase
{
    const char* name;
    juce::StringArray arguments; // "@" stands for the scratch folder
    const char* messagePart;
};

// gtest calls this to print a parameter, so a failing case shows its name instead of raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* os)
{
    *os << c.name;
}

class CommandLineError : public ::testing::TestWithParam<ErrorCase>
{
protected:
    // Each test gets fresh inputs: stereo noise, three-channel noise, slow-rate stereo noise, a
    // text file named like a WAV, and existing.wav holding known text. These five files are the
    // count the test expects to find afterwards.
    void SetUp() override
    {
        HostTest::writeWav(scratch.file("stereo.wav"), HostTest::noise(2, 4800, 0.5f, 1));
        HostTest::writeWav(scratch.file("three.wav"), HostTest::noise(3, 4800, 0.5f, 2));
        // At 4000 Hz this input lies below the rates the host accepts, which produces the
        // sample-rate error.
        HostTest::writeWav(scratch.file("slow.wav"), HostTest::noise(2, 400, 0.5f, 3), 4000.0);
        ASSERT_TRUE(scratch.file("text.wav").replaceWithText("not audio"));
        ASSERT_TRUE(scratch.file("existing.wav").replaceWithText("earlier render"));
    }

    // Every "@/" becomes the scratch path plus a slash, so "@/" on its own names the folder
    // itself, which the is-a-folder cases need.
    juce::StringArray resolve(const juce::StringArray& arguments) const
    {
        juce::StringArray result;
        for (const auto& argument : arguments)
            result.add(argument.replace("@/", scratch.path("") + "/"));
        return result;
    }

    HostTest::ScratchFolder scratch;
};

// Besides the error message and non-zero exit, nothing may appear or change: no out.wav or
// state.bin, existing.wav unchanged, and the folder still holding only the five files SetUp wrote,
// which rules out leftover temporary files.
TEST_P(CommandLineError, IsReportedWithoutWritingAnything)
{
    const auto& c = GetParam();
    const auto run = HostTest::runHost(resolve(c.arguments));

    EXPECT_NE(run.exitCode, 0);
    EXPECT_TRUE(run.output.contains("error")) << run.output;
    EXPECT_TRUE(run.output.contains(c.messagePart)) << run.output;

    EXPECT_FALSE(scratch.file("out.wav").exists());
    EXPECT_FALSE(scratch.file("state.bin").exists());
    EXPECT_EQ(scratch.file("existing.wav").loadFileAsString(), "earlier render");

    // Nothing left behind either: no temporary files next to the targets.
    EXPECT_EQ(scratch.file("").findChildFiles(juce::File::findFiles, false).size(), 5);
}

// Appending both targets to most cases means the host would write out.wav and state.bin if it got
// that far, so the checks for their absence mean something.
const juce::StringArray render{"--output", "@/out.wav", "--save-state", "@/state.bin"};

// Takes a copy, so the shared render list is never changed.
juce::StringArray with(juce::StringArray arguments)
{
    arguments.addArray(render);
    return arguments;
}

// Cases cover bad input files, rate and layout mismatches, parameter values, automation, state
// files, plug-in paths, options and output targets. The last four build their arguments by hand;
// OverwriteRefusedValue aims the output at existing.wav with an out-of-range mix, so the earlier
// render must survive.
INSTANTIATE_TEST_SUITE_P(
    Host, CommandLineError,
    ::testing::Values(
        ErrorCase{"MissingInput", with({"--input", "@/missing.wav"}), "not found"},
        ErrorCase{"UnreadableInput", with({"--input", "@/text.wav"}), "not a readable WAV"},
        ErrorCase{"ThreeChannelInput", with({"--input", "@/three.wav"}), "unsupported layout"},
        ErrorCase{"InputRateTooLow", with({"--input", "@/slow.wav"}), "supported sample rate"},
        ErrorCase{"RateDiffersFromInput", with({"--input", "@/stereo.wav", "--rate", "44100"}),
                  "does not resample"},
        ErrorCase{"LayoutDiffersFromInput", with({"--input", "@/stereo.wav", "--layout", "mono"}),
                  "--layout"},
        ErrorCase{"UnknownLayout", with({"--signal", "noise", "--layout", "surround"}), "unsupported layout"},
        ErrorCase{"UnsupportedRate", with({"--signal", "noise", "--rate", "1000"}), "supported sample rate"},
        ErrorCase{"UnsupportedBlockSize", with({"--signal", "noise", "--block", "0"}),
                  "supported block size"},
        ErrorCase{"UnknownParameter", with({"--signal", "noise", "--set", "depth=3"}),
                  "unknown parameter ID 'depth'"},
        ErrorCase{"ValueAboveRange", with({"--signal", "noise", "--set", "mix=150"}), "out of range"},
        ErrorCase{"ValueBelowRange", with({"--signal", "noise", "--set", "lfo=0.1"}), "out of range"},
        ErrorCase{"ValueNotANumber", with({"--signal", "noise", "--set", "feedback=lots"}), "not a number"},
        ErrorCase{"UnknownDivision", with({"--signal", "noise", "--set", "speedSynced=1/5"}), "not a value"},
        ErrorCase{"AutomationUnknownParameter", with({"--signal", "noise", "--automate", "rate@0.1=3"}),
                  "unknown parameter ID 'rate'"},
        ErrorCase{"AutomationOutOfRange", with({"--signal", "noise", "--automate", "output@0.1=30"}),
                  "out of range"},
        ErrorCase{"AutomationPastTheEnd",
                  with({"--signal", "noise", "--length", "1", "--automate", "mix@1.5s=10"}), "past the end"},
        ErrorCase{"AutomationBadTime", with({"--signal", "noise", "--automate", "mix@soon=10"}),
                  "not a time"},
        ErrorCase{"MissingStateFile", with({"--signal", "noise", "--load-state", "@/missing.bin"}),
                  "not found"},
        ErrorCase{"ForeignStateFile", with({"--signal", "noise", "--load-state", "@/stereo.wav"}),
                  "not a plug-in state file"},
        ErrorCase{"MissingPlugin", with({"--signal", "noise", "--plugin", "@/missing.vst3"}),
                  "plug-in not found"},
        ErrorCase{"NotAPlugin", with({"--signal", "noise", "--plugin", "@/text.wav"}), "no VST3 plug-in"},
        ErrorCase{"UnknownOption", with({"--signal", "noise", "--wet", "50"}), "unknown option"},
        ErrorCase{"UnknownSignal", with({"--signal", "pink"}), "unknown signal"},
        ErrorCase{"NoLength", with({"--signal", "noise", "--length", "0"}), "length"},
        ErrorCase{"OutputWithoutSource", {"--output", "@/out.wav"}, "nothing to render"},
        ErrorCase{"OutputIsAFolder", {"--signal", "noise", "--output", "@/"}, "is a folder"},
        ErrorCase{"StateIsAFolder",
                  {"--signal", "noise", "--output", "@/out.wav", "--save-state", "@/"},
                  "is a folder"},
        ErrorCase{"OverwriteRefusedValue",
                  {"--signal", "noise", "--output", "@/existing.wav", "--set", "mix=101"},
                  "out of range"}),
    HostTest::CaseName());
} // namespace
