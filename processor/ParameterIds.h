#pragma once

#include <juce_core/juce_core.h>

/** The ten parameters' IDs and display names. The IDs are the parameters' identity in saved
    state and toward the host (which derives its parameter numbers from them), so they never
    change; IDs are matched case-sensitively. */
namespace ParameterIds
{
extern const juce::String delay;
extern const juce::String delayName;
extern const juce::String lfo;
extern const juce::String lfoName;
extern const juce::String sync;
extern const juce::String syncName;
extern const juce::String width;
extern const juce::String widthName;
extern const juce::String speed;
extern const juce::String speedName;
extern const juce::String speedSynced;
extern const juce::String speedSyncedName;
extern const juce::String feedback;
extern const juce::String feedbackName;
extern const juce::String color;
extern const juce::String colorName;
extern const juce::String mix;
extern const juce::String mixName;
extern const juce::String output;
extern const juce::String outputName;
} // namespace ParameterIds
