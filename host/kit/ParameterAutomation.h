#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <vector>

/**
    Parameter changes at given sample positions of a render, as a host's automation lane plays
    them: each event sets one parameter to a normalised value from its sample on. Events are
    kept in time order (events at the same sample in the order they were added).

    Threads: built before the render, then only read by the rendering thread.
*/
class ParameterAutomation
{
public:
    struct Event
    {
        juce::int64 sample = 0;
        juce::AudioProcessorParameter* parameter = nullptr;
        float normalisedValue = 0.0f;
    };

    void add(const Event& event);

    const std::vector<Event>& events() const noexcept { return timeline; }

    /** The sample of the first event after `sample`, or `limit` when there is none before it. */
    juce::int64 nextChangeAfter(juce::int64 sample, juce::int64 limit) const;

    /** Sets the parameters of the events at this sample, in the order they were added. */
    void applyAt(juce::int64 sample) const;

private:
    std::vector<Event> timeline;
};
