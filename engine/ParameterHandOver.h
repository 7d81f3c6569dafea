#pragma once

#include <atomic>
#include <cstring>

/** The seven parameter values that the processor hands to the engine. */
struct EngineParameters
{
    float lfoDepth = 0.0f;       // ms, "lfo"
    bool syncEnabled = false;    // "sync"
    float lfoWidth = 0.0f;       // degrees, "width"
    float lfoSpeed = 0.0f;       // Hz, "speed"
    int divisionIndex = 0;       // 0..18, "speedSynced"
    float feedbackAmount = 0.0f; // percent, "feedback"
    float colorAmount = 0.0f;    // percent, "color"

    /** Field by field, bit for bit (so that a NaN equals itself). */
    bool sameAs(const EngineParameters& other) const noexcept
    {
        return sameBits(lfoDepth, other.lfoDepth) && syncEnabled == other.syncEnabled &&
               sameBits(lfoWidth, other.lfoWidth) && sameBits(lfoSpeed, other.lfoSpeed) &&
               divisionIndex == other.divisionIndex && sameBits(feedbackAmount, other.feedbackAmount) &&
               sameBits(colorAmount, other.colorAmount);
    }

private:
    static bool sameBits(float a, float b) noexcept { return std::memcmp(&a, &b, sizeof(float)) == 0; }
};

/**
    Carries EngineParameters from whichever thread changes a parameter (automation, the editor, a
    state restore) to the thread that owns the engine.

    publish() may run on any number of threads at once; take() runs only on the engine's thread.
    Every field is its own lock-free atomic, so neither side ever waits. A take() that overlaps a
    publish() may see some new fields and some old ones; the pending flag is raised again after
    the publish has written everything, so the following take() delivers the complete latest set.
    The last value published for each field is therefore always the one that stays in force.
*/
class ParameterHandOver
{
public:
    void publish(const EngineParameters& p) noexcept
    {
        lfoDepth.store(p.lfoDepth, std::memory_order_relaxed);
        syncEnabled.store(p.syncEnabled, std::memory_order_relaxed);
        lfoWidth.store(p.lfoWidth, std::memory_order_relaxed);
        lfoSpeed.store(p.lfoSpeed, std::memory_order_relaxed);
        divisionIndex.store(p.divisionIndex, std::memory_order_relaxed);
        feedbackAmount.store(p.feedbackAmount, std::memory_order_relaxed);
        colorAmount.store(p.colorAmount, std::memory_order_relaxed);
        pending.store(true, std::memory_order_release);
    }

    /** If anything was published since the last take(), copies it into p and returns true. */
    bool take(EngineParameters& p) noexcept
    {
        if (!pending.exchange(false, std::memory_order_acquire))
            return false;

        p.lfoDepth = lfoDepth.load(std::memory_order_relaxed);
        p.syncEnabled = syncEnabled.load(std::memory_order_relaxed);
        p.lfoWidth = lfoWidth.load(std::memory_order_relaxed);
        p.lfoSpeed = lfoSpeed.load(std::memory_order_relaxed);
        p.divisionIndex = divisionIndex.load(std::memory_order_relaxed);
        p.feedbackAmount = feedbackAmount.load(std::memory_order_relaxed);
        p.colorAmount = colorAmount.load(std::memory_order_relaxed);
        return true;
    }

private:
    std::atomic<float> lfoDepth{0.0f};
    std::atomic<bool> syncEnabled{false};
    std::atomic<float> lfoWidth{0.0f};
    std::atomic<float> lfoSpeed{0.0f};
    std::atomic<int> divisionIndex{0};
    std::atomic<float> feedbackAmount{0.0f};
    std::atomic<float> colorAmount{0.0f};
    std::atomic<bool> pending{false};

    static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int>::is_always_lock_free &&
                  std::atomic<bool>::is_always_lock_free);
};
