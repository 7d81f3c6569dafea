#pragma once

#include "engine/Limit.h"

#include <cmath>

/**
    The colour (saturation) stage applied to the flanged signal: the wet sample is clipped to
    [-1, 1], an arctangent-shaped term scaled by the colour amount (0 to 100 percent) is added to
    it, and the result is limited to [-2, 2]. At amount 0 the stage only clips; at 100 a full-scale
    sample of 1 becomes about 1.70673. Pure arithmetic, safe on the audio thread.
*/
class ColourStage
{
public:
    float process(float wetSample, float amountPercent) const noexcept
    {
        return processScaled(wetSample, amountPercent / 100.0f);
    }

    /** The same with the amount already divided by 100, for a run of samples at one amount. */
    float processScaled(float wetSample, float amountFraction) const noexcept
    {
        constexpr float pi = 3.1415927f;

        const float x = limit(wetSample, -1.0f, 1.0f);
        const float shape = std::atan(((x * x) * x) * cubic) + std::atan(x * inner) / pi;
        const float y = (amountFraction * shape) * outer + x;
        return limit(y, -2.0f, 2.0f);
    }

    /** processScaled over a run of samples in place. The same arithmetic, arranged so that the
        compiler can vectorise everything around the two arctangents. */
    void processScaled(float* samples, int numSamples, float amountFraction) const noexcept
    {
        constexpr int chunk = 64;
        constexpr float pi = 3.1415927f;
        float x[chunk], cubicArc[chunk], linearArc[chunk];

        for (int start = 0; start < numSamples; start += chunk)
        {
            float* const s = samples + start;
            const int n = numSamples - start < chunk ? numSamples - start : chunk;

            for (int i = 0; i < n; ++i)
                x[i] = limit(s[i], -1.0f, 1.0f);
            for (int i = 0; i < n; ++i)
                cubicArc[i] = std::atan(((x[i] * x[i]) * x[i]) * cubic);
            for (int i = 0; i < n; ++i)
                linearArc[i] = std::atan(x[i] * inner);
            for (int i = 0; i < n; ++i)
            {
                const float shape = cubicArc[i] + linearArc[i] / pi;
                s[i] = limit((amountFraction * shape) * outer + x[i], -2.0f, 2.0f);
            }
        }
    }

private:
    // Computed with the single-precision power function, as the stage has always done.
    const float inner = std::pow(10.0f, 0.15f); // linear term, 1.41253757
    const float cubic = std::pow(10.0f, 0.3f);  // cubic term, 1.99526238
    const float outer = std::pow(10.0f, -0.3f); // overall scale, 0.501187205
};
