// The plug-in's state as a host saves and restores it through JUCE's VST3 hosting: the host's
// "VST3PluginState" document holds the component state, which starts with the plug-in's own
// blob ("VC2!", length, PARAMETERS XML, zero byte) followed by the wrapper's private section.

#include "../StateBlobs.h"
#include "HostTestSupport.h"
#include "kit/HostedParameters.h"
#include "kit/OfflineRenderer.h"
#include "kit/PluginLoader.h"

#include <gtest/gtest.h>

namespace
{
/** The component state inside a host state, as the plug-in wrote it. */
juce::MemoryBlock componentStateOf(const juce::MemoryBlock& hostState)
{
    juce::MemoryBlock component;
    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(hostState.getData(), static_cast<int>(hostState.getSize()));
    if (xml == nullptr || xml->getChildByName("IComponent") == nullptr)
        ADD_FAILURE() << "no component state in the host's state";
    else
        EXPECT_TRUE(component.fromBase64Encoding(xml->getChildByName("IComponent")->getAllSubText()));
    return component;
}

/** A host state that carries only this component state. */
juce::MemoryBlock hostStateWith(const juce::MemoryBlock& component)
{
    juce::XmlElement state("VST3PluginState");
    state.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock result;
    juce::AudioProcessor::copyXmlToBinary(state, result);
    return result;
}

class HostedState : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = HostTest::loadFlanger();
        ASSERT_NE(plugin, nullptr);
        PluginLoader::prepare(*plugin, HostTest::sampleRate, HostTest::blockSize);
    }

    static void set(juce::AudioPluginInstance& instance, const juce::String& id, const juce::String& value)
    {
        const auto setting = HostedParameters(instance).resolve(id, value);
        ASSERT_NE(setting.parameter, nullptr) << setting.error;
        setting.parameter->setValueNotifyingHost(setting.normalised);
    }

    static juce::String textOf(juce::AudioPluginInstance& instance, const juce::String& id)
    {
        auto* p = HostedParameters(instance).find(id);
        return p != nullptr ? p->getCurrentValueAsText() : "(missing " + id + ")";
    }

    /** The host's state after one processed block, which is when a hosted VST3 is sure to
        report parameter changes made on the host's side. */
    juce::MemoryBlock stateAfterABlock(juce::AudioPluginInstance& instance)
    {
        OfflineRenderer(instance, HostTest::blockSize, nullptr).processSilentBlock();
        juce::MemoryBlock state;
        instance.getStateInformation(state);
        return state;
    }

    /** The plug-in's own blob at the start of the instance's component state. */
    juce::MemoryBlock savedBlob(juce::AudioPluginInstance& instance)
    {
        const auto component = componentStateOf(stateAfterABlock(instance));
        if (component.getSize() < 9)
            return {};
        const auto length =
            juce::ByteOrder::littleEndianInt(static_cast<const char*>(component.getData()) + 4);
        return {component.getData(), juce::jmin(component.getSize(), static_cast<size_t>(length) + 9)};
    }

    static void restore(juce::AudioPluginInstance& instance, const juce::MemoryBlock& blob)
    {
        const auto state = hostStateWith(blob);
        instance.setStateInformation(state.getData(), static_cast<int>(state.getSize()));
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
};

TEST_F(HostedState, AFreshInstanceSavesTheDefaultBlobEveryTime)
{
    const auto defaults = StateBlobs::frame(StateBlobs::defaultXml);
    ASSERT_EQ(defaults.getSize(), 421u);

    EXPECT_EQ(savedBlob(*plugin), defaults);
    EXPECT_EQ(savedBlob(*plugin), defaults);
}

TEST_F(HostedState, RestoringTheDefaultsIntoAChangedInstanceSavesTheDefaultBlobAgain)
{
    for (const auto& [id, value] : {std::pair{"lfo", "9"}, {"speed", "3"}, {"mix", "30"}, {"sync", "on"}})
        set(*plugin, id, value);
    ASSERT_NE(savedBlob(*plugin), StateBlobs::frame(StateBlobs::defaultXml));

    restore(*plugin, StateBlobs::frame(StateBlobs::defaultXml));
    EXPECT_EQ(savedBlob(*plugin), StateBlobs::frame(StateBlobs::defaultXml));
    EXPECT_EQ(textOf(*plugin, "lfo"), "4.00");
    EXPECT_EQ(textOf(*plugin, "sync"), "Off");
}

TEST_F(HostedState, ATextWithinTheToleranceOfTheValueStaysInTheState)
{
    // A default state whose "lfo" reads 4.0, as earlier builds saved it: it equals the fresh
    // instance's value within the float tolerance, so nothing changes and the text stays.
    const auto snapped =
        StateBlobs::frame(juce::String(StateBlobs::defaultXml).replace("3.999999761581421", "4.0"));
    restore(*plugin, snapped);
    EXPECT_EQ(savedBlob(*plugin), snapped);
    EXPECT_EQ(textOf(*plugin, "lfo"), "4.00");
}

TEST_F(HostedState, CarriesThePluginsOwnFramedParameterDocument)
{
    set(*plugin, "mix", "70");
    set(*plugin, "speedSynced", "1/4");

    const auto component = componentStateOf(stateAfterABlock(*plugin));
    ASSERT_GT(component.getSize(), 9u);

    const auto* bytes = static_cast<const juce::uint8*>(component.getData());
    EXPECT_EQ(juce::String::fromUTF8(reinterpret_cast<const char*>(bytes), 4), "VC2!");

    const auto length = static_cast<size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
    ASSERT_LT(8 + length, component.getSize()); // the wrapper's own section follows the blob
    EXPECT_EQ(bytes[8 + length], 0);

    const auto xml =
        juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    ASSERT_NE(xml, nullptr);
    EXPECT_TRUE(xml->hasTagName("PARAMETERS"));
    EXPECT_EQ(xml->getNumChildElements(), 10);

    juce::StringArray ids;
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE(child->hasTagName("PARAM"));
        ids.add(child->getStringAttribute("id"));
    }
    // The tree's own order (by ID), not the host's parameter order.
    EXPECT_EQ(ids.joinIntoString(" "), "color delay feedback lfo mix output speed speedSynced sync width");

    EXPECT_EQ(xml->getChildByAttribute("id", "mix")->getStringAttribute("value"), "70.0");
    EXPECT_EQ(xml->getChildByAttribute("id", "speedSynced")->getStringAttribute("value"), "13.0");
}

TEST_F(HostedState, RestoresEveryParameterInAnotherInstance)
{
    struct Setting
    {
        const char* id;
        const char* value;
        const char* shown;
    };
    const Setting settings[] = {
        {"delay", "12.5", "12.50"},  {"lfo", "0.2", "0.20"},      {"sync", "on", "On"},
        {"width", "90", "90.00"},    {"speed", "7.25", "7.25"},   {"speedSynced", "1/8 T", "1/8 T"},
        {"feedback", "80", "80.00"}, {"color", "33.33", "33.33"}, {"mix", "0", "0.00"},
        {"output", "-12", "-12.00"},
    };
    for (const auto& s : settings)
        set(*plugin, s.id, s.value);

    const auto state = stateAfterABlock(*plugin);

    auto restored = HostTest::loadFlanger();
    ASSERT_NE(restored, nullptr);
    restored->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    for (const auto& s : settings)
        EXPECT_EQ(textOf(*restored, s.id), s.shown) << s.id;
}

TEST_F(HostedState, IgnoresAComponentStateWithAForeignRootTag)
{
    set(*plugin, "mix", "25");
    auto component = componentStateOf(stateAfterABlock(*plugin));

    // Same document under another root tag, re-framed as the plug-in frames its own.
    auto xml =
        juce::AudioProcessor::getXmlFromBinary(component.getData(), static_cast<int>(component.getSize()));
    ASSERT_NE(xml, nullptr);
    xml->setTagName("SETTINGS");
    juce::MemoryBlock foreign;
    juce::AudioProcessor::copyXmlToBinary(*xml, foreign);

    auto other = HostTest::loadFlanger();
    ASSERT_NE(other, nullptr);
    const auto hostState = hostStateWith(foreign);
    other->setStateInformation(hostState.getData(), static_cast<int>(hostState.getSize()));
    EXPECT_EQ(textOf(*other, "mix"), "50.00");

    // The genuine blob, framed the same way, is taken.
    const auto genuine = hostStateWith(component);
    other->setStateInformation(genuine.getData(), static_cast<int>(genuine.getSize()));
    EXPECT_EQ(textOf(*other, "mix"), "25.00");
}
} // namespace
