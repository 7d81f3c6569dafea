#include "kit/TimeArgument.h"

#include <cmath>
#include <cstring>

namespace
{
/** True when the whole text is a plain decimal number (no sign, exponent, blanks or junk). */
bool isPlainDecimal(const juce::String& text)
{
    return text.isNotEmpty() && text.containsOnly("0123456789.") &&
           text.indexOfChar('.') == text.lastIndexOfChar('.') && text != ".";
}
} // namespace

std::optional<TimeArgument> TimeArgument::parse(const juce::String& text)
{
    struct Suffix
    {
        const char* text;
        Unit unit;
    };
    // Longest suffixes first: "ms" and "smp" both end in letters that "s" would also match.
    static const Suffix suffixes[] = {
        {"smp", Unit::samples}, {"ms", Unit::milliseconds}, {"s", Unit::seconds}};

    auto number = text.trim();
    auto unit = Unit::seconds;
    for (const auto& suffix : suffixes)
    {
        if (number.endsWith(suffix.text))
        {
            number = number.dropLastCharacters(static_cast<int>(std::strlen(suffix.text)));
            unit = suffix.unit;
            break;
        }
    }

    if (!isPlainDecimal(number))
        return std::nullopt;

    const double amount = number.getDoubleValue();
    if (!std::isfinite(amount))
        return std::nullopt;

    if (unit == Unit::samples && number.containsChar('.'))
        return std::nullopt;

    return TimeArgument(amount, unit);
}

juce::int64 TimeArgument::toSamples(double sampleRate) const
{
    switch (unit)
    {
    case Unit::samples:
        return static_cast<juce::int64>(amount);
    case Unit::milliseconds:
        return static_cast<juce::int64>(std::llround(amount / 1000.0 * sampleRate));
    case Unit::seconds:
        break;
    }
    return static_cast<juce::int64>(std::llround(amount * sampleRate));
}
