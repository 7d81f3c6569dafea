/*
 * Renders a whole input buffer through the plug-in offline. It works in blocks of at most
 * blockSize samples, cut shorter where the automation reports a change. processBlock() moves the
 * play head to each block's start and passes empty MIDI.
 */
#include "kit/OfflineRenderer.h"

OfflineRenderer::OfflineRenderer(juce::AudioProcessor& pluginIn, int blockSizeIn,
                                 FixedTempoPlayHead* playHeadIn)
    : plugin(pluginIn)
    , blockSize(blockSizeIn)
    , playHead(playHeadIn)
{
    // A null play head is passed on as it is.
    plugin.setPlayHead(playHead);
}

void OfflineRenderer::processBlock(juce::AudioBuffer<float>& block, juce::int64 position)
{
    if (playHead != nullptr)
        playHead->setPosition(position);

    midi.clear();
    plugin.processBlock(block, midi);
}

juce::AudioBuffer<float> OfflineRenderer::render(const juce::AudioBuffer<float>& input,
                                                 const ParameterAutomation& automation,
                                                 const ProgressCallback& progress)
{
    const int ins = plugin.getTotalNumInputChannels();
    const int outs = plugin.getTotalNumOutputChannels();
    const int length = input.getNumSamples();
    jassert(input.getNumChannels() == ins);

    juce::AudioBuffer<float> output(outs, length);
    // One buffer, as wide as the larger of the input and output channel counts, carries a block's
    // input in and its output back.
    juce::AudioBuffer<float> block(juce::jmax(ins, outs), blockSize);

    for (int start = 0; start < length;)
    {
        const auto blockEnd = juce::jmin<juce::int64>(start + blockSize, length);
        // A block may end before blockEnd, at the sample nextChangeAfter returns. Each block
        // starts where applyAt sets the values.
        const int end = static_cast<int>(automation.nextChangeAfter(start, blockEnd));
        const int n = end - start;

        automation.applyAt(start);

        // The block never grows past blockSize, and reallocation is avoided, so only its length
        // changes.
        block.setSize(block.getNumChannels(), n, false, false, true);
        // Clearing matters when there are more outputs than inputs: the extra channels enter
        // silent instead of holding the previous block's output.
        block.clear();
        for (int ch = 0; ch < ins; ++ch)
            block.copyFrom(ch, 0, input, ch, start, n);

        processBlock(block, start);

        for (int ch = 0; ch < outs; ++ch)
            output.copyFrom(ch, start, block, ch, 0, n);

        start = end;
        if (progress)
            progress(static_cast<double>(start) / static_cast<double>(length));
    }

    return output;
}

// Runs one block of silence at position 0 through the plug-in, outside render().
void OfflineRenderer::processSilentBlock()
{
    juce::AudioBuffer<float> block(
        juce::jmax(plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels()), blockSize);
    block.clear();
    processBlock(block, 0);
}
