/*
 * Builds a fixed-order text report of a plug-in instance: identity fields from its description,
 * MIDI, latency and tail, then one line per candidate main-bus layout saying whether
 * checkBusesLayoutSupported accepts it. Each line is a key padded to 12 characters followed by its
 * value, joined with newlines and ending in one.
 */
#include "kit/PluginSummary.h"

namespace
{
// One main input and one main output channel set to probe; the table below lists the layouts
// offered, in the order they are reported.
struct CandidateLayout
{
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
};

/** The main-bus layouts a host offers a stereo effect: what it takes and what it must refuse. */
const CandidateLayout candidateLayouts[] = {
    {juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo()},
    {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo()},
    {juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono()},
    {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono()},
    {juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::stereo()},
    {juce::AudioChannelSet::stereo(), juce::AudioChannelSet::createLCR()},
    {juce::AudioChannelSet::create5point1(), juce::AudioChannelSet::stereo()},
};

juce::String yesNo(bool value)
{
    return value ? "yes" : "no";
}
} // namespace

namespace PluginSummary
{
juce::String describe(juce::AudioPluginInstance& instance)
{
    const auto description = instance.getPluginDescription();
    juce::StringArray lines;
    const auto line = [&lines](const juce::String& key, const juce::String& value)
    { lines.add(key.paddedRight(' ', 12) + value); };

    line("name", instance.getName());
    line("maker", description.manufacturerName);
    line("version", description.version);
    line("format", description.pluginFormatName);
    line("category", description.category);
    // JUCE's VST3 hosting derives this number from the plug-in's VST3 class ID.
    line("unique id", juce::String::toHexString(description.uniqueId).paddedLeft('0', 8));
    line("instrument", yesNo(description.isInstrument));
    line("midi in", yesNo(instance.acceptsMidi()));
    line("midi out", yesNo(instance.producesMidi()));
    line("latency", juce::String(instance.getLatencySamples()) + " samples");
    line("tail", juce::String(instance.getTailLengthSeconds()) + " s");

    // Each candidate is only asked about as a one-input, one-output layout; nothing here sets the
    // instance's layout.
    for (const auto& candidate : candidateLayouts)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add(candidate.input);
        layout.outputBuses.add(candidate.output);
        line("layout", candidate.input.getDescription() + " in, " + candidate.output.getDescription() +
                           " out: " + (instance.checkBusesLayoutSupported(layout) ? "accepted" : "refused"));
    }
    return lines.joinIntoString("\n") + "\n";
}
} // namespace PluginSummary
