#pragma once

#include <juce_core/juce_core.h>

#include <optional>

/**
    A point in time or a length as the user writes it on the command line: a number with an
    optional unit, "s" (the default), "ms" or "smp" (samples): "1.5", "1.5s", "250ms", "72000smp".
    Converted to a whole number of samples at a given sample rate (rounded to the nearest sample).
    Plain value type; any thread.
*/
class TimeArgument
{
public:
    /** Empty when the text is not a non-negative finite number with one of the units. */
    static std::optional<TimeArgument> parse(const juce::String& text);

    juce::int64 toSamples(double sampleRate) const;

private:
    enum class Unit
    {
        seconds,
        milliseconds,
        samples
    };

    TimeArgument(double amountIn, Unit unitIn)
        : amount(amountIn)
        , unit(unitIn)
    {
    }

    double amount;
    Unit unit;
};
