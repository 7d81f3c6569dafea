#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class KelvraAudioProcessor;

/** The plug-in's window (placeholder until the skin and controls land). */
class KelvraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    KelvraAudioProcessorEditor(KelvraAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~KelvraAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::AudioProcessorValueTreeState& valueTreeState;
    KelvraAudioProcessor& audioProcessor;
};
