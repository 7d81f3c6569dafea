#pragma once

#include <juce_dsp/juce_dsp.h>

/**
    A low-frequency oscillator that reads one of four single-cycle wavetables.

    The tables have 1024 entries each (one cycle) and live inside the object: the constructor fills
    them once, with every trigonometric evaluation done there, so reading a value is a table lookup
    with linear interpolation and nothing else.

    Units: `phase` is in table steps, [0, 1024) is one cycle; `phaseOffset` is in degrees
    (360 degrees = 1024 steps, the engine uses 0 to 180); `increment` is in steps per sample.

    Reading does not move the oscillator: the owner advances `phase`, either itself or via advance().
    The class has no synchronisation; one thread at a time (preparation, then the audio thread).
*/
class WavetableLfo
{
public:
    static constexpr int tableSize = 1024;

    WavetableLfo();
    ~WavetableLfo();

    /** Takes the sample rate and block size; leaves `phase` and `increment` alone. */
    void prepare(const juce::dsp::ProcessSpec& spec);

    /** increment = hz / sampleRate * 1024, in single precision. */
    void setFrequency(const float& hz);
    void setPhaseOffset(const float& degrees);
    void setWaveform(const int& index);
    void setUnipolar(const bool& on);

    /** Moves the phase by numSamples increments and wraps it into [0, 1024). */
    void advance(const int& numSamples);

    /** The present value: [-1, 1] bipolar, [0, 1] unipolar. Changes nothing. */
    float getValue() const { return valueAt(offsetInSteps(), phase); }

    /** The phase offset converted from degrees to table steps (1024 per 360 degrees). */
    float offsetInSteps() const noexcept { return phaseOffset / 360.0f * static_cast<float>(tableSize); }

    /** The value at a phase with an offset already in steps: what getValue() reads, for an owner
        that keeps the phase in a local variable while it runs through a block. */
    float valueAt(float offsetSteps, float atPhase) const noexcept
    {
        const float position = wrapPosition(offsetSteps + atPhase);

        const int i = static_cast<int>(position);
        const int next = (i + 1 > tableSize - 1) ? 0 : i + 1;
        const float t = position - static_cast<float>(i);

        const float* table = selectedTable();
        const float v = lerp(table[i], table[next], t);

        if (!unipolar)
            return v;

        // The product in single precision, the sum in double, the result rounded to float.
        const float u = static_cast<float>(static_cast<double>(v * 0.5f) + 0.5);
        if (u < 0.0f || u > 1.0f)
            return 0.0f;

        return u;
    }

    /** (1 - t) * a + t * b in single precision. */
    float lerp(const float& a, const float& b, const float& t) const { return (1.0f - t) * a + t * b; }

    float phase = 0.0f;
    float phaseOffset = 0.0f;
    int waveform = 0; // 0 sine, 1 saw, 2 triangle, 3 square; anything else reads the sine
    float increment = 0.0f;
    bool unipolar = true;
    float sampleRate = 44100.0f;
    float blockSize = 512.0f;

    float sineTable[tableSize];
    float sawTable[tableSize];
    float triangleTable[tableSize];
    float squareTable[tableSize];
    float squareMax = 0.0f;
    float sawMax = 0.0f;

    /** Brings a phase or table position into [0, 1024): one subtraction covers every value the
        engine produces; anything else (negative, far out of range, not finite) is wrapped fully,
        and a non-finite value becomes 0, so that a read never leaves the tables. */
    static float wrapPosition(float position) noexcept
    {
        if (position >= static_cast<float>(tableSize))
            position -= static_cast<float>(tableSize);

        if (position >= 0.0f && position < static_cast<float>(tableSize))
            return position;

        return wrapOutOfRange(position);
    }

private:
    static float wrapOutOfRange(float position) noexcept;

    const float* selectedTable() const noexcept
    {
        switch (waveform)
        {
        case 1:
            return sawTable;
        case 2:
            return triangleTable;
        case 3:
            return squareTable;
        default:
            return sineTable;
        }
    }
};
