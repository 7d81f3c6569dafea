#include "processor/ParameterIds.h"

// Defined in one translation unit, in layout order with each ID before its name, so they are
// created in that order when the library loads and destroyed in reverse when it unloads.
namespace ParameterIds
{
const juce::String delay{"delay"};
const juce::String delayName{"Delay"};
const juce::String lfo{"lfo"};
const juce::String lfoName{"LFO"};
const juce::String sync{"sync"};
const juce::String syncName{"Sync"};
const juce::String width{"width"};
const juce::String widthName{"Width"};
const juce::String speed{"speed"};
const juce::String speedName{"Speed"};
const juce::String speedSynced{"speedSynced"};
const juce::String speedSyncedName{"Speed Synced"};
const juce::String feedback{"feedback"};
const juce::String feedbackName{"Feedback"};
const juce::String color{"color"};
const juce::String colorName{"Color"};
const juce::String mix{"mix"};
const juce::String mixName{"Mix"};
const juce::String output{"output"};
const juce::String outputName{"Output"};
} // namespace ParameterIds
