// libFuzzer target for the state-restore path: whatever bytes a damaged or foreign project file
// hands to setStateInformation, the processor must stay consistent. Built with AddressSanitizer
// and UndefinedBehaviorSanitizer; the checks below abort on a broken invariant so that the
// fuzzer reports it like a crash and keeps the input.
//
// Each input starts from the same point (the default state restored, the processor prepared
// afresh), so that a reported input reproduces on its own.

#include "processor/KelvraAudioProcessor.h"
#include "processor/StateTextGuard.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace
{
constexpr double sampleRate = 44100.0;
constexpr int blockSize = 64;

[[noreturn]] void fail(const char* what, const juce::String& detail = {})
{
    std::fprintf(stderr, "\n*** state restore invariant broken: %s %s\n", what, detail.toRawUTF8());
    std::abort();
}

void check(bool condition, const char* what, const juce::String& detail = {})
{
    if (!condition)
        fail(what, detail);
}

/** The processor under test, built once for the whole run, with the blob it saves by default. */
class Harness
{
public:
    Harness()
    {
        processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
        processor.getStateInformation(defaultState);
    }

    void run(const std::uint8_t* data, std::size_t size)
    {
        startFromDefaults();

        const int sizeInBytes = static_cast<int>(std::min<std::size_t>(size, INT32_MAX));
        processor.setStateInformation(data, sizeInBytes);

        checkParameters();
        checkSavedState(startsWithMagic(data, size));
        checkProcessing();
    }

private:
    void startFromDefaults()
    {
        processor.setStateInformation(defaultState.getData(), static_cast<int>(defaultState.getSize()));
        processor.prepareToPlay(sampleRate, blockSize);
    }

    static bool startsWithMagic(const std::uint8_t* data, std::size_t size)
    {
        static constexpr std::uint8_t magic[] = {'V', 'C', '2', '!'};
        return size > 8 && std::memcmp(data, magic, sizeof(magic)) == 0;
    }

    /** Every raw value is a legal value of its parameter: finite, inside the range, on its grid
        where the grid is whole steps. */
    void checkParameters()
    {
        for (auto* parameter : processor.getParameters())
        {
            auto* ranged = dynamic_cast<juce::RangedAudioParameter*>(parameter);
            check(ranged != nullptr, "parameter is not ranged");

            const auto& id = ranged->getParameterID();
            const auto* raw = processor.parameters.getRawParameterValue(id);
            check(raw != nullptr, "no raw value for", id);

            const float value = raw->load();
            const auto& range = ranged->getNormalisableRange();
            check(std::isfinite(value), "raw value is not finite:", id);
            check(value >= range.start && value <= range.end,
                  "raw value out of range:", id + " = " + juce::String(value));
            if (range.interval >= 1.0f)
                check(value == std::round(value),
                      "stepped value off its steps:", id + " = " + juce::String(value));
        }
    }

    /** Saving afterwards gives a well-framed blob that restores to itself. Data that cannot even
        carry the framing must have been ignored, so the default blob comes back unchanged. */
    void checkSavedState(bool inputCouldBeAccepted)
    {
        juce::MemoryBlock saved;
        processor.getStateInformation(saved);

        const auto size = saved.getSize();
        check(size > 9, "saved blob too short");
        const auto* bytes = static_cast<const std::uint8_t*>(saved.getData());
        check(startsWithMagic(bytes, size), "saved blob without magic");
        const auto length = static_cast<std::size_t>(juce::ByteOrder::littleEndianInt(bytes + 4));
        check(length == size - 9, "saved length field wrong");
        check(bytes[size - 1] == 0, "saved blob not zero-terminated");

        const auto xml = StateTextGuard::readXml(saved.getData(), static_cast<int>(size));
        check(xml != nullptr, "saved blob would not restore");
        check(xml->getTagName().equalsIgnoreCase("PARAMETERS"), "saved root tag:", xml->getTagName());

        if (!inputCouldBeAccepted)
            check(saved == defaultState, "ignored input changed the state");

        // Our own save restores to itself: the next save is the same blob.
        processor.setStateInformation(saved.getData(), static_cast<int>(size));
        juce::MemoryBlock again;
        processor.getStateInformation(again);
        check(again == saved, "restoring a save and saving again changed the blob");
    }

    /** One block of a full-scale signal; the audio path must produce finite samples and the
        engine must have taken over the values in the tree. */
    void checkProcessing()
    {
        juce::AudioBuffer<float> buffer(2, blockSize);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample(ch, i, std::sin(0.3f * static_cast<float>(i + ch)));

        juce::MidiBuffer midi;
        processor.processBlock(buffer, midi);

        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                check(std::isfinite(buffer.getSample(ch, i)), "output sample not finite");

        const auto& engine = processor.engine;
        auto raw = [this](const char* id) { return processor.parameters.getRawParameterValue(id)->load(); };
        const auto same = approximatelyEqualFloats;
        check(same(engine.lfoDepth.getTargetValue(), raw("lfo")), "engine depth target stale");
        check(same(engine.lfoWidth.getTargetValue(), raw("width")), "engine width target stale");
        check(same(engine.lfoSpeed.getTargetValue(), raw("speed")), "engine speed target stale");
        check(same(engine.feedbackAmount.getTargetValue(), raw("feedback")), "engine feedback target stale");
        check(same(engine.colorAmount.getTargetValue(), raw("color")), "engine colour target stale");
        check(engine.syncEnabled == (raw("sync") != 0.0f), "engine sync flag stale");
        check(engine.divisionIndex == static_cast<int>(raw("speedSynced")), "engine division stale");
    }

    KelvraAudioProcessor processor;
    juce::MemoryBlock defaultState;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // Deliberately never destroyed: the fuzzer ends with exit(), and JUCE's shutdown would then
    // run after JUCE's own function-local statics are gone.
    [[maybe_unused]] static const auto* initialiser = new juce::ScopedJuceInitialiser_GUI;
    static auto* harness = new Harness;

    harness->run(data, size);
    return 0;
}
