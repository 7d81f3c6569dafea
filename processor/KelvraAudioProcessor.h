#pragma once

#include "engine/FlangerEngine.h"
#include "processor/ParameterTreeTolerance.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>

/**
    The plug-in's processor: ten parameters in a parameter tree, the flanger engine, a pre-delay,
    and the processing routine around the engine (mono-to-stereo copy, pre-delay, flanger, colour,
    mix, output gain). One instance per plug-in instance; the format layer owns it.

    Threads: processBlock runs on the audio thread and takes no lock; prepareToPlay on the host's
    thread, never during a block; parameterChanged on whichever thread changed a parameter, and it
    only publishes values that the engine takes over on the audio thread.
*/
class KelvraAudioProcessor : public juce::AudioProcessor, public juce::AudioProcessorValueTreeState::Listener
{
public:
    static constexpr int numTempoDivisions = FlangerEngine::numDivisions;

    KelvraAudioProcessor();
    ~KelvraAudioProcessor() override;

    const juce::String getName() const override;

    void prepareToPlay(double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override;
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram(int index) override;
    const juce::String getProgramName(int index) override;
    void changeProgramName(int index, const juce::String& newName) override;

    void getStateInformation(juce::MemoryBlock& destData) override;
    void setStateInformation(const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported(const BusesLayout& layouts) const override;

    void parameterChanged(const juce::String& parameterID, float newValue) override;

    /** Reads the seven values the engine uses from the tree and hands them over. Any thread. */
    void updateParameters();

    /** The texts of "speedSynced": the division name at the value's whole part, and the index of
        the name that equals a text exactly (18, "1 BAR", when none does). */
    juce::String speedSyncedToText(float value, int maximumStringLength) const;
    float speedSyncedFromText(const juce::String& text) const;

    juce::AudioProcessorValueTreeState parameters;
    FlangerEngine engine;
    const std::array<const char*, numTempoDivisions> tempoDivisionNames;
    juce::dsp::DelayLine<float, juce::dsp::DelayLineInterpolationTypes::Linear> preDelay;

private:
    /** The tree's own atomic raw values, looked up once: reading one is reading the tree. */
    struct RawValues
    {
        explicit RawValues(juce::AudioProcessorValueTreeState& tree);

        std::atomic<float>& delay;
        std::atomic<float>& lfo;
        std::atomic<float>& sync;
        std::atomic<float>& width;
        std::atomic<float>& speed;
        std::atomic<float>& speedSynced;
        std::atomic<float>& feedback;
        std::atomic<float>& color;
        std::atomic<float>& mix;
        std::atomic<float>& output;
    };

    juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    EngineParameters readEngineParameters() const;
    void keepUnnamedParameters(juce::ValueTree& newState) const;
    void processAudio(juce::AudioBuffer<float>& buffer);
    void applyColour(juce::AudioBuffer<float>& wet, int numChannelsToColour);

    RawValues raw;

    // Defaults held as the ranges compute them, and the float tolerance of a restore.
    ParameterTreeTolerance tolerance;

    // The block's dry and wet copies: sized in prepareToPlay, so a block no longer than announced
    // allocates nothing on the audio thread.
    juce::AudioBuffer<float> dry;
    juce::AudioBuffer<float> wet;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(KelvraAudioProcessor)
};
