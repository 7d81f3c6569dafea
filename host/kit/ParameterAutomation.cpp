/*
 * Holds automation events sorted by sample: nextChangeAfter tells a renderer where to end its next
 * block, and applyAt sets the parameters of events exactly at a sample.
 */
#include "kit/ParameterAutomation.h"

#include <algorithm>

void ParameterAutomation::add(const Event& event)
{
    // upper_bound lands after any events at the same sample, so ties keep the order they were
    // added.
    const auto later = std::upper_bound(timeline.begin(), timeline.end(), event.sample,
                                        [](juce::int64 sample, const Event& e) { return sample < e.sample; });
    timeline.insert(later, event);
}

juce::int64 ParameterAutomation::nextChangeAfter(juce::int64 sample, juce::int64 limit) const
{
    for (const auto& event : timeline)
        if (event.sample > sample)
            return std::min(event.sample, limit);

    return limit;
}

void ParameterAutomation::applyAt(juce::int64 sample) const
{
    for (const auto& event : timeline)
        if (event.sample == sample)
            event.parameter->setValueNotifyingHost(event.normalisedValue);
}
