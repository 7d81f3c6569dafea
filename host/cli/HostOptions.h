#pragma once

#include "kit/TestSignals.h"
#include "kit/TimeArgument.h"

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

/**
    What the user asked kelvra-host to do, parsed from its command line. Parsing checks the form
    of every argument (numbers, times, ID=value pairs, known options); what depends on the
    plug-in or on files (parameter IDs, value ranges, file contents) is checked by HostCommand.

    Threads: the main thread, before anything else runs.
*/
struct HostOptions
{
    static constexpr double lowestSampleRate = 8000.0;
    static constexpr double highestSampleRate = 384000.0;

    struct Assignment // --set id=value
    {
        juce::String id;
        juce::String value;
    };

    struct AutomationPoint // --automate id@time=value
    {
        juce::String id;
        TimeArgument time;
        juce::String value;
    };

    juce::File plugin;
    bool help = false;
    bool describe = false;
    bool listParameters = false;
    bool quiet = false;

    juce::File input;
    std::optional<TestSignals::Kind> signal;
    std::optional<TimeArgument> length;
    std::optional<float> amplitude;
    double frequency = 440.0;

    std::optional<int> inputChannels; // --layout mono|stereo
    std::optional<double> sampleRate;
    int blockSize = 512;
    std::optional<double> tempo = 120.0; // empty: no play head at all

    std::vector<Assignment> assignments;
    std::vector<AutomationPoint> automation;

    juce::File loadState;
    juce::File saveState;
    juce::File output;
    int bitsPerSample = 32;
    juce::File screenshot;

    bool rendersAudio() const { return input != juce::File() || signal.has_value(); }

    static struct ParsedHostOptions parse(const juce::StringArray& arguments);
    static juce::String usage();
};

struct ParsedHostOptions
{
    std::optional<HostOptions> options;
    juce::String error; // set when options is empty
};
