/*
 * Turns a VST3 path into a running instance in steps the caller sequences: load finds and creates
 * the first plug-in type, applyLayout negotiates a mono-or-stereo input with a stereo output, and
 * prepare sets rate and block size and then activates it. Failures come back as text.
 */
#include "kit/PluginLoader.h"

PluginLoader::Loaded PluginLoader::load(const juce::File& bundle, double sampleRate, int blockSize)
{
    if (!bundle.exists())
        return {nullptr, "plug-in not found: " + bundle.getFullPathName()};

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    // The types are looked up from the path moduleOf gives, not always the bundle itself; a module
    // with several classes yields several descriptions and only the first is created.
    format.findAllTypesForFile(types, moduleOf(bundle).getFullPathName());

    if (types.isEmpty())
        return {nullptr, "no VST3 plug-in in " + bundle.getFullPathName()};

    juce::String error;
    auto instance = format.createInstanceFromDescription(*types.getFirst(), sampleRate, blockSize, error);
    if (instance == nullptr)
        return {nullptr, "could not load " + bundle.getFullPathName() + ": " + error};

    return {std::move(instance), {}};
}

juce::File PluginLoader::moduleOf(const juce::File& bundle)
{
#if JUCE_WINDOWS
    // For Foo.vst3 this is Foo.vst3/Contents/x86_64-win/Foo.vst3; when that file is absent or the
    // bundle is not a folder, the path is returned unchanged.
    const auto module =
        bundle.getChildFile("Contents").getChildFile("x86_64-win").getChildFile(bundle.getFileName());
    if (bundle.isDirectory() && module.existsAsFile())
        return module;
#endif
    return bundle;
}

juce::AudioProcessor::BusesLayout PluginLoader::layoutFor(int inputChannels)
{
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(juce::AudioChannelSet::canonicalChannelSet(inputChannels));
    layout.outputBuses.add(juce::AudioChannelSet::stereo());
    return layout;
}

juce::String PluginLoader::applyLayout(juce::AudioPluginInstance& instance, int inputChannels)
{
    const auto layout = layoutFor(inputChannels);
    const auto description = juce::String(inputChannels) + " input channel(s) to stereo";

    // Checking before setting lets a refused layout be reported apart from one that was accepted
    // but failed to apply.
    if (!instance.checkBusesLayoutSupported(layout))
        return "the plug-in does not support " + description;

    if (!instance.setBusesLayout(layout))
        return "could not apply the layout " + description;

    return {};
}

void PluginLoader::prepare(juce::AudioPluginInstance& instance, double sampleRate, int blockSize)
{
    instance.setRateAndBufferSizeDetails(sampleRate, blockSize);
    instance.prepareToPlay(sampleRate, blockSize);
}
