/*
 * Builds an oscillator's four lookup tables once per object: sine, triangle, and band-limited saw
 * and square, the last two scaled so that their highest value is 1. It also holds the rate, block
 * size, increment, phase offset, waveform and polarity that the setters write. setFrequency()
 * divides by the stored sampleRate, so prepare() or a direct rate write must come first. advance()
 * and wrapOutOfRange() keep the phase within the table.
 */
#include "engine/WavetableLfo.h"

#include <cmath>

WavetableLfo::WavetableLfo()
{
    constexpr double twoPi = 6.283185307179586;
    constexpr float triangleStep = 0.00390625f; // 1 / 256

    for (int i = 0; i < tableSize; ++i)
    {
        const double x = twoPi * static_cast<double>(i) / static_cast<double>(tableSize);

        sineTable[i] = static_cast<float>(std::sin(x));

        // Entries 0, 256, 512 and 768 hold 0, 1, 0 and −1: a rise of 1/256 per entry, a fall over
        // 512 entries, then a rise back toward 0.
        if (i < 256)
            triangleTable[i] = static_cast<float>(i) * triangleStep;
        else if (i < 768)
            triangleTable[i] = 1.0f - static_cast<float>(i - 256) * triangleStep;
        else
            triangleTable[i] = static_cast<float>(i - 768) * triangleStep - 1.0f;

        // Band-limited saw: 30 harmonics with alternating sign; each term rounded to float and
        // summed in float, which is what fixes the table's exact values.
        float saw = 0.0f;
        for (int j = 1; j <= 30; ++j)
        {
            // Harmonic j gets weight 1/j, positive for odd j and negative for even j.
            const double sign = (j % 2 == 1) ? 1.0 : -1.0;
            saw += static_cast<float>(sign * (1.0 / j) * std::sin(static_cast<double>(j) * x));
        }
        sawTable[i] = saw;

        // Band-limited square: the 15 odd harmonics 1, 3, ..., 29.
        float square = 0.0f;
        // Odd harmonic k gets weight 1/k.
        for (int k = 1; k <= 29; k += 2)
            square += static_cast<float>(std::sin(static_cast<double>(k) * x) * (1.0 / k));
        squareTable[i] = square;

        // Running maxima over the values (not the magnitudes).
        if (i == 0 || square > squareMax)
            squareMax = square;
        if (i == 0 || saw > sawMax)
            sawMax = saw;
    }

    for (int i = 0; i < tableSize; ++i)
    {
        // Dividing by the running maximum makes each table's highest value exactly 1.
        squareTable[i] = squareTable[i] / squareMax;
        sawTable[i] = sawTable[i] / sawMax;
    }
}

WavetableLfo::~WavetableLfo() = default;

void WavetableLfo::prepare(const juce::dsp::ProcessSpec& spec)
{
    sampleRate = static_cast<float>(spec.sampleRate);
    blockSize = static_cast<float>(spec.maximumBlockSize);
}

void WavetableLfo::setFrequency(const float& hz)
{
    // The increment counts table entries per sample, so at 48 kHz a rate of 48000 / tableSize Hz
    // steps one entry per sample.
    increment = hz / sampleRate * static_cast<float>(tableSize);
}

void WavetableLfo::setPhaseOffset(const float& degrees)
{
    // Kept in degrees as given; nothing is converted here.
    phaseOffset = degrees;
}

void WavetableLfo::setWaveform(const int& index)
{
    waveform = index;
}

void WavetableLfo::setUnipolar(const bool& on)
{
    unipolar = on;
}

void WavetableLfo::advance(const int& numSamples)
{
    // Moves the phase across a whole block of numSamples at once, without reading the table.
    phase = wrapPosition(static_cast<float>(numSamples) * increment + phase);
}

float WavetableLfo::wrapOutOfRange(float position) noexcept
{
    // A NaN or infinite position restarts the phase at 0.
    if (!std::isfinite(position))
        return 0.0f;

    // fmod keeps the sign of its first argument, so −3 stays −3 here and then becomes tableSize −
    // 3.
    position = std::fmod(position, static_cast<float>(tableSize));
    if (position < 0.0f)
        position += static_cast<float>(tableSize);

    // A tiny negative value can round up to exactly 1024 when shifted back into range.
    if (position >= static_cast<float>(tableSize) || position < 0.0f)
        return 0.0f;

    return position;
}
