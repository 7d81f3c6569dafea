#pragma once

#include "engine/FloatTolerance.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The engine's smoother type: linear ramps of floats. */
using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/** setTargetValue with the approximate comparison of newer JUCE (7.0.5 compares with ==): a target
    that differs only by rounding leaves a ramp in progress running. */
inline void setSmootherTarget(LinearSmoother& smoother, float newTarget) noexcept
{
    if (approximatelyEqualFloats(newTarget, smoother.getTargetValue()))
        return;

    smoother.setTargetValue(newTarget);
}
