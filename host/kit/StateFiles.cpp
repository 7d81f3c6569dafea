/*
 * Reads and writes plug-in state blobs: read returns the file's bytes only after checking they
 * parse as JUCE binary XML with a VST3PluginState root, and write goes through a temporary file
 * that replaces the target at the end.
 */
#include "kit/StateFiles.h"

namespace StateFiles
{
ReadResult read(const juce::File& file)
{
    if (!file.existsAsFile())
        return {std::nullopt, "state file not found: " + file.getFullPathName()};

    juce::MemoryBlock state;
    if (!file.loadFileAsData(state))
        return {std::nullopt, "cannot read state file " + file.getFullPathName()};

    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(state.getData(), static_cast<int>(state.getSize()));
    // The parsed XML is only checked and then dropped; the raw bytes are what is returned.
    if (xml == nullptr || !xml->hasTagName("VST3PluginState"))
        return {std::nullopt, "not a plug-in state file: " + file.getFullPathName()};

    return {std::move(state), {}};
}

juce::String write(const juce::File& file, const juce::MemoryBlock& state)
{
    if (file.getParentDirectory().createDirectory().failed())
        return "cannot create the folder of " + file.getFullPathName();

    // The temporary file sits next to the target; if writing fails, the target is not overwritten.
    const juce::TemporaryFile temporary(file);
    if (!temporary.getFile().replaceWithData(state.getData(), state.getSize()))
        return "cannot write " + temporary.getFile().getFullPathName();

    if (!temporary.overwriteTargetFileWithTemporary())
        return "cannot move the finished state file to " + file.getFullPathName();

    return {};
}
} // namespace StateFiles
