#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/**
    The hosted plug-in's parameters as a user of the host names them and types their values.

    Names: a VST3 host only sees numeric parameter IDs. A JUCE plug-in derives them from its own
    text IDs (the text's hash with the top bit cleared), so a text ID such as "mix" is found by
    computing that number; the numeric ID itself is accepted too.

    Values: VST3 only carries normalised values and the plug-in's value texts, no plain ranges.
    A value is therefore converted by the plug-in itself (getValueForText) and accepted only if
    the plug-in's text for the result shows the same value again, so an out-of-range or foreign
    text is reported instead of being clamped or silently replaced by a default. Parameters whose
    texts are numbers take numbers within the range that their texts at 0 and 1 show; parameters
    whose texts are names (a switch, a list of divisions) take one of those names, or its
    position in the list as a whole number.

    Threads: message thread only (the hosted parameters' texts come from the plug-in's edit
    controller under the message manager lock).
*/
class HostedParameters
{
public:
    explicit HostedParameters(juce::AudioPluginInstance& instance);

    /** The parameter with this text ID (or numeric VST3 ID), or null. */
    juce::AudioProcessorParameter* find(const juce::String& id) const;

    /** The parameter's text ID when its name leads to it ("Speed Synced" gives "speedSynced"
        and that hashes to its VST3 ID), otherwise its numeric VST3 ID. */
    juce::String idOf(const juce::AudioProcessorParameter& parameter) const;

    /** Every parameter's idOf, in host order. */
    juce::StringArray ids() const;

    struct Conversion
    {
        std::optional<float> normalised;
        juce::String error; // set when normalised is empty
    };

    /** Converts a value typed in the parameter's own units (or one of its value names). */
    Conversion toNormalised(const juce::AudioProcessorParameter& parameter,
                            const juce::String& valueText) const;

    struct Resolved
    {
        juce::AudioProcessorParameter* parameter = nullptr; // null when error is set
        float normalised = 0.0f;
        juce::String error;
    };

    /** find() and toNormalised() in one: the parameter and the value for "id=value", or why not. */
    Resolved resolve(const juce::String& id, const juce::String& valueText) const;

    /** What the parameter accepts, for messages and listings: "0.00 to 100.00" or "Off, On". */
    juce::String describeRange(const juce::AudioProcessorParameter& parameter) const;

    /** The numeric VST3 parameter ID that a JUCE plug-in gives the text ID, as the host shows it. */
    static juce::String vst3IdFor(const juce::String& textId);

private:
    static juce::String vst3IdOf(const juce::AudioProcessorParameter& parameter);
    static bool hasNumericTexts(const juce::AudioProcessorParameter& parameter);
    static juce::StringArray valueNames(const juce::AudioProcessorParameter& parameter);

    Conversion numberToNormalised(const juce::AudioProcessorParameter& parameter,
                                  const juce::String& valueText) const;
    Conversion nameToNormalised(const juce::AudioProcessorParameter& parameter,
                                const juce::String& valueText) const;

    juce::AudioPluginInstance& instance;
};
