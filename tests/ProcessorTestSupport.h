#pragma once

#include "processor/KelvraAudioProcessor.h"

#include <atomic>

/** A processor that counts the parameter changes it hears, and otherwise behaves as the real one. */
class CountingProcessor : public KelvraAudioProcessor
{
public:
    void parameterChanged(const juce::String& id, float value) override
    {
        ++changeCount;
        KelvraAudioProcessor::parameterChanged(id, value);
    }

    std::atomic<int> changeCount{0};
};

/** Sets a parameter in its own units, as a host or the editor would, and notifies listeners. */
inline void setPlainValue(KelvraAudioProcessor& processor, const juce::String& id, float plain)
{
    auto* parameter = processor.parameters.getParameter(id);
    jassert(parameter != nullptr);
    parameter->setValueNotifyingHost(parameter->convertTo0to1(plain));
}

inline float rawValue(KelvraAudioProcessor& processor, const juce::String& id)
{
    return processor.parameters.getRawParameterValue(id)->load();
}

inline juce::MemoryBlock saveState(KelvraAudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation(block);
    return block;
}

inline void restoreState(KelvraAudioProcessor& processor, const juce::MemoryBlock& block)
{
    processor.setStateInformation(block.getData(), static_cast<int>(block.getSize()));
}

/** Prepares as a host does: the rate and block size first, then prepareToPlay. */
inline void prepareAsHost(KelvraAudioProcessor& processor, double sampleRate, int blockSize)
{
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);
}
