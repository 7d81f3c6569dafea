/*
 * Checks a wavetable low-frequency oscillator by setting its public fields and reading the
 * results. Construction fills sine, triangle and band-limited saw and square tables, and the last
 * two are scaled by their own peaks. getValue interpolates the table picked by waveform at phase
 * plus phaseOffset degrees, wrapping, and maps the result to 0..1 when unipolar; setFrequency and
 * advance move the phase. Waveform 0 is sine, 1 saw, 2 triangle and 3 square, and any other number
 * reads the sine.
 */
#include "engine/WavetableLfo.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace
{
std::unique_ptr<WavetableLfo> makeLfo()
{
    return std::make_unique<WavetableLfo>();
}

// Only a strictly larger entry replaces the best, so a tie keeps the first index; the square check
// below accepts either tied peak for that reason.
int indexOfLargest(const float* table)
{
    int best = 0;
    for (int i = 1; i < WavetableLfo::tableSize; ++i)
        if (table[i] > table[best])
            best = i;
    return best;
}
} // namespace

TEST(WavetableLfo, FreshOscillatorReadsMidScaleOfTheSine)
{
    const auto lfo = makeLfo();
    EXPECT_EQ(lfo->phase, 0.0f);
    EXPECT_EQ(lfo->waveform, 0);
    EXPECT_TRUE(lfo->unipolar);
    EXPECT_EQ(lfo->sampleRate, 44100.0f);
    EXPECT_EQ(lfo->blockSize, 512.0f);
    // The default sine reads entry 0, which is 0, and the unipolar mapping (x + 1) / 2 turns it
    // into 0.5.
    EXPECT_EQ(lfo->getValue(), 0.5f);
}

TEST(WavetableLfo, FixedTableEntries)
{
    const auto lfo = makeLfo();

    const struct
    {
        int index;
        // The triangle climbs 1/256 per entry, so entry 128 is 0.5, and entry 1023 sits one step
        // below zero: -1/256 = -0.00390625.
        float expected;
    } triangle[] = {{0, 0.0f}, {128, 0.5f}, {256, 1.0f}, {512, 0.0f}, {768, -1.0f}, {1023, -0.00390625f}};
    for (const auto& c : triangle)
        EXPECT_EQ(lfo->triangleTable[c.index], c.expected) << "triangle entry " << c.index;

    EXPECT_EQ(lfo->sineTable[0], 0.0f);
    EXPECT_EQ(lfo->sineTable[256], 1.0f);
    EXPECT_EQ(lfo->sineTable[768], -1.0f);
    EXPECT_EQ(lfo->sawTable[0], 0.0f);
    EXPECT_EQ(lfo->squareTable[0], 0.0f);
}

TEST(WavetableLfo, SawAndSquareAreNormalisedToTheirRawMaxima)
{
    const auto lfo = makeLfo();

    // Dividing by the raw maximum makes the saw's peak at 495 read exactly 1 and its mirror at
    // 1024 - 495 = 529 read -1.
    EXPECT_NEAR(lfo->sawMax, 1.800f, 0.001f);
    EXPECT_NEAR(lfo->squareMax, 0.926f, 0.001f);

    EXPECT_EQ(indexOfLargest(lfo->sawTable), 495);
    EXPECT_EQ(lfo->sawTable[495], 1.0f);

    // The raw square peaks with equal values at 17 and 495; whichever holds the maximum reads 1.
    const int squarePeak = indexOfLargest(lfo->squareTable);
    EXPECT_TRUE(squarePeak == 17 || squarePeak == 495) << squarePeak;
    EXPECT_EQ(lfo->squareTable[squarePeak], 1.0f);
    EXPECT_NEAR(lfo->squareTable[17], 1.0f, 1e-5f);
    EXPECT_NEAR(lfo->squareTable[495], 1.0f, 1e-5f);

    EXPECT_NEAR(lfo->sawTable[529], -1.0f, 1e-5f);
    EXPECT_NEAR(lfo->squareTable[529], -1.0f, 1e-5f);
    EXPECT_NEAR(lfo->squareTable[256], 0.866f, 0.001f);
}

TEST(WavetableLfo, BandLimitedTablesFollowTheirFourierSeries)
{
    // An independent double-precision evaluation catches a wrong sign, harmonic or normalisation;
    // the float accumulation may differ from it only in the last bits.
    const auto lfo = makeLfo();
    // Saw: harmonics 1 to 30 with alternating sign; square: odd harmonics 1 to 29; each is divided
    // by its own peak over the same 1024 points.
    const double twoPi = 6.283185307179586;

    double sawPeak = -1.0, squarePeak = -1.0;
    double saw[1024], square[1024];
    for (int i = 0; i < 1024; ++i)
    {
        const double x = twoPi * i / 1024.0;
        saw[i] = 0.0;
        for (int j = 1; j <= 30; ++j)
            saw[i] += ((j % 2) ? 1.0 : -1.0) * std::sin(j * x) / j;
        square[i] = 0.0;
        for (int k = 1; k <= 29; k += 2)
            square[i] += std::sin(k * x) / k;
        sawPeak = std::max(sawPeak, saw[i]);
        squarePeak = std::max(squarePeak, square[i]);
    }

    for (int i = 0; i < 1024; i += 7)
    {
        EXPECT_NEAR(lfo->sawTable[i], saw[i] / sawPeak, 2e-6) << i;
        EXPECT_NEAR(lfo->squareTable[i], square[i] / squarePeak, 2e-6) << i;
        EXPECT_NEAR(lfo->sineTable[i], std::sin(twoPi * i / 1024.0), 1e-7) << i;
    }
}

// The offset becomes degrees / 360 × 1024 entries and is added before wrapping; a fractional
// position blends an entry with the next one, and the entry after 1023 is entry 0.
TEST(WavetableLfo, ReadsAtPhasePlusOffset)
{
    const auto lfo = makeLfo();

    const struct
    {
        int waveform;
        bool unipolar;
        float phase;
        float offsetDegrees;
        float expected;
    } cases[] = {
        {0, false, 256.0f, 0.0f, 1.0f},
        {0, false, 768.0f, 0.0f, -1.0f},
        {0, true, 256.0f, 0.0f, 1.0f},
        {0, true, 768.0f, 0.0f, 0.0f},
        {0, false, 0.0f, 90.0f, 1.0f},                   // 90 degrees is entry 256
        {0, false, 700.0f, 180.0f, lfo->sineTable[188]}, // 512 + 700 wraps to 188
        {2, false, 0.0f, 360.0f, 0.0f},                  // exactly 1024 reads entry 0
        {3, false, 0.0f, 360.0f, lfo->squareTable[0]},
        {2, false, 1023.5f, 0.0f, -0.001953125f}, // halfway from entry 1023 to entry 0
        {2, false, 64.25f, 0.0f, 0.2509765625f},  // 0.75 * 0.25 + 0.25 * 0.25390625
        {1, false, 495.0f, 0.0f, 1.0f},
    };

    // The oscillator is shared by all cases, so each case sets every field it depends on.
    for (const auto& c : cases)
    {
        lfo->waveform = c.waveform;
        lfo->unipolar = c.unipolar;
        lfo->phase = c.phase;
        lfo->phaseOffset = c.offsetDegrees;
        EXPECT_FLOAT_EQ(lfo->getValue(), c.expected)
            << "waveform " << c.waveform << " phase " << c.phase << " offset " << c.offsetDegrees;
    }
}

TEST(WavetableLfo, UnknownWaveformsReadTheSine)
{
    const auto sine = makeLfo();
    const auto other = makeLfo();
    sine->unipolar = other->unipolar = false;

    for (int waveform : {7, -1, 4, 1000})
    {
        other->waveform = waveform;
        for (float phase : {0.0f, 100.3f, 511.9f, 900.0f})
        {
            sine->phase = other->phase = phase;
            EXPECT_EQ(other->getValue(), sine->getValue()) << waveform << " at " << phase;
        }
    }
}

// The range check acts on the mapped value: an entry one float step above 1 maps halfway to the
// next float and rounds to 1, two steps above maps past 1 and reads 0, and anything below -1 reads
// 0.
TEST(WavetableLfo, UnipolarValuesOutsideTheUnitRangeGiveZero)
{
    const auto lfo = makeLfo();
    lfo->unipolar = true;

    const struct
    {
        float entry;
        float expected;
    } cases[] = {{-1.0f, 0.0f},
                 {1.0f, 1.0f},
                 {-1.0000001f, 0.0f},
                 {1.0000002f, 0.0f},
                 {1.0000001f, 1.0f} /* rounds back to 1 */,
                 {0.0f, 0.5f}};

    for (const auto& c : cases)
    {
        lfo->sineTable[0] = c.entry;
        lfo->phase = 0.0f;
        EXPECT_EQ(lfo->getValue(), c.expected) << c.entry;
    }
}

// 1 Hz at 44100 Hz is 1024 / 44100, about 0.0232 entries per sample. prepare leaves the increment
// as it was, so setFrequency must follow it for a new rate to apply.
TEST(WavetableLfo, FrequencyIncrementUsesTheRateAtTheTimeOfTheCall)
{
    const auto lfo = makeLfo();
    lfo->setFrequency(1.0f);
    EXPECT_EQ(lfo->increment, 1.0f / 44100.0f * 1024.0f);

    lfo->prepare({48000.0, 256, 2});
    EXPECT_EQ(lfo->sampleRate, 48000.0f);
    EXPECT_EQ(lfo->blockSize, 256.0f);
    EXPECT_EQ(lfo->increment, 1.0f / 44100.0f * 1024.0f) << "prepare leaves the increment alone";

    lfo->setFrequency(1.0f);
    EXPECT_EQ(lfo->increment, 1.0f / 48000.0f * 1024.0f);
}

// Phase moves by increment × samples and wraps into 0..1024: 110 × 10 = 1100 gives 76, 5000 less
// four cycles of 1024 gives 904, and -3 gives 1021.
TEST(WavetableLfo, AdvanceWrapsThePhase)
{
    const auto lfo = makeLfo();

    const struct
    {
        float start;
        float increment;
        int samples;
        float expected;
    } cases[] = {
        {0.0f, 110.0f, 10, 76.0f},  {0.0f, 256.0f, 4, 0.0f},
        {1000.0f, 1.0f, 24, 0.0f},  {0.0f, 1.0f, -3, 1021.0f}, // negative counts wrap fully
        {0.0f, 1.0f, 5000, 904.0f},                            // more than one cycle at once
        {10.0f, 0.5f, 0, 10.0f},
    };

    for (const auto& c : cases)
    {
        lfo->phase = c.start;
        lfo->increment = c.increment;
        lfo->advance(c.samples);
        EXPECT_FLOAT_EQ(lfo->phase, c.expected) << c.start << " + " << c.samples << " x " << c.increment;
    }
}

// A second oscillator read at the stated landing position supplies each expected value. For 1023
// plus 359 degrees: 359 / 360 × 1024 ≈ 1021.1555, and 1023 + 1021.1555 - 1024 = 1020.1555.
// Non-finite or huge values land on entry 0.
TEST(WavetableLfo, OutOfRangeFieldsNeverReadOutsideTheTables)
{
    const auto lfo = makeLfo();
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();

    const struct
    {
        float phase;
        float offset;
        float expectedPosition; // the entry the read lands on
    } cases[] = {
        {-5.0f, 0.0f, 1019.0f},  {0.0f, 720.0f, 0.0f}, {1023.0f, 359.0f, 1020.1555f},
        {5000.0f, 0.0f, 904.0f}, {nan, 0.0f, 0.0f},    {inf, 0.0f, 0.0f},
        {0.0f, -inf, 0.0f},      {-1e-9f, 0.0f, 0.0f}, {1e30f, 0.0f, 0.0f},
    };

    lfo->waveform = 2;
    lfo->unipolar = false;
    const auto reference = makeLfo();
    reference->waveform = 2;
    reference->unipolar = false;

    for (const auto& c : cases)
    {
        lfo->phase = c.phase;
        lfo->phaseOffset = c.offset;
        reference->phase = c.expectedPosition;
        const float value = lfo->getValue();
        EXPECT_TRUE(std::isfinite(value)) << c.phase << " / " << c.offset;
        EXPECT_NEAR(value, reference->getValue(), 1e-3f) << c.phase << " / " << c.offset;
    }

    // Advancing a NaN phase resets it to 0 instead of carrying NaN into later reads.
    lfo->phase = nan;
    lfo->increment = 1.0f;
    lfo->advance(1);
    EXPECT_EQ(lfo->phase, 0.0f);
}
