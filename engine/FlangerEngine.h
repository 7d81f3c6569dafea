#pragma once

#include "engine/DelayBuffer.h"
#include "engine/ParameterHandOver.h"
#include "engine/SmootherTargets.h"
#include "engine/WavetableLfo.h"

#include <juce_dsp/juce_dsp.h>

/**
    The flanger's signal-processing core: one feedback delay line per channel (two channels), its
    delay time swept by one unipolar WavetableLfo per channel.

    Units: depth and delay times in ms (the swept delay is limited to 0.1 to 200 ms, plus the one
    sample the line always adds), width in degrees (left oscillator only), rates in Hz, feedback
    and colour in percent, tempo in beats per minute.

    Threads: prepare() and reset() run on the host's preparing thread, never during a block;
    update(), processChannel() and the processor's colour stage run on the audio thread. Other
    threads reach the engine only through publishParameters(), which update() (and prepare())
    take over; see ParameterHandOver. Nothing here locks, and only prepare() allocates.
*/
class FlangerEngine
{
public:
    static constexpr int numDivisions = 19;
    static constexpr int numChannels = 2;

    FlangerEngine();
    ~FlangerEngine();

    /** Sizes and silences the delay lines, sets up the oscillators and the per-channel gains, and
        ends in reset(). A sample rate that is not a positive finite number (or so large that the
        line's length does not fit an int) leaves the engine exactly as it was. */
    void prepare(const juce::dsp::ProcessSpec& spec);

    /** Puts the parameter smoothers at fixed values with a 0.2 ms ramp length and clears the
        delay lines; does nothing before a valid prepare(). */
    void reset();

    /** Once per block, before processChannel(): takes over published parameters, steps the
        parameter smoothers once and sets the block's depth, rates, width and gain targets. */
    void update();

    /** One channel's block, in place or not: output[i] is the delayed signal for input[i].
        channel is 0 or 1; anything else, a null pointer or an unprepared line changes nothing. */
    void processChannel(const float* input, float* output, int channel);

    /** The feedback factor (percent / 100); steps `feedbackAmount`. */
    float getFeedback();

    /** The LFO rate in Hz: tempo-synced, or the free rate (which then steps `lfoSpeed`). */
    float getLfoRate();

    /** Any thread: hands new parameter values to the engine for its next update(). */
    void publishParameters(const EngineParameters& p) noexcept { handOver.publish(p); }

    float divisionBeats[numDivisions];
    float sampleRateF = 44100.0f;
    float tempoBpm = 120.0f;
    LinearSmoother lfoDepth{100.0f};
    bool syncEnabled = false;
    LinearSmoother lfoWidth{0.0f};
    LinearSmoother lfoSpeed{0.2f};
    int divisionIndex = 18;
    LinearSmoother feedbackAmount{50.0f};
    LinearSmoother colorAmount{100.0f};
    DelayBuffer delayBuffers[numChannels];
    WavetableLfo lfos[numChannels];
    LinearSmoother dryGain[numChannels];
    LinearSmoother wetGain[numChannels];
    LinearSmoother feedbackGain[numChannels];
    double sampleRate = 44100.0;
    int numSamples = 512;
    int delayBufferLength = 0;
    float lfoDepthMs = 0.0f;

private:
    /** Applies what publishParameters() handed over since the last call, as the seven writes
        of the hand-over: smoother targets, the sync flag and the division index. */
    void takeOverParameters() noexcept;

    ParameterHandOver handOver;
};
