// Cost of the whole effect per stereo sample frame at 48 kHz: processBlock as a host calls it,
// with the default parameters and with the oscillator synced to the tempo. Real time at 48 kHz
// allows 20,833 ns per frame.

#include "processor/KelvraAudioProcessor.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace
{
void processBlockBenchmark(benchmark::State& state, bool synced)
{
    const juce::ScopedJuceInitialiser_GUI juce;
    const int blockSize = static_cast<int>(state.range(0));
    constexpr double sampleRate = 48000.0;

    KelvraAudioProcessor processor;
    if (synced)
    {
        auto* sync = processor.parameters.getParameter("sync");
        sync->setValueNotifyingHost(1.0f);
    }
    processor.setRateAndBufferSizeDetails(sampleRate, blockSize);
    processor.prepareToPlay(sampleRate, blockSize);

    // A second of input, fed block after block; copying a block in costs next to nothing, where
    // pausing the timer for every block would cost more than the block itself.
    const int inputLength = static_cast<int>(sampleRate) / blockSize * blockSize;
    juce::AudioBuffer<float> input(2, inputLength);
    for (int i = 0; i < inputLength; ++i)
    {
        const float t = static_cast<float>(i) / static_cast<float>(sampleRate);
        input.setSample(0, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 220.0f * t));
        input.setSample(1, i, 0.5f * std::sin(2.0f * juce::MathConstants<float>::pi * 331.0f * t));
    }

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    int position = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom(ch, 0, input, ch, position, blockSize);
        position = (position + blockSize) % inputLength;

        processor.processBlock(buffer, midi);
        benchmark::DoNotOptimize(buffer.getReadPointer(0));
    }

    const auto frames = static_cast<double>(state.iterations()) * blockSize;
    // Frames per second, inverted: seconds per stereo frame, printed with an SI prefix ("18n").
    state.counters["time_per_frame"] =
        benchmark::Counter(frames, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
} // namespace

BENCHMARK_CAPTURE(processBlockBenchmark, defaults, false)->Arg(32)->Arg(64)->Arg(256)->Arg(1024);
BENCHMARK_CAPTURE(processBlockBenchmark, synced, true)->Arg(32)->Arg(64)->Arg(256)->Arg(1024);

BENCHMARK_MAIN();
