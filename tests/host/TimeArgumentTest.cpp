// Times and lengths as kelvra-host reads them: "1.5", "1.5s", "250ms", "72000smp".

#include "kit/TimeArgument.h"

#include <gtest/gtest.h>

namespace
{
TEST(TimeArgument, ConvertsEachUnitToSamples)
{
    struct Case
    {
        const char* text;
        double sampleRate;
        juce::int64 samples;
    };
    // A bare number counts seconds and surrounding spaces are allowed. Parts of a sample are
    // dropped: 0.5ms at 44100 Hz is 22.05 samples and gives 22.
    const Case cases[] = {
        {"1.5", 48000.0, 72000}, {"1.5s", 48000.0, 72000},     {"250ms", 48000.0, 12000},
        {"0.5ms", 44100.0, 22},  {"72000smp", 48000.0, 72000}, {"0", 48000.0, 0},
        {"2s", 44100.0, 88200},  {" 3 ", 1000.0, 3000},        {"1.00001", 48000.0, 48000},
    };
    for (const auto& c : cases)
    {
        const auto time = TimeArgument::parse(c.text);
        // ASSERT rather than EXPECT, since the next line dereferences the optional.
        ASSERT_TRUE(time.has_value()) << c.text;
        EXPECT_EQ(time->toSamples(c.sampleRate), c.samples) << c.text;
    }
}

TEST(TimeArgument, RefusesWhatIsNotATime)
{
    // Refused are negatives, a lone unit, a fractional sample count, exponents, a space before the
    // unit, unknown units, and inf or nan.
    for (const char* text :
         {"", "s", "ms", "-1", "-1s", "1.5smp", "1..5", "abc", "1e3", "1 s", "1min", "inf", "nan"})
        EXPECT_FALSE(TimeArgument::parse(text).has_value()) << '"' << text << '"';
}
} // namespace
