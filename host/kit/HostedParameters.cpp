/*
 * Maps user-typed parameter IDs and values onto the hosted plug-in's parameters. find() and idOf()
 * link text IDs to numeric VST3 IDs through vst3IdFor's hash. toNormalised() takes
 * numberToNormalised() when the texts at 0 and 1 both parse as numbers, otherwise
 * nameToNormalised(). Each accepts a result only after the plug-in's own text for it reproduces
 * the request. describeRange() and valueNames() supply the accepted values for listings and error
 * messages.
 */
#include "kit/HostedParameters.h"

#include <cmath>
#include <cstdlib>

namespace
{
/** The whole text as a finite number, or nothing ("1/4" and "50 %" are not numbers). */
std::optional<double> parseNumber(const juce::String& text)
{
    const auto trimmed = text.trim().toStdString();
    if (trimmed.empty())
        return std::nullopt;

    // The end pointer must reach the end of the trimmed text, so any trailing character rejects
    // the value. strtod also accepts "inf" and "nan", which isfinite then rejects.
    char* end = nullptr;
    const double value = std::strtod(trimmed.c_str(), &end);
    if (end != trimmed.c_str() + trimmed.size() || !std::isfinite(value))
        return std::nullopt;

    return value;
}

/** Half a unit of the text's last decimal: how far a value may be from what the text shows. */
double halfLastDigit(const juce::String& shownNumber)
{
    const int point = shownNumber.indexOfChar('.');
    // Example: "12.50" has two decimals and gives 0.005; "100" has none and gives 0.5.
    const int decimals = point < 0 ? 0 : shownNumber.length() - point - 1;
    return 0.5 * std::pow(10.0, -decimals);
}

/** "Speed Synced" gives "speedSynced", "LFO" gives "lfo". */
juce::String camelCaseId(const juce::String& name)
{
    // Empty tokens from repeated spaces are skipped below. Only the first letter of later words is
    // upper-cased, so "LFO Rate" gives "lfoRate".
    const auto words = juce::StringArray::fromTokens(name, " ", "");
    juce::String id;
    for (const auto& word : words)
    {
        if (word.isEmpty())
            continue;
        id += id.isEmpty() ? word.toLowerCase() : word.substring(0, 1).toUpperCase() + word.substring(1);
    }
    return id;
}

juce::String nameOf(const juce::AudioProcessorParameter& parameter)
{
    return parameter.getName(128);
}
} // namespace

HostedParameters::HostedParameters(juce::AudioPluginInstance& instanceIn)
    : instance(instanceIn)
{
}

juce::String HostedParameters::vst3IdFor(const juce::String& textId)
{
    const auto hash = static_cast<juce::uint32>(textId.hashCode()) & 0x7fffffffu;
    return juce::String(hash);
}

juce::String HostedParameters::vst3IdOf(const juce::AudioProcessorParameter& parameter)
{
    if (const auto* hosted = dynamic_cast<const juce::HostedAudioProcessorParameter*>(&parameter))
        return hosted->getParameterID();

    // A parameter that is not a HostedAudioProcessorParameter falls back to its index as its ID.
    return juce::String(parameter.getParameterIndex());
}

juce::AudioProcessorParameter* HostedParameters::find(const juce::String& id) const
{
    const auto wanted = vst3IdFor(id);
    for (auto* parameter : instance.getParameters())
    {
        const auto vst3Id = vst3IdOf(*parameter);
        // Both the hash of the typed text and the text itself are compared, so a typed numeric
        // VST3 ID matches directly. The first matching parameter wins.
        if (vst3Id == wanted || vst3Id == id)
            return parameter;
    }
    return nullptr;
}

juce::String HostedParameters::idOf(const juce::AudioProcessorParameter& parameter) const
{
    const auto candidate = camelCaseId(nameOf(parameter));
    const auto vst3Id = vst3IdOf(parameter);
    // The name-derived ID is offered only when it hashes back to this parameter's VST3 ID, so
    // find() can resolve it by hashing.
    return candidate.isNotEmpty() && vst3IdFor(candidate) == vst3Id ? candidate : vst3Id;
}

juce::StringArray HostedParameters::ids() const
{
    juce::StringArray result;
    for (auto* parameter : instance.getParameters())
        result.add(idOf(*parameter));
    return result;
}

bool HostedParameters::hasNumericTexts(const juce::AudioProcessorParameter& parameter)
{
    // Both ends must read as numbers. A parameter whose text carries a unit or a name at either
    // end is treated as a list of names.
    return parseNumber(parameter.getText(0.0f, 128)).has_value() &&
           parseNumber(parameter.getText(1.0f, 128)).has_value();
}

juce::StringArray HostedParameters::valueNames(const juce::AudioProcessorParameter& parameter)
{
    // VST3 tells a host how many steps a discrete parameter has, but a list kept in a continuous
    // parameter (a float with whole-number steps) shows up only in its texts: sample them.
    const int steps = parameter.getNumSteps();
    // Example: a discrete parameter with 3 steps is sampled at 0, 0.5 and 1. A continuous one, or
    // one whose step count is outside 2 to 1024, is sampled at 1025 evenly spaced values.
    const int samples = parameter.isDiscrete() && steps >= 2 && steps <= 1024 ? steps : 1025;

    juce::StringArray names;
    for (int i = 0; i < samples; ++i)
    {
        const auto text = parameter.getText(static_cast<float>(i) / static_cast<float>(samples - 1), 128);
        // A text is added only when it differs from the previous one, so a run of equal texts
        // becomes one name. A text that returns after a different one is listed again.
        if (names.isEmpty() || names[names.size() - 1] != text)
            names.add(text);
    }
    return names;
}

juce::String HostedParameters::describeRange(const juce::AudioProcessorParameter& parameter) const
{
    if (hasNumericTexts(parameter))
        return parameter.getText(0.0f, 128) + " to " + parameter.getText(1.0f, 128);

    return valueNames(parameter).joinIntoString(", ");
}

HostedParameters::Conversion HostedParameters::toNormalised(const juce::AudioProcessorParameter& parameter,
                                                            const juce::String& valueText) const
{
    // Blank input is rejected before either conversion. Both conversions then work on the trimmed
    // text.
    if (valueText.trim().isEmpty())
        return {std::nullopt, "no value given for '" + idOf(parameter) + "'"};

    return hasNumericTexts(parameter) ? numberToNormalised(parameter, valueText.trim())
                                      : nameToNormalised(parameter, valueText.trim());
}

HostedParameters::Resolved HostedParameters::resolve(const juce::String& id,
                                                     const juce::String& valueText) const
{
    auto* parameter = find(id);
    if (parameter == nullptr)
        return {nullptr, 0.0f,
                "unknown parameter ID '" + id + "' (known: " + ids().joinIntoString(", ") + ")"};

    const auto conversion = toNormalised(*parameter, valueText);
    if (!conversion.normalised)
        return {nullptr, 0.0f, conversion.error};

    return {parameter, *conversion.normalised, {}};
}

HostedParameters::Conversion
HostedParameters::numberToNormalised(const juce::AudioProcessorParameter& parameter,
                                     const juce::String& valueText) const
{
    const auto id = idOf(parameter);
    const auto value = parseNumber(valueText);
    if (!value)
        return {std::nullopt,
                "'" + valueText + "' is not a number; '" + id + "' takes " + describeRange(parameter)};

    const auto lowText = parameter.getText(0.0f, 128);
    const auto highText = parameter.getText(1.0f, 128);
    // These dereferences rely on hasNumericTexts having chosen this path, so both end texts parse.
    // Taking min and max covers a parameter whose text at 0 is higher than at 1.
    const double low = juce::jmin(*parseNumber(lowText), *parseNumber(highText));
    const double high = juce::jmax(*parseNumber(lowText), *parseNumber(highText));
    // Example: ends shown as "0.00" and "100.00" accept -0.005 to 100.005.
    const double slack = juce::jmax(halfLastDigit(lowText), halfLastDigit(highText));

    if (*value < low - slack || *value > high + slack)
        return {std::nullopt, "value " + valueText + " is out of range for '" + id + "' (" +
                                  describeRange(parameter) + ")"};

    // The plug-in converts the text itself. Example: asking for 33 passes if it then shows "33.0",
    // but fails if it shows "40.0", since 7 exceeds 0.05.
    const float normalised = parameter.getValueForText(valueText);
    const auto shown = parameter.getText(normalised, 128);
    const auto shownValue = parseNumber(shown);

    // Within the last shown digit: the plug-in rounds to its own step, as it would for a knob.
    if (!shownValue || std::abs(*shownValue - *value) > halfLastDigit(shown) + 1e-9 * std::abs(*value))
        return {std::nullopt,
                "'" + id + "' did not take " + valueText + " (the plug-in shows " + shown + ")"};

    return {normalised, {}};
}

HostedParameters::Conversion
HostedParameters::nameToNormalised(const juce::AudioProcessorParameter& parameter,
                                   const juce::String& valueText) const
{
    const auto names = valueNames(parameter);

    int index = -1;
    // Names match case-insensitively and the first match wins. A name match comes before any
    // position, so digit-only names are found by name.
    for (int i = 0; i < names.size() && index < 0; ++i)
        if (names[i].equalsIgnoreCase(valueText))
            index = i;

    if (index < 0 && valueText.containsOnly("0123456789"))
    {
        const int position = valueText.getIntValue();
        if (position < names.size())
            index = position;
    }

    if (index < 0)
        return {std::nullopt, "'" + valueText + "' is not a value of '" + idOf(parameter) + "' (" +
                                  names.joinIntoString(", ") + ", or their positions 0 to " +
                                  juce::String(names.size() - 1) + ")"};

    const float normalised = parameter.getValueForText(names[index]);
    // The round trip must give back the exact name. Otherwise the plug-in resolved the text to
    // some other value.
    if (parameter.getText(normalised, 128) != names[index])
        return {std::nullopt, "'" + idOf(parameter) + "' did not take '" + names[index] + "'"};

    return {normalised, {}};
}
