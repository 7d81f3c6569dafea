#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

/**
    True when two floats count as the same value: apart by no more than float epsilon times the
    larger magnitude, or by no more than the smallest normal float; non-finite values compare
    exactly.

    This is the comparison that newer JUCE applies wherever it asks whether a value changed (a
    smoother's new target, a parameter tree's value). JUCE 7.0.5 compares with == there, so a
    value that differs only by the rounding of a float conversion counts as a change; the engine's
    smoothers and the processor's parameter tree apply this rule themselves.
*/
inline bool approximatelyEqualFloats(float a, float b) noexcept
{
    if (!(std::isfinite(a) && std::isfinite(b)))
        return a == b;

    const float diff = std::abs(a - b);
    return diff <= std::numeric_limits<float>::min() ||
           diff <= std::numeric_limits<float>::epsilon() * std::max(std::abs(a), std::abs(b));
}
