/*
 * Generates repeatable test buffers: generate clears a buffer, fills channel 0 according to the
 * kind, and copies it to every other channel. The chord kind goes through fillChord, which sums
 * three PolyBLEP-corrected saws under a burst envelope; the name table maps command-line words to
 * kinds both ways.
 */
#include "kit/TestSignals.h"

#include <cmath>

namespace TestSignals
{
namespace
{
constexpr double twoPi = 6.283185307179586;

struct NamedKind
{
    const char* name;
    Kind kind;
};

// This order is the order kindNames returns; kindFromName matches names exactly, so case matters.
constexpr NamedKind namedKinds[] = {{"impulse", Kind::impulse},
                                    {"sine", Kind::sine},
                                    {"noise", Kind::noise},
                                    {"chord", Kind::chord},
                                    {"silence", Kind::silence}};

/** PolyBLEP correction that takes the aliasing step out of a naive saw at its wrap. */
double polyBlep(double phase, double increment)
{
    // After the wrap t runs 0 to 1 and the correction rises from -1 to 0; before the wrap t runs
    // -1 to 0 and (t+1)² rises from 0 to 1.
    if (phase < increment)
    {
        const double t = phase / increment;
        return t + t - t * t - 1.0;
    }
    if (phase > 1.0 - increment)
    {
        const double t = (phase - 1.0) / increment;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

void fillChord(float* out, const Settings& s)
{
    const double notesHz[] = {110.0, 130.8128, 164.8138}; // A2, C3, E3
    // At 48000 Hz a burst period is 24000 samples, the fade 480 samples and the sounding part
    // 19200.
    const int burst = static_cast<int>(0.5 * s.sampleRate);
    const int fade = juce::jmax(1, static_cast<int>(0.01 * s.sampleRate));
    double phases[] = {0.0, 0.3, 0.6};

    for (int i = 0; i < s.numSamples; ++i)
    {
        double sum = 0.0;
        for (int v = 0; v < 3; ++v)
        {
            const double increment = notesHz[v] / s.sampleRate;
            sum += 2.0 * phases[v] - 1.0 - polyBlep(phases[v], increment);
            phases[v] += increment;
            if (phases[v] >= 1.0)
                phases[v] -= 1.0;
        }

        // Bursts: sounding for the first 80 % of every half second, with short fades.
        const int inBurst = i % burst;
        const int sounding = burst * 4 / 5;
        double envelope = 0.0;
        if (inBurst < sounding)
            envelope = juce::jmin(1.0, juce::jmin(inBurst, sounding - inBurst) / static_cast<double>(fade));

        out[i] = static_cast<float>(sum / 3.0 * envelope * s.amplitude);
    }
}
} // namespace

std::optional<Kind> kindFromName(const juce::String& name)
{
    for (const auto& named : namedKinds)
        if (name == named.name)
            return named.kind;
    return std::nullopt;
}

juce::StringArray kindNames()
{
    juce::StringArray names;
    for (const auto& named : namedKinds)
        names.add(named.name);
    return names;
}

juce::AudioBuffer<float> generate(const Settings& s)
{
    juce::AudioBuffer<float> buffer(s.numChannels, s.numSamples);
    buffer.clear();
    // The early return keeps getWritePointer(0) and first[0] off a buffer with no channels or
    // samples.
    if (s.numChannels == 0 || s.numSamples == 0)
        return buffer;

    float* first = buffer.getWritePointer(0);
    switch (s.kind)
    {
    case Kind::impulse:
        first[0] = s.amplitude;
        break;
    case Kind::sine:
        for (int i = 0; i < s.numSamples; ++i)
            first[i] = static_cast<float>(s.amplitude * std::sin(twoPi * s.frequency * i / s.sampleRate));
        break;
    case Kind::noise:
    {
        juce::Random random(0x6b656c76); // fixed seed: renders repeat exactly
        for (int i = 0; i < s.numSamples; ++i)
            first[i] = s.amplitude * (2.0f * random.nextFloat() - 1.0f);
        break;
    }
    case Kind::chord:
        fillChord(first, s);
        break;
    case Kind::silence:
        break;
    }

    for (int ch = 1; ch < s.numChannels; ++ch)
        buffer.copyFrom(ch, 0, buffer, 0, 0, s.numSamples);

    return buffer;
}
} // namespace TestSignals
