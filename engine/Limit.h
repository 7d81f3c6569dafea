#pragma once

/** Limits v to [lo, hi], testing the lower bound first; a NaN passes unchanged. The signal path
    relies on exactly this order and on NaN passing, so it is not std::clamp. */
inline float limit(float v, float lo, float hi) noexcept
{
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return v;
}
