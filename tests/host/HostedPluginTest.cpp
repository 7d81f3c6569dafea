// The built bundle as a host sees it through JUCE's VST3 hosting: identity, the parameter list
// with its texts, how the host kit turns typed values into normalised ones, and bus layouts.

#include "HostTestSupport.h"
#include "kit/HostedParameters.h"
#include "kit/PluginLoader.h"

#include <gtest/gtest.h>

namespace
{
// Each test gets a freshly loaded instance, so parameter values set in one test never carry into
// another. If loading fails, the ASSERT in SetUp ends the test before parameters is made.
class HostedPlugin : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plugin = HostTest::loadFlanger();
        ASSERT_NE(plugin, nullptr);
        parameters = std::make_unique<HostedParameters>(*plugin);
    }

    // On an unknown ID it records a failure and returns the first parameter, so the caller always
    // gets a valid reference. The test has already failed by then.
    juce::AudioProcessorParameter& parameter(const juce::String& id)
    {
        auto* found = parameters->find(id);
        EXPECT_NE(found, nullptr) << id;
        return found != nullptr ? *found : *plugin->getParameters()[0];
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<HostedParameters> parameters;
};

// Checks what a host reads from the plug-in description, plus no MIDI in or out, no tail and no
// latency.
TEST_F(HostedPlugin, IdentifiesItselfAsTheFlangerByQuendlo)
{
    EXPECT_EQ(plugin->getName(), "Thrisk Morvane Analog Flanger");

    const auto description = plugin->getPluginDescription();
    EXPECT_EQ(description.manufacturerName, "Quendlo");
    EXPECT_EQ(description.version, "2.3.5");
    EXPECT_EQ(description.category, "Fx");
    EXPECT_FALSE(description.isInstrument);

    EXPECT_FALSE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    EXPECT_EQ(plugin->getTailLengthSeconds(), 0.0);
    EXPECT_EQ(plugin->getLatencySamples(), 0);
}

struct ExpectedParameter
{
    const char* id;
    const char* name;
    const char* defaultText;
    const char* textAtZero;
    const char* textAtOne;
};

// Host order; the texts at normalised 0 and 1 show each range's ends.
constexpr ExpectedParameter expectedParameters[] = {
    {"delay", "Delay", "0.00", "0.00", "200.00"},
    {"lfo", "LFO", "4.00", "0.20", "50.00"},
    {"sync", "Sync", "Off", "Off", "On"},
    {"width", "Width", "0.00", "0.00", "180.00"},
    {"speed", "Speed", "0.20", "0.00", "20.00"},
    {"speedSynced", "Speed Synced", "1 BAR", "1/64 T", "1 BAR"},
    {"feedback", "Feedback", "50.00", "0.00", "100.00"},
    {"color", "Color", "100.00", "0.00", "100.00"},
    {"mix", "Mix", "50.00", "0.00", "100.00"},
    {"output", "Output", "0.00", "-24.00", "24.00"},
};

// The ten parameters come first, in the order of expectedParameters, and the bypass parameter
// added by the VST3 wrapper comes last.
TEST_F(HostedPlugin, ListsTheTenParametersInOrderThenTheWrappersBypass)
{
    const auto& list = plugin->getParameters();
    constexpr int ours = static_cast<int>(std::size(expectedParameters));
    // This ASSERT guards the indexing below, so a shorter list stops the test instead of reading
    // past its end.
    ASSERT_EQ(list.size(), ours + 1);

    for (int index = 0; index < ours; ++index)
    {
        const auto& expected = expectedParameters[index];
        auto* p = list[index];
        SCOPED_TRACE(expected.id);

        // The host knows it only by the numeric ID that the text ID hashes to.
        EXPECT_EQ(parameters->idOf(*p), expected.id);
        EXPECT_EQ(p->getName(128), expected.name);
        EXPECT_EQ(p->getText(p->getDefaultValue(), 128), expected.defaultText);
        EXPECT_EQ(p->getCurrentValueAsText(), expected.defaultText);
        EXPECT_EQ(p->getText(0.0f, 128), expected.textAtZero);
        EXPECT_EQ(p->getText(1.0f, 128), expected.textAtOne);
        EXPECT_EQ(p->getLabel(), "");
        EXPECT_TRUE(p->isAutomatable());
    }

    EXPECT_EQ(list[ours]->getName(128), "Bypass");
    EXPECT_EQ(plugin->getBypassParameter(), list[ours]);
}

// speedSynced has divisions indexed 0 to 18 at normalised index / 18. Values between the steps
// round to the nearest one, so 0.7 * 18 = 12.6 shows division 13.
TEST_F(HostedPlugin, ShowsSpeedSyncedAsTempoDivisionNames)
{
    struct Case
    {
        float normalised;
        const char* text;
    };
    const Case cases[] = {
        {0.0f, "1/64 T"},
        {1.0f / 18.0f, "1/64"},
        {2.0f / 18.0f, "1/64 D"},
        {13.0f / 18.0f, "1/4"},
        {0.7f, "1/4"}, // 12.6 rounds to division 13
        {14.0f / 18.0f, "1/4 D"},
        {17.0f / 18.0f, "1/2 D"},
        {1.0f, "1 BAR"},
    };

    auto& speedSynced = parameter("speedSynced");
    for (const auto& c : cases)
        EXPECT_EQ(speedSynced.getText(c.normalised, 128), c.text) << c.normalised;
}

// getValueForText matches names exactly, with case and spacing. "1/4 d", "1/4D" and an empty
// string all fall back to 1.0, the last division. resolve, tested below, matches names in any
// case.
TEST_F(HostedPlugin, ReadsTempoDivisionNamesExactlyAndFallsBackToOneBar)
{
    struct Case
    {
        const char* text;
        float normalised;
    };
    const Case cases[] = {
        {"1/4 D", 14.0f / 18.0f}, {"1/64 T", 0.0f}, {"1 BAR", 1.0f},
        {"1/4 d", 1.0f},          {"1/4D", 1.0f},   {"", 1.0f}, // no match gives 1 BAR
    };

    auto& speedSynced = parameter("speedSynced");
    for (const auto& c : cases)
        EXPECT_NEAR(speedSynced.getValueForText(c.text), c.normalised, 1.0e-6) << '"' << c.text << '"';
}

TEST_F(HostedPlugin, TakesTypedValuesInTheParametersOwnUnits)
{
    struct Case
    {
        const char* id;
        const char* typed;
        const char* shown; // the plug-in's text for the value it took
    };
    const Case cases[] = {
        {"mix", "100", "100.00"},
        {"mix", "0", "0.00"},
        {"delay", "200", "200.00"},
        {"delay", "12.345", "12.35"}, // rounded to the 0.01 step
        {"lfo", "0.2", "0.20"},
        {"output", "-24", "-24.00"},
        {"output", "6.5", "6.50"},
        {"speed", "20", "20.00"},
        {"sync", "on", "On"},
        {"sync", "Off", "Off"},
        {"sync", "1", "On"},
        {"speedSynced", "1/4", "1/4"},
        {"speedSynced", "1/64 T", "1/64 T"},
        {"speedSynced", "1/4 d", "1/4 D"}, // names match in any case; the plug-in gets its own spelling
        {"speedSynced", "13", "1/4"},      // a position in the list of divisions
        {"speedSynced", "0", "1/64 T"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + "=" + c.typed);
        const auto setting = parameters->resolve(c.id, c.typed);
        ASSERT_NE(setting.parameter, nullptr) << setting.error;
        setting.parameter->setValueNotifyingHost(setting.normalised);
        EXPECT_EQ(setting.parameter->getCurrentValueAsText(), c.shown);
    }
}

// Every refusal leaves parameter null and gives an error containing the expected phrase. The cases
// cover values just beyond each range's ends, a number with a unit suffix ("50%"), division index
// 19 past the last index of 18, a name that is not in the list, and an ID the plug-in lacks.
TEST_F(HostedPlugin, RefusesUnknownIdsAndValuesOutsideTheRangeOrList)
{
    struct Case
    {
        const char* id;
        const char* typed;
        const char* errorPart;
    };
    const Case cases[] = {
        {"mix", "150", "out of range"},        {"mix", "-0.1", "out of range"},
        {"lfo", "0.1", "out of range"},        {"output", "24.5", "out of range"},
        {"mix", "abc", "not a number"},        {"mix", "50%", "not a number"},
        {"speedSynced", "1/5", "not a value"}, {"speedSynced", "19", "not a value"},
        {"sync", "maybe", "not a value"},      {"depth", "3", "unknown parameter ID 'depth'"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.id) + "=" + c.typed);
        const auto setting = parameters->resolve(c.id, c.typed);
        EXPECT_EQ(setting.parameter, nullptr);
        EXPECT_TRUE(setting.error.contains(c.errorPart)) << setting.error;
    }
}

// find accepts the decimal form of the numeric VST3 ID that vst3IdFor computes. Text IDs match
// case-sensitively, and a longer name is not a prefix match.
TEST_F(HostedPlugin, FindsParametersByTextOrNumericIdOnly)
{
    auto& mix = parameter("mix");
    const auto numeric = HostedParameters::vst3IdFor("mix");
    EXPECT_EQ(parameters->find(numeric), &mix);
    EXPECT_EQ(parameters->find("Mix"), nullptr); // IDs match case-sensitively
    EXPECT_EQ(parameters->find("mixx"), nullptr);
}

//==============================================================================
struct LayoutCase
{
    const char* name;
    juce::AudioChannelSet input;
    juce::AudioChannelSet output;
    bool accepted;
};

// Lets gtest print the case's name instead of its raw bytes.
void PrintTo(const LayoutCase& c, std::ostream* os)
{
    *os << c.name;
}

class HostedLayouts : public ::testing::TestWithParam<LayoutCase>
{
};

// Each case loads its own instance through PluginLoader directly, because loadFlanger would
// already have applied a layout. A layout from one case therefore never carries into another.
TEST_P(HostedLayouts, AreAcceptedOnlyForMonoOrStereoIntoStereo)
{
    auto loaded =
        PluginLoader::load(juce::File(KELVRA_PLUGIN_PATH), HostTest::sampleRate, HostTest::blockSize);
    ASSERT_NE(loaded.instance, nullptr) << loaded.error;
    auto& plugin = *loaded.instance;

    const auto& c = GetParam();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(c.input);
    layout.outputBuses.add(c.output);

    EXPECT_EQ(plugin.checkBusesLayoutSupported(layout), c.accepted);
    // checkBusesLayoutSupported and setBusesLayout must agree, so a layout the query accepts is
    // also the one that gets applied.
    EXPECT_EQ(plugin.setBusesLayout(layout), c.accepted);

    // A refused layout leaves the default stereo-to-stereo in place.
    const int expectedInputs = c.accepted ? c.input.size() : 2;
    EXPECT_EQ(plugin.getTotalNumInputChannels(), expectedInputs);
    // Output is 2 in every case: each accepted layout has a stereo output, and each refused one
    // keeps the default.
    EXPECT_EQ(plugin.getTotalNumOutputChannels(), 2);
}

// Disabling a bus cannot be refused through VST3 (JUCE's wrapper accepts any bus activation and
// feeds silence), so only channel sets are tested here.
INSTANTIATE_TEST_SUITE_P(
    Host, HostedLayouts,
    ::testing::Values(
        LayoutCase{"MonoToStereo", juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo(), true},
        LayoutCase{"StereoToStereo", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::stereo(), true},
        LayoutCase{"MonoToMono", juce::AudioChannelSet::mono(), juce::AudioChannelSet::mono(), false},
        LayoutCase{"StereoToMono", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::mono(), false},
        LayoutCase{"LcrToStereo", juce::AudioChannelSet::createLCR(), juce::AudioChannelSet::stereo(), false},
        LayoutCase{"StereoToLcr", juce::AudioChannelSet::stereo(), juce::AudioChannelSet::createLCR(), false},
        LayoutCase{"SurroundToStereo", juce::AudioChannelSet::create5point1(),
                   juce::AudioChannelSet::stereo(), false}),
    HostTest::CaseName());
} // namespace
