/*
 * Saves and restores the processor's state through a blob made of a four-byte magic, a
 * little-endian length, the XML text of the parameter tree and a final zero byte. Tests build
 * blobs with StateBlobs::frame around XML made by xmlWith, restore them, and read back raw
 * parameter values, the change counts of CountingProcessor, host notifications and the saved text.
 * They fix which blobs are rejected with no effect at all, which framing variants are still
 * accepted, and how restored values are clamped, snapped and defaulted. They also cover values
 * within float tolerance of the current one counting as no change, and unknown children and
 * document order surviving a save.
 */
#include "ProcessorTestSupport.h"
#include "StateBlobs.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace Id = ParameterIds;

namespace
{
using StateBlobs::frame;

juce::String xmlWith(const juce::String& params, const juce::String& root = "PARAMETERS")
{
    // An XML declaration, then a root element of the given tag around params; other tags exercise
    // rejected roots and case variants.
    return R"(<?xml version="1.0" encoding="UTF-8"?> <)" + root + ">" + params + "</" + root + ">";
}

/** A processor whose parameters all differ from their defaults. */
void changeEverything(KelvraAudioProcessor& processor)
{
    // One entry for each of the ten parameters, each away from its default; the restore tests rely
    // on all ten differing to count ten changes.
    const std::pair<const juce::String*, float> values[] = {
        {&Id::delay, 12.5f}, {&Id::lfo, 9.0f},         {&Id::sync, 1.0f},      {&Id::width, 33.0f},
        {&Id::speed, 4.0f},  {&Id::speedSynced, 7.0f}, {&Id::feedback, 80.0f}, {&Id::color, 25.0f},
        {&Id::mix, 70.0f},   {&Id::output, -6.0f}};
    for (const auto& [id, value] : values)
        setPlainValue(processor, *id, value);
}

juce::String xmlText(const juce::MemoryBlock& blob)
{
    // Skips the 8-byte header (4 bytes of magic, 4 of length) and leaves out the final zero, so a
    // 421-byte blob yields 421 - 9 = 412 bytes of text.
    return juce::String::fromUTF8(static_cast<const char*>(blob.getData()) + 8,
                                  static_cast<int>(blob.getSize()) - 9);
}
} // namespace

TEST(ProcessorState, DefaultBlobIsTheFramedParameterTree)
{
    KelvraAudioProcessor processor;
    const auto blob = saveState(processor);

    // 421 bytes are 8 of header, 412 of text and 1 zero byte, so the length field counts the text
    // alone.
    ASSERT_EQ(blob.getSize(), 421u);
    const auto* bytes = static_cast<const juce::uint8*>(blob.getData());
    EXPECT_EQ(std::memcmp(bytes, "VC2!", 4), 0);
    EXPECT_EQ(juce::ByteOrder::littleEndianInt(bytes + 4), 412u);
    EXPECT_EQ(bytes[blob.getSize() - 1], 0);
    EXPECT_EQ(xmlText(blob), StateBlobs::defaultXml);
    EXPECT_EQ(blob, frame(StateBlobs::defaultXml));

    // The tree holds what it writes; the parameters themselves, as a host sees them, sit on the
    // interval as before.
    EXPECT_EQ(rawValue(processor, Id::lfo), std::nextafter(4.0f, 0.0f));
    EXPECT_EQ(rawValue(processor, Id::speed), std::nextafter(0.2f, 0.0f));
    auto* lfo = processor.parameters.getParameter(Id::lfo);
    EXPECT_EQ(lfo->getValue(), lfo->convertTo0to1(4.0f));
    EXPECT_EQ(lfo->getCurrentValueAsText(), "4.00");
}

TEST(ProcessorState, SavingIsRepeatableAndRestoringDefaultsRoundTrips)
{
    KelvraAudioProcessor fresh;
    const auto defaults = saveState(fresh);
    EXPECT_EQ(saveState(fresh), defaults);

    KelvraAudioProcessor changed;
    changeEverything(changed);
    const auto changedBlob = saveState(changed);
    EXPECT_NE(changedBlob, defaults);

    // Restoring the defaults gives the default blob back byte for byte; 50 and 18 are the defaults
    // of mix and speedSynced.
    restoreState(changed, defaults);
    EXPECT_EQ(saveState(changed), defaults);
    EXPECT_EQ(rawValue(changed, Id::mix), 50.0f);
    EXPECT_EQ(rawValue(changed, Id::speedSynced), 18.0f);

    KelvraAudioProcessor other;
    restoreState(other, changedBlob);
    EXPECT_EQ(saveState(other), changedBlob);
    EXPECT_EQ(rawValue(other, Id::output), -6.0f);
    EXPECT_EQ(rawValue(other, Id::sync), 1.0f);
}

TEST(ProcessorState, RestoringTheSameStateTwiceChangesNothingTheSecondTime)
{
    KelvraAudioProcessor source;
    changeEverything(source);
    const auto blob = saveState(source);

    CountingProcessor processor;
    restoreState(processor, blob);
    // One change for each of the ten parameters changeEverything altered; the second restore finds
    // every value already in place and counts nothing.
    EXPECT_EQ(processor.changeCount, 10);
    restoreState(processor, blob);
    EXPECT_EQ(processor.changeCount, 10);
}

TEST(ProcessorState, RejectedDataLeavesEverythingAsItWas)
{
    // Sentinel meaning "use the block's own size"; no case passes this size on purpose.
    constexpr int ownSize = std::numeric_limits<int>::min();
    const auto valid = frame(xmlWith(R"(<PARAM id="mix" value="10.0"/>)"));
    auto reversedMagic = valid;
    // The same four magic bytes in reverse order.
    std::memcpy(reversedMagic.getData(), "!2CV", 4);
    auto otherMagic = valid;
    std::memcpy(otherMagic.getData(), "VC1!", 4);

    const struct
    {
        const char* what;
        juce::MemoryBlock data;
        int sizeOverride; // ownSize: the block's own size
    } cases[] = {
        {"empty", {}, 0},
        {"eight bytes", valid, 8},
        {"negative size", valid, -20},
        {"magic reversed", reversedMagic, ownSize},
        {"other magic", otherMagic, ownSize},
        {"length zero", frame(xmlWith(R"(<PARAM id="mix" value="10.0"/>)"), 0), ownSize},
        {"length with top bit", frame(xmlWith(R"(<PARAM id="mix" value="10.0"/>)"), 0x80000040LL), ownSize},
        {"cut inside the XML",
         frame(xmlWith(R"(<PARAM id="mix" value="10.0"/>)").dropLastCharacters(14), 500), ownSize},
        {"declaration only", frame(R"(<?xml version="1.0" encoding="UTF-8"?>)"), ownSize},
        {"not XML", frame("hello, world"), ownSize},
        {"root PARAM", frame(xmlWith(R"(<PARAM id="mix" value="10.0"/>)", "PARAM")), ownSize},
        {"foreign root", frame(xmlWith(R"(<PARAM id="mix" value="10.0"/>)", "PRESET")), ownSize},
        {"blank text", frame(juce::String::repeatedString(" ", 64)), ownSize},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CountingProcessor processor;
        changeEverything(processor);
        // Brings the engine targets up to date, so depthTarget reflects the changed lfo setting
        // before the bad data arrives.
        processor.engine.update();
        const int changesBefore = processor.changeCount;
        const auto before = saveState(processor);
        const float depthTarget = processor.engine.lfoDepth.getTargetValue();

        // setStateInformation is called directly instead of through restoreState so the size can
        // be overridden; an empty block passes nullptr.
        const int size = c.sizeOverride == ownSize ? static_cast<int>(c.data.getSize()) : c.sizeOverride;
        processor.setStateInformation(c.data.isEmpty() ? nullptr : c.data.getData(), size);

        // A rejection leaves the saved bytes, the change count, the root type and the engine's
        // depth target exactly as before; the cut case fails on its truncated XML even though a
        // too-large length alone is accepted.
        EXPECT_EQ(saveState(processor), before);
        EXPECT_EQ(processor.changeCount, changesBefore);
        EXPECT_EQ(processor.parameters.state.getType().toString(), "PARAMETERS");
        processor.engine.update();
        EXPECT_EQ(processor.engine.lfoDepth.getTargetValue(), depthTarget);
    }
}

TEST(ProcessorState, AcceptedVariantsOfTheFraming)
{
    const auto doc = xmlWith(R"(<PARAM id="mix" value="10.0"/>)");
    const struct
    {
        const char* what;
        juce::MemoryBlock data;
    } cases[] = {
        {"length field larger than the data", frame(doc, 100000)},
        {"no final zero byte", frame(doc, -1, false)},
        {"trailing bytes after the text",
         [&]
         {
             auto block = frame(doc);
             block.append("garbage", 7);
             return block;
         }()},
    };

    for (const auto& c : cases)
    {
        KelvraAudioProcessor processor;
        restoreState(processor, c.data);
        EXPECT_EQ(rawValue(processor, Id::mix), 10.0f) << c.what;
    }
}

TEST(ProcessorState, RootTagIsComparedIgnoringCaseAndKept)
{
    KelvraAudioProcessor processor;
    // A lower-case root matches, and the saved text then keeps the root as <parameters>.
    restoreState(processor, frame(xmlWith(R"(<PARAM id="mix" value="10.0"/>)", "parameters")));
    EXPECT_EQ(rawValue(processor, Id::mix), 10.0f);
    EXPECT_TRUE(xmlText(saveState(processor)).contains("<parameters>"));

    // From now on the tree's own type is the lower-case one; "PARAMETERS" still matches it.
    restoreState(processor, frame(xmlWith(R"(<PARAM id="mix" value="30.0"/>)", "Parameters")));
    EXPECT_EQ(rawValue(processor, Id::mix), 30.0f);
}

TEST(ProcessorState, RestoredValuesFollowTheParameterRules)
{
    // 150 clamps to 100 and -3 to 0.2, 17.6 snaps to 18 and 12.3456 to 12.35, a missing value
    // gives the default, "abc" reads as 0 and "45 degrees" as 45, 1e30 clamps to 200, -inf to -24,
    // and NaN gives the default.
    const struct
    {
        const char* what;
        const char* params;
        const juce::String& id;
        float expected;
    } cases[] = {
        {"above the range", R"(<PARAM id="mix" value="150"/>)", Id::mix, 100.0f},
        {"below the range", R"(<PARAM id="lfo" value="-3"/>)", Id::lfo, 0.2f},
        {"between two steps", R"(<PARAM id="speedSynced" value="17.6"/>)", Id::speedSynced, 18.0f},
        {"finer than the step", R"(<PARAM id="feedback" value="12.3456"/>)", Id::feedback, 12.35f},
        {"no value: the default", R"(<PARAM id="feedback"/>)", Id::feedback, 50.0f},
        {"not a number: zero", R"(<PARAM id="width" value="abc"/>)", Id::width, 0.0f},
        {"leading number counts", R"(<PARAM id="width" value="45 degrees"/>)", Id::width, 45.0f},
        {"huge", R"(<PARAM id="delay" value="1e30"/>)", Id::delay, 200.0f},
        {"infinite", R"(<PARAM id="output" value="-inf"/>)", Id::output, -24.0f},
        {"NaN: the default", R"(<PARAM id="mix" value="nan"/>)", Id::mix, 50.0f},
        {"NaN for a switch", R"(<PARAM id="sync" value="NaN"/>)", Id::sync, 0.0f},
    };

    for (const auto& c : cases)
    {
        KelvraAudioProcessor processor;
        // Changing everything first makes each expectation differ from what a fresh processor
        // holds, and sets color to the 25 checked below.
        changeEverything(processor);
        restoreState(processor, frame(xmlWith(c.params)));
        EXPECT_NEAR(rawValue(processor, c.id), c.expected, 1e-4f) << c.what;

        // Parameters that the document does not name keep their present values.
        EXPECT_EQ(rawValue(processor, Id::color), 25.0f) << c.what;
    }
}

TEST(ProcessorState, UnknownChildrenStayAndAreWrittenAgain)
{
    KelvraAudioProcessor processor;
    // "Mix" differs from "mix" only in case and does not bind; the later "mix" sets 20.
    restoreState(processor,
                 frame(xmlWith(R"(<PARAM id="Mix" value="10.0"/><PARAM id="gone" value="3.0" extra="x"/>)"
                               R"(<NOTE text="hello"/><PARAM id="mix" value="20.0"/>)")));

    EXPECT_EQ(rawValue(processor, Id::mix), 20.0f) << "only the exact ID binds";
    const auto text = xmlText(saveState(processor));
    EXPECT_TRUE(text.contains(R"(<PARAM id="Mix" value="10.0"/>)")) << text;
    EXPECT_TRUE(text.contains(R"(<PARAM id="gone" value="3.0" extra="x"/>)")) << text;
    EXPECT_TRUE(text.contains(R"(<NOTE text="hello"/>)")) << text;

    // The document's order comes first; the parameters it did not name are appended in ID order.
    const int mixAt = text.indexOf(R"(id="mix")");
    EXPECT_LT(text.indexOf(R"(id="gone")"), mixAt);
    EXPECT_LT(mixAt, text.indexOf(R"(id="color")"));
    EXPECT_LT(text.indexOf(R"(id="color")"), text.indexOf(R"(id="delay")"));
    EXPECT_LT(text.indexOf(R"(id="sync")"), text.indexOf(R"(id="width")"));
}

/** Counts the parameter changes that the processor announces to its host. */
class HostAnnouncements : private juce::AudioProcessorListener
{
public:
    // Registers in the constructor and unregisters in the destructor; the stored reference
    // requires the watched processor to outlive this object.
    explicit HostAnnouncements(juce::AudioProcessor& processorToWatch)
        : processor(processorToWatch)
    {
        processor.addListener(this);
    }
    ~HostAnnouncements() override { processor.removeListener(this); }

    int count = 0;

private:
    // Counts every parameter-change callback; other change notifications are ignored.
    void audioProcessorParameterChanged(juce::AudioProcessor*, int, float) override { ++count; }
    void audioProcessorChanged(juce::AudioProcessor*, const ChangeDetails&) override {}

    juce::AudioProcessor& processor;
};

juce::String savedValueText(KelvraAudioProcessor& processor, const juce::String& id)
{
    const auto text = xmlText(saveState(processor));
    // Takes the first PARAM child with this id, from its opening through its "/>", so the child
    // must be self-closing with id as its first attribute.
    const auto child = text.fromFirstOccurrenceOf("<PARAM id=\"" + id + "\"", true, false);
    return child.upToFirstOccurrenceOf("/>", true, false);
}

TEST(ProcessorState, ValuesWithinTheFloatToleranceOfTheCurrentOneChangeNothing)
{
    const float computedDefault = std::nextafter(4.0f, 0.0f);
    const struct
    {
        const char* what;
        float lfoBefore; // NaN: the fresh processor's default
        const char* restored;
        float lfoAfter;
        int changes;
        const char* savedChild;
    } cases[] = {
        {"4.0 over the computed default", NAN, R"(<PARAM id="lfo" value="4.0"/>)", computedDefault, 0,
         R"(<PARAM id="lfo" value="4.0"/>)"},
        {"the computed default over 4", 4.0f, R"(<PARAM id="lfo" value="3.999999761581421"/>)", 4.0f, 0,
         R"(<PARAM id="lfo" value="3.999999761581421"/>)"},
        {"no value: the snapped default over the computed one", NAN, R"(<PARAM id="lfo"/>)", computedDefault,
         0, R"(<PARAM id="lfo"/>)"},
        {"a real change whose value ends within the tolerance of the text", 9.0f,
         R"(<PARAM id="lfo" value="3.999999761581421"/>)", 4.0f, 1,
         R"(<PARAM id="lfo" value="3.999999761581421"/>)"},
        {"a real change clamped into the range", NAN, R"(<PARAM id="lfo" value="75"/>)", 50.0f, 1,
         R"(<PARAM id="lfo" value="50.0"/>)"},
        {"named twice: the second within the tolerance of the first", 9.0f,
         R"(<PARAM id="lfo" value="4"/><PARAM id="lfo" value="3.999999761581421"/>)", 4.0f, 1,
         R"(<PARAM id="lfo" value="4"/>)"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        CountingProcessor processor;
        // A NaN in lfoBefore keeps the fresh default.
        if (!std::isnan(c.lfoBefore))
            setPlainValue(processor, Id::lfo, c.lfoBefore);
        const int changesBefore = processor.changeCount;
        // Created after the setPlainValue above, so only the announcements made during the restore
        // are counted.
        const HostAnnouncements host(processor);

        restoreState(processor, frame(xmlWith(c.restored)));

        EXPECT_EQ(rawValue(processor, Id::lfo), c.lfoAfter);
        EXPECT_EQ(processor.changeCount - changesBefore, c.changes);
        EXPECT_EQ(host.count, c.changes);
        // savedValueText reads only the first lfo child, which in the twice-named case is the one
        // that set the value.
        EXPECT_EQ(savedValueText(processor, Id::lfo), c.savedChild);
    }
}

TEST(ProcessorState, BlobsSavedWithTheSnappedDefaultStillRestore)
{
    // What a build whose tree held the "lfo" default as exactly 4 saved by default.
    const auto snapped = frame(juce::String(StateBlobs::defaultXml).replace("3.999999761581421", "4.0"));
    ASSERT_EQ(snapped.getSize(), 407u);

    CountingProcessor fresh;
    restoreState(fresh, snapped);
    // 4.0 is within tolerance of the default just below 4, so a fresh processor counts no change.
    EXPECT_EQ(fresh.changeCount, 0);
    EXPECT_EQ(rawValue(fresh, Id::lfo), std::nextafter(4.0f, 0.0f));
    EXPECT_EQ(saveState(fresh), snapped) << "the restored text stays in the tree";

    KelvraAudioProcessor changed;
    changeEverything(changed);
    restoreState(changed, snapped);
    // Starting from 9, the restore is a real change and lands on exactly 4.
    EXPECT_EQ(rawValue(changed, Id::lfo), 4.0f);
    EXPECT_EQ(saveState(changed), snapped);
}

TEST(ProcessorState, RestoreBeforePreparingHandsTheComputedDefaultToTheEngine)
{
    KelvraAudioProcessor processor;
    restoreState(processor, frame(xmlWith(R"(<PARAM id="mix" value="20.0"/>)")));

    processor.engine.update(); // unprepared: ramp lengths are 0, values are in force at once
    EXPECT_EQ(processor.engine.lfoDepthMs, std::nextafter(4.0f, 0.0f));

    prepareAsHost(processor, 48000.0, 256);
    processor.engine.update();
    EXPECT_EQ(processor.engine.lfoDepthMs, std::nextafter(4.0f, 0.0f));
}

TEST(ProcessorState, RestoreHandsTheValuesToTheEngine)
{
    CountingProcessor processor;
    prepareAsHost(processor, 44100.0, 128);
    restoreState(processor, frame(xmlWith(R"(<PARAM id="feedback" value="90"/><PARAM id="sync" value="1"/>)"
                                          R"(<PARAM id="speedSynced" value="13"/>)")));
    // Three parameters are named and each differs from its default, giving three changes.
    EXPECT_EQ(processor.changeCount, 3);

    // update pulls the restored values into the engine fields checked below.
    processor.engine.update();
    EXPECT_TRUE(processor.engine.syncEnabled);
    EXPECT_EQ(processor.engine.divisionIndex, 13);
    EXPECT_EQ(processor.engine.feedbackAmount.getTargetValue(), 90.0f);
}
