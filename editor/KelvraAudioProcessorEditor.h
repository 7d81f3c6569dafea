#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

class KelvraAudioProcessor;

/**
    The plug-in's own window: a fixed 800 x 400 component that paints the skin at half size and
    carries eight rotary knobs, the output-gain field and the sync toggle over it. The knobs and
    the toggle are bound to their parameters by the framework's attachments; the output field
    writes typed text into "output" itself. The toggle also decides which of the two speed knobs
    (free rate or tempo division, sharing one place) is visible.

    Thread: message thread only (construction, painting, layout, every callback).
*/
class KelvraAudioProcessorEditor : public juce::AudioProcessorEditor
{
public:
    KelvraAudioProcessorEditor(KelvraAudioProcessor& processor, juce::AudioProcessorValueTreeState& state);
    ~KelvraAudioProcessorEditor() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    /** The output field's number: two decimals, and never "-0.00" for a gain that rounds to 0. */
    static juce::String formatTwoDecimals(float value);

private:
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    void initializeControls();
    void initializeSliders();
    void initializeOutputLabel();
    void initializeSyncButton();

    void outputLabelTextChanged();
    void syncButtonStateChanged();
    float syncValue() const;

    // Children, added in this order. Every attachment is declared after the control it binds,
    // so it is destroyed first and never touches a dead control.
    juce::Slider delaySlider;
    juce::Slider lfoSlider;
    juce::Slider widthSlider;
    juce::Slider speedSlider;
    juce::Slider speedSyncedSlider;
    juce::Slider feedbackSlider;
    juce::Slider colorSlider;
    juce::Slider mixSlider;
    juce::Label outputLabel{{}, {}};

    std::unique_ptr<SliderAttachment> delayAttachment;
    std::unique_ptr<SliderAttachment> lfoAttachment;
    std::unique_ptr<SliderAttachment> widthAttachment;
    std::unique_ptr<SliderAttachment> speedAttachment;
    std::unique_ptr<SliderAttachment> speedSyncedAttachment;
    std::unique_ptr<SliderAttachment> feedbackAttachment;
    std::unique_ptr<SliderAttachment> colorAttachment;
    std::unique_ptr<SliderAttachment> mixAttachment;

    juce::ImageButton syncButton{{}};
    std::unique_ptr<ButtonAttachment> syncAttachment;

    // Last, so that both are bound before initializeControls runs in the constructor's body.
    juce::AudioProcessorValueTreeState& valueTreeState;
    KelvraAudioProcessor& audioProcessor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvraAudioProcessorEditor)
};
