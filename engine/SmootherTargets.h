#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>

/** The engine's smoother type: linear ramps of floats. */
using LinearSmoother = juce::SmoothedValue<float, juce::ValueSmoothingTypes::Linear>;

/**
    True when two targets count as the same: within float epsilon times the larger magnitude, or
    apart by no more than the smallest normal float; non-finite values compare exactly.

    JUCE 7.0.5's SmoothedValue compares targets with ==, so a target that differs only by rounding
    (the parameter tree hands over values through its own float conversions) would restart a ramp
    that is in progress. This is the comparison that newer JUCE applies inside setTargetValue.
*/
inline bool targetsApproximatelyEqual(float a, float b) noexcept
{
    if (!(std::isfinite(a) && std::isfinite(b)))
        return a == b;

    const float diff = std::abs(a - b);
    return diff <= std::numeric_limits<float>::min() ||
           diff <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}

/** setTargetValue with the approximate comparison above: an equal target leaves a ramp running. */
inline void setSmootherTarget(LinearSmoother& smoother, float newTarget) noexcept
{
    if (targetsApproximatelyEqual(newTarget, smoother.getTargetValue()))
        return;

    smoother.setTargetValue(newTarget);
}
