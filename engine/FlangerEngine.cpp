/*
 * Runs a two-channel feedback delay whose read point is swept by one wavetable oscillator per
 * channel. prepare() sizes each line to two seconds plus one block plus 64 samples, sets up the
 * oscillators and the per-channel gain smoothers, and ends in reset(), which puts the parameter
 * smoothers at fixed resting values and silences the lines. Once per block, update() must run
 * before processChannel(). It takes over any handed-over parameters, steps the depth, width and
 * feedback smoothers (and the free-rate one when not synced) once, and sets the increments, the
 * left offset and the gain targets. processChannel() then ramps those gains per sample while it
 * reads the line at the swept delay and writes the input plus scaled feedback back into it.
 */
#include "engine/FlangerEngine.h"

#include "engine/Limit.h"

#include <climits>
#include <cmath>

namespace
{
// Caps the per-sample feedback factor, so a feedback setting above 95 percent still recirculates
// at most 0.95 of the delayed sample.
constexpr float maxFeedback = 0.95f;
// Bounds of the swept delay; 200 ms at 48 kHz is 9,600 samples, far inside a two-second line.
constexpr float minDelayMs = 0.1f;
constexpr float maxDelayMs = 200.0f;
constexpr float storeLimit = 2.0f;
// At 48 kHz this gives the dry, wet and feedback gains a ramp of floor(0.05 × 48000) = 2,400
// samples.
constexpr double gainRampSeconds = 0.05;
// At 48 kHz a parameter ramp lasts floor(0.0002 × 48000) = 9 samples, and 8 at 44.1 kHz.
constexpr double parameterRampSeconds = 0.0002;
} // namespace

// Index 13 is one quarter note; index 18, the default, is four.
FlangerEngine::FlangerEngine()
    // Quarter notes per division: triplet, plain and dotted of 1/64 up to 1/2, then one bar.
    : divisionBeats{1.0f / 24.0f, 1.0f / 16.0f, 3.0f / 32.0f, 1.0f / 12.0f, 1.0f / 8.0f,
                    3.0f / 16.0f, 1.0f / 6.0f,  1.0f / 4.0f,  3.0f / 8.0f,  1.0f / 3.0f,
                    1.0f / 2.0f,  3.0f / 4.0f,  2.0f / 3.0f,  1.0f,         3.0f / 2.0f,
                    4.0f / 3.0f,  2.0f,         3.0f,         4.0f}
{
}

FlangerEngine::~FlangerEngine() = default;

void FlangerEngine::prepare(const juce::dsp::ProcessSpec& spec)
{
    // A rate that is not positive (or not a number) would make the increments infinite and the
    // lines useless; treat it as no preparation at all.
    const double lengthInSamples = 2.0 * spec.sampleRate + static_cast<double>(spec.maximumBlockSize) + 64.0;
    if (!(spec.sampleRate > 0.0) || !(lengthInSamples < static_cast<double>(INT_MAX)))
        return;

    // processChannel() runs exactly this many samples on every call.
    numSamples = static_cast<int>(spec.maximumBlockSize);
    sampleRate = spec.sampleRate;
    sampleRateF = static_cast<float>(spec.sampleRate);

    // At 48 kHz with 512-sample blocks: 96000 + 512 + 64 = 96,576 slots per channel.
    delayBufferLength = static_cast<int>(2.0 * sampleRate + numSamples + 64.0);

    for (auto& buffer : delayBuffers)
    {
        buffer.samples.resize(static_cast<std::size_t>(delayBufferLength));
        buffer.writeIndex = 0;
        std::fill(buffer.samples.begin(), buffer.samples.end(), 0.0f);
    }

    // Values handed over before preparation (a state restore, say) are what the readings below see.
    takeOverParameters();

    // When not synced this steps lfoSpeed once.
    const float rate = getLfoRate();

    const float width = lfoWidth.getNextValue();
    // Only the left oscillator gets the width as its phase offset; the right keeps its own.
    lfos[0].phaseOffset = width;

    const float specRate = static_cast<float>(spec.sampleRate);
    for (auto& lfo : lfos)
    {
        lfo.sampleRate = specRate;
        lfo.blockSize = static_cast<float>(spec.maximumBlockSize);
        // Converts Hz to table positions per sample.
        lfo.increment = rate / specRate * static_cast<float>(WavetableLfo::tableSize);
        lfo.waveform = 0;
        lfo.unipolar = true;
    }

    const float feedback = feedbackAmount.getNextValue() / 100.0f;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        dryGain[ch].reset(sampleRate, gainRampSeconds);
        dryGain[ch].setCurrentAndTargetValue(0.0f);
        wetGain[ch].reset(sampleRate, gainRampSeconds);
        wetGain[ch].setCurrentAndTargetValue(1.0f);
        feedbackGain[ch].reset(sampleRate, gainRampSeconds);
        feedbackGain[ch].setCurrentAndTargetValue(feedback);
    }

    reset();
}

void FlangerEngine::reset()
{
    // Same negated test as prepare(), so a NaN rate also returns here.
    if (!(sampleRateF > 0.0f))
        return;

    const std::pair<LinearSmoother*, float> restingValues[] = {{&lfoDepth, 4.0f},
                                                               {&lfoWidth, 0.0f},
                                                               {&lfoSpeed, 0.2f},
                                                               {&feedbackAmount, 50.0f},
                                                               {&colorAmount, 0.0f}};

    for (auto& [smoother, value] : restingValues)
    {
        setSmootherTarget(*smoother, value);
        // JUCE's reset() jumps the smoother to the target just set and fixes the ramp length for
        // later target changes.
        smoother->reset(static_cast<double>(sampleRateF), parameterRampSeconds);
    }

    for (auto& buffer : delayBuffers)
        std::fill(buffer.samples.begin(), buffer.samples.end(), 0.0f);
}

void FlangerEngine::update()
{
    takeOverParameters();

    const float feedback = getFeedback();
    const float depth = lfoDepth.getNextValue();
    const float rate = getLfoRate();
    const float width = lfoWidth.getNextValue();

    // Held for the whole block; processChannel() does not step the depth smoother.
    lfoDepthMs = depth;
    lfos[0].phaseOffset = width;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        setSmootherTarget(feedbackGain[ch], feedback);
        setSmootherTarget(wetGain[ch], 1.0f);
        setSmootherTarget(dryGain[ch], 0.0f);
        // Each oscillator's own rate from prepare() is used, not sampleRateF.
        lfos[ch].increment = rate / lfos[ch].sampleRate * static_cast<float>(WavetableLfo::tableSize);
        lfos[ch].waveform = 0;
    }
}

float FlangerEngine::getFeedback()
{
    return feedbackAmount.getNextValue() / 100.0f;
}

float FlangerEngine::getLfoRate()
{
    if (syncEnabled)
    {
        // At 120 bpm, index 18 (four quarter notes) gives 1 / (0.5 × 4) = 0.5 Hz, and index 7 (a
        // quarter of a quarter note) gives 8 Hz.
        if (tempoBpm > 0.0f)
            return 1.0f / ((60.0f / tempoBpm) * divisionBeats[divisionIndex]);

        // Synced without a positive tempo falls back to 0.2 Hz.
        return 0.2f;
    }

    return lfoSpeed.getNextValue();
}

void FlangerEngine::takeOverParameters() noexcept
{
    EngineParameters p;
    if (!handOver.take(p))
        return;

    setSmootherTarget(lfoDepth, p.lfoDepth);
    syncEnabled = p.syncEnabled;
    setSmootherTarget(lfoWidth, p.lfoWidth);
    setSmootherTarget(lfoSpeed, p.lfoSpeed);
    // An out-of-range index from another thread is pulled into the table, for example 25 to 18 and
    // −1 to 0.
    divisionIndex = juce::jlimit(0, numDivisions - 1, p.divisionIndex);
    setSmootherTarget(feedbackAmount, p.feedbackAmount);
    setSmootherTarget(colorAmount, p.colorAmount);
}

void FlangerEngine::processChannel(const float* input, float* output, int channel)
{
    // The unsigned cast turns a negative channel into a huge value, so one test rejects both
    // sides.
    if (static_cast<unsigned int>(channel) > 1u || input == nullptr || output == nullptr)
        return;

    auto& line = delayBuffers[channel];
    const std::size_t length = line.samples.size();
    // An unprepared line is empty and is rejected here.
    if (length < 2)
        return;

    // The loop keeps the oscillator phase and the three gain smoothers in locals, so that the
    // compiler need not reload them after every store through the sample pointers.
    float* const samples = line.samples.data();
    auto& lfo = lfos[channel];
    const float offsetSteps = lfo.offsetInSteps();
    const float increment = lfo.increment;
    float phase = lfo.phase;
    auto feedbackSmoother = feedbackGain[channel];
    auto wetSmoother = wetGain[channel];
    auto drySmoother = dryGain[channel];
    const float lastIndex = static_cast<float>(length - 1);
    const float depthMs = lfoDepthMs;
    const double rate = sampleRate;
    std::size_t w = line.writeIndex;

    for (int i = 0, n = numSamples; i < n; ++i)
    {
        const float fb = feedbackSmoother.getNextValue();
        const float wg = wetSmoother.getNextValue();
        const float dg = drySmoother.getNextValue();

        const float g = limit(fb, 0.0f, maxFeedback);

        const float v = lfo.valueAt(offsetSteps, phase);
        phase = WavetableLfo::wrapPosition(phase + increment);

        // A value of 0.5 at 4 ms depth gives 2 ms, which is ds = 96 samples at 48 kHz; a value of
        // 0 is raised to 0.1 ms, or 4.8 samples.
        const float ms = limit(v * depthMs, minDelayMs, maxDelayMs);
        const float ds = static_cast<float>(static_cast<double>(ms / 1000.0f) * rate);

        // Longer than the line (or not a number): read the oldest slot, without interpolation.
        std::size_t idx;
        float frac;
        if (ds < lastIndex)
        {
            // ds = 96.25 splits into idx 96 and frac 0.25; the read below mixes the slots written
            // 97 and 98 samples ago, 0.75 to 0.25.
            const int di = static_cast<int>(ds);
            frac = ds - static_cast<float>(di);
            idx = static_cast<std::size_t>(di);
        }
        else
        {
            idx = length - 2;
            frac = 0.0f;
        }

        // w < N and idx + 2 <= N, so one subtraction is the modulo.
        std::size_t p1 = w + idx + 1;
        if (p1 >= length)
            p1 -= length;

        float d;
        // A fraction of 0.001 or less reads one slot only.
        if (frac > 0.001f && idx + 1 < length)
        {
            const std::size_t p2 = (p1 + 1 == length) ? 0 : p1 + 1;
            d = (1.0f - frac) * samples[p1] + frac * samples[p2];
        }
        else
        {
            d = samples[p1];
        }

        // Read before output[i] is written, so input and output may be the same array.
        const float x = input[i];

        // A non-finite sample from the host must not circulate in the feedback loop forever.
        const float stored = limit(x + g * d, -storeLimit, storeLimit);
        // Infinities are already clamped to ±2 by limit; only a NaN reaches the isfinite test.
        samples[w] = std::isfinite(stored) ? stored : 0.0f;

        // Moving down one slot makes the slot just written one sample older at the next step, as
        // the line's reading rule requires.
        w = (w == 0) ? length - 1 : w - 1;

        // With the targets that prepare() and update() set (dry 0, wet 1), this is the delayed
        // signal alone.
        output[i] = dg * x + wg * d;
    }

    // The locals are stored back so that the next block continues the line, the phase and the
    // ramps.
    line.writeIndex = w;
    lfo.phase = phase;
    feedbackGain[channel] = feedbackSmoother;
    wetGain[channel] = wetSmoother;
    dryGain[channel] = drySmoother;
}
