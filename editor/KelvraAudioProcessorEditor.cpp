#include "editor/KelvraAudioProcessorEditor.h"

#include "BinaryData.h"
#include "processor/KelvraAudioProcessor.h"
#include "processor/ParameterIds.h"

namespace
{
constexpr int editorWidth = 800;
constexpr int editorHeight = 400;

juce::Image loadImage(const char* data, int size)
{
    return juce::ImageCache::getFromMemory(data, size);
}
} // namespace

KelvraAudioProcessorEditor::KelvraAudioProcessorEditor(KelvraAudioProcessor& processor,
                                                       juce::AudioProcessorValueTreeState& state)
    : juce::AudioProcessorEditor(processor)
    , valueTreeState(state)
    , audioProcessor(processor)
{
    initializeControls();

    // The editor has no parent and no look-and-feel of its own yet, so these land on the shared
    // default look-and-feel: only the white thumb is drawn, the skin's discs show through.
    auto& lookAndFeel = getLookAndFeel();
    lookAndFeel.setColour(juce::Slider::thumbColourId, juce::Colours::white);
    lookAndFeel.setColour(juce::Slider::rotarySliderOutlineColourId, juce::Colours::transparentWhite);
    lookAndFeel.setColour(juce::Slider::rotarySliderFillColourId, juce::Colours::transparentWhite);

    // The layout is absolute and matches the skin pixel for pixel, so the window never resizes.
    setSize(editorWidth, editorHeight);
}

KelvraAudioProcessorEditor::~KelvraAudioProcessorEditor() = default;

void KelvraAudioProcessorEditor::paint(juce::Graphics& g)
{
    // Fetched on every paint: the image cache keeps the decoded skin, so the editor holds none.
    const auto skin = loadImage(BinaryData::Thrisk_Morvane_Analog_Flanger_Skin_png,
                                BinaryData::Thrisk_Morvane_Analog_Flanger_Skin_pngSize);
    g.drawImage(skin, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
}

void KelvraAudioProcessorEditor::resized()
{
    delaySlider.setBounds(66, 75, 170, 170);
    lfoSlider.setBounds(564, 75, 170, 170);
    widthSlider.setBounds(149, 287, 80, 80);
    speedSlider.setBounds(255, 287, 80, 80);
    speedSyncedSlider.setBounds(255, 287, 80, 80);
    feedbackSlider.setBounds(360, 287, 80, 80);
    colorSlider.setBounds(466, 287, 80, 80);
    mixSlider.setBounds(572, 287, 80, 80);
    outputLabel.setBounds(680, 345, 65, 20);
    syncButton.setBounds(348, 97, 40, 15);
}

juce::String KelvraAudioProcessorEditor::formatTwoDecimals(float value)
{
    // Anything that would round to zero shows as "0.00", never as "-0.00".
    const float hundredths = value * 100.0f;
    if (hundredths < 0.5f && hundredths > -0.5f)
        return "0.00";

    return juce::String(static_cast<double>(value), 2);
}

void KelvraAudioProcessorEditor::initializeControls()
{
    initializeSliders();
    initializeOutputLabel();
    initializeSyncButton();
    resized();
}

void KelvraAudioProcessorEditor::initializeSliders()
{
    struct SliderBinding
    {
        juce::Slider& slider;
        const juce::String& parameterId;
        const char* suffix;
        std::unique_ptr<SliderAttachment>& attachment;
    };

    namespace Id = ParameterIds;
    const SliderBinding bindings[] = {
        {delaySlider, Id::delay, " ms", delayAttachment},
        {lfoSlider, Id::lfo, " ms", lfoAttachment},
        {widthSlider, Id::width, " deg", widthAttachment},
        {speedSlider, Id::speed, " Hz", speedAttachment},
        {speedSyncedSlider, Id::speedSynced, nullptr, speedSyncedAttachment},
        {feedbackSlider, Id::feedback, " %", feedbackAttachment},
        {colorSlider, Id::color, " %", colorAttachment},
        {mixSlider, Id::mix, " %", mixAttachment},
    };

    for (const auto& binding : bindings)
    {
        auto& slider = binding.slider;
        slider.setSliderStyle(juce::Slider::RotaryVerticalDrag);
        slider.setTextBoxStyle(juce::Slider::TextBoxAbove, false, slider.getTextBoxWidth(),
                               slider.getTextBoxHeight());
        if (binding.suffix != nullptr)
            slider.setTextValueSuffix(binding.suffix);

        addAndMakeVisible(slider);
        binding.attachment = std::make_unique<SliderAttachment>(valueTreeState, binding.parameterId, slider);

        // "sync" is always 0 or 1, so exactly one of the two speed knobs stays visible.
        if (&slider == &speedSlider && syncValue() > 0.5f)
            slider.setVisible(false);
        if (&slider == &speedSyncedSlider && syncValue() < 0.5f)
            slider.setVisible(false);
    }
}

void KelvraAudioProcessorEditor::initializeOutputLabel()
{
    outputLabel.setEnabled(true);
    // A single click edits; losing the focus commits the typed text just as return does.
    outputLabel.setEditable(true, false, false);

    const float gain = audioProcessor.parameters.getRawParameterValue(ParameterIds::output)->load();
    outputLabel.setText(formatTwoDecimals(gain) + " dB", juce::dontSendNotification);
    outputLabel.onTextChange = [this] { outputLabelTextChanged(); };

    outputLabel.setJustificationType(juce::Justification::horizontallyCentred);
    outputLabel.setColour(juce::Label::textColourId, juce::Colours::white);
    outputLabel.setColour(juce::Label::outlineColourId, juce::Colours::white);
    addAndMakeVisible(outputLabel);
}

void KelvraAudioProcessorEditor::initializeSyncButton()
{
    const auto on = loadImage(BinaryData::Toggle_Button_On_png, BinaryData::Toggle_Button_On_pngSize);
    const auto off = loadImage(BinaryData::Toggle_Button_Off_png, BinaryData::Toggle_Button_Off_pngSize);

    // The "down" image doubles as the toggled-on image: ImageButton draws it while toggled on.
    const juce::Colour noOverlay{0x00000000};
    syncButton.setImages(true, true, true, off, 1.0f, noOverlay, off, 1.0f, noOverlay, on, 1.0f, noOverlay,
                         0.0f);
    syncButton.setState(juce::Button::buttonNormal);
    syncButton.setClickingTogglesState(true);
    syncButton.setMouseCursor(juce::MouseCursor::PointingHandCursor);
    addAndMakeVisible(syncButton);

    // The attachment sets the toggle from "sync" while it is made; the callback is set only
    // afterwards, as the speed knobs already follow "sync".
    syncAttachment = std::make_unique<ButtonAttachment>(valueTreeState, ParameterIds::sync, syncButton);
    syncButton.onStateChange = [this] { syncButtonStateChanged(); };
}

void KelvraAudioProcessorEditor::outputLabelTextChanged()
{
    // The tree reads the typed text as the number it begins with (0 for none); the parameter's
    // range then clamps it to +-24 dB and snaps it to 0.01 dB steps.
    auto& parameters = audioProcessor.parameters;

    // The tree writes parameter changes into its stored entries only on a timer, and a commit
    // leaves the typed text in the entry. Bring the entries up to date first: the same text typed
    // again after an automation move must set the gain, not equal the stale entry and do nothing.
    parameters.copyState();
    parameters.getParameterAsValue(ParameterIds::output) = outputLabel.getTextValue().getValue();

    // Show what the parameter holds, whatever was typed. No notification: no recursion.
    const float gain = parameters.getRawParameterValue(ParameterIds::output)->load();
    outputLabel.setText(formatTwoDecimals(gain) + " dB", juce::dontSendNotification);
}

void KelvraAudioProcessorEditor::syncButtonStateChanged()
{
    // Runs on every state message of the button (hover, press, toggle); only a changed "sync"
    // changes which knob is shown.
    if (syncValue() > 0.5f)
    {
        speedSlider.setVisible(false);
        speedSyncedSlider.setVisible(true);
    }
    else
    {
        speedSlider.setVisible(true);
        speedSyncedSlider.setVisible(false);
    }
}

float KelvraAudioProcessorEditor::syncValue() const
{
    // Read from the parameter itself, not from the tree's raw copy: when "sync" changes on the
    // message thread, the parameter calls its newest listener first, so the button attachment
    // toggles the button (and runs syncButtonStateChanged) before the tree's copy is updated.
    return valueTreeState.getParameter(ParameterIds::sync)->getValue();
}
