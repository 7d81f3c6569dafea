// Writes the state fuzzer's seed corpus: real blobs saved by the processor, and variants of them
// that a damaged or foreign project file could hold. Run it by hand when the saved state changes:
//     KelvraSeedCorpus fuzz/corpus

#include "processor/KelvraAudioProcessor.h"

#include <juce_events/juce_events.h>

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <utility>

namespace
{
using Values = std::initializer_list<std::pair<const char*, const char*>>;

std::unique_ptr<juce::XmlElement> defaultDocument()
{
    KelvraAudioProcessor processor;
    juce::MemoryBlock blob;
    processor.getStateInformation(blob);
    return juce::AudioProcessor::getXmlFromBinary(blob.getData(), static_cast<int>(blob.getSize()));
}

/** Sets "value" texts of the named children, adding children for ids the document lacks; a null
    text removes the attribute. */
void setValues(juce::XmlElement& document, Values values)
{
    for (const auto& [id, value] : values)
    {
        auto* child = document.getChildByAttribute("id", id);
        if (child == nullptr)
        {
            child = document.createNewChildElement("PARAM");
            child->setAttribute("id", id);
        }

        if (value == nullptr)
            child->removeAttribute("value");
        else
            child->setAttribute("value", value);
    }
}

juce::MemoryBlock frame(const juce::XmlElement& document)
{
    juce::MemoryBlock blob;
    juce::AudioProcessor::copyXmlToBinary(document, blob);
    return blob;
}

void write(const juce::File& directory, const char* name, const juce::MemoryBlock& blob)
{
    const auto file = directory.getChildFile(name);
    if (!file.replaceWithData(blob.getData(), blob.getSize()))
        std::fprintf(stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <corpus directory>\n", argv[0]);
        return 2;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    const juce::File directory = juce::File::getCurrentWorkingDirectory().getChildFile(argv[1]);
    directory.createDirectory();

    const auto pristine = defaultDocument();
    write(directory, "default.state", frame(*pristine));

    auto changed = std::make_unique<juce::XmlElement>(*pristine);
    setValues(*changed, {{"color", "12.5"},
                         {"delay", "37.25"},
                         {"feedback", "88.0"},
                         {"lfo", "17.3"},
                         {"mix", "71.0"},
                         {"output", "-6.5"},
                         {"speed", "3.75"},
                         {"speedSynced", "7.0"},
                         {"sync", "1.0"},
                         {"width", "90.0"}});
    write(directory, "changed-values.state", frame(*changed));

    auto lowercase = std::make_unique<juce::XmlElement>(*changed);
    lowercase->setTagName("parameters");
    write(directory, "lowercase-root.state", frame(*lowercase));

    auto foreign = std::make_unique<juce::XmlElement>(*changed);
    foreign->setTagName("PARAM");
    write(directory, "foreign-root.state", frame(*foreign));

    // Children the tree does not know stay in it and are saved again.
    auto unknown = std::make_unique<juce::XmlElement>(*pristine);
    unknown->setAttribute("version", "3");
    setValues(*unknown, {{"Mix", "10.0"}, {"tremolo", "3.0"}});
    unknown->createNewChildElement("NOTE")->setAttribute("text", "kept");
    write(directory, "unknown-ids.state", frame(*unknown));

    // A few parameters only, with values outside the ranges, between steps, missing or not numbers.
    juce::XmlElement odd("PARAMETERS");
    setValues(odd, {{"mix", "150.0"},
                    {"speedSynced", "17.6"},
                    {"feedback", "loud"},
                    {"output", "-1e30"},
                    {"width", "inf"},
                    {"delay", "nan"},
                    {"lfo", nullptr}});
    write(directory, "odd-values.state", frame(odd));

    // Every value reads as not-a-number: each parameter must still end up with a legal value.
    auto nan = std::make_unique<juce::XmlElement>(*pristine);
    for (auto* child : nan->getChildIterator())
        child->setAttribute("value", "nan");
    write(directory, "nan-values.state", frame(*nan));

    // Cut inside the document; the length field still claims the whole text.
    const auto whole = frame(*changed);
    write(directory, "truncated.state", juce::MemoryBlock(whole.getData(), whole.getSize() / 2));

    return 0;
}
