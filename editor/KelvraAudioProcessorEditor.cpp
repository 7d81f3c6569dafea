#include "editor/KelvraAudioProcessorEditor.h"

#include "processor/KelvraAudioProcessor.h"

KelvraAudioProcessorEditor::KelvraAudioProcessorEditor(KelvraAudioProcessor& processor,
                                                       juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor(processor)
    , valueTreeState(state)
    , audioProcessor(processor)
{
    setSize(800, 400);
}

KelvraAudioProcessorEditor::~KelvraAudioProcessorEditor() = default;

void KelvraAudioProcessorEditor::paint(juce::Graphics& g)
{
    g.fillAll(juce::Colours::black);
}

void KelvraAudioProcessorEditor::resized() {}
