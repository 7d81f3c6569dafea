#include "ProcessorTestSupport.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>

// Every heap allocation of this test process, operator new and JUCE's own HeapBlock alike, goes
// through malloc, calloc or realloc; these replacements count the calls a thread makes while it
// has counting switched on and hand them to the C library.
extern "C" void* __libc_malloc(std::size_t);
extern "C" void* __libc_calloc(std::size_t, std::size_t);
extern "C" void* __libc_realloc(void*, std::size_t);
extern "C" void __libc_free(void*);

namespace
{
thread_local bool countingAllocations = false;
std::atomic<int> allocationCount{0};

void countAllocation() noexcept
{
    if (countingAllocations)
        allocationCount.fetch_add(1, std::memory_order_relaxed);
}

/** Counts the allocations the current thread makes while it is alive. */
class AllocationCounter
{
public:
    AllocationCounter()
    {
        allocationCount = 0;
        countingAllocations = true;
    }
    ~AllocationCounter() { stop(); }

    /** Stops counting and returns the count, so that the test's own reporting is not counted. */
    int stop()
    {
        countingAllocations = false;
        return allocationCount.load();
    }
};
} // namespace

extern "C" void* malloc(std::size_t size)
{
    countAllocation();
    return __libc_malloc(size);
}

extern "C" void* calloc(std::size_t count, std::size_t size)
{
    countAllocation();
    return __libc_calloc(count, size);
}

extern "C" void* realloc(void* p, std::size_t size)
{
    countAllocation();
    return __libc_realloc(p, size);
}

extern "C" void free(void* p)
{
    __libc_free(p);
}

namespace Id = ParameterIds;

TEST(RealtimeSafety, ProcessingAllocatesNothingWithinTheAnnouncedBlockSize)
{
    KelvraAudioProcessor processor;
    setPlainValue(processor, Id::sync, 1.0f);
    setPlainValue(processor, Id::delay, 20.0f);
    prepareAsHost(processor, 48000.0, 512);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(2, 512);
    for (int i = 0; i < 512; ++i)
        buffer.setSample(0, i, std::sin(0.01f * static_cast<float>(i)));

    for (int blockSize : {512, 64, 1, 0, 333})
    {
        juce::AudioBuffer<float> block(buffer.getArrayOfWritePointers(), 2, blockSize);
        AllocationCounter counter;
        processor.processBlock(block, midi);
        EXPECT_EQ(counter.stop(), 0) << "block of " << blockSize;
    }

    // A block longer than announced may grow the dry and wet copies once, and only those.
    juce::AudioBuffer<float> longBlock(2, 2048);
    longBlock.clear();
    {
        AllocationCounter counter;
        processor.processBlock(longBlock, midi);
        const int count = counter.stop();
        EXPECT_GE(count, 1) << "the copies had to grow, and the counter saw it";
        EXPECT_LE(count, 2);
    }
    {
        AllocationCounter counter;
        processor.processBlock(longBlock, midi);
        EXPECT_EQ(counter.stop(), 0) << "grown once, the copies are reused";
    }
}

TEST(RealtimeSafety, HandOverAllocatesNothing)
{
    KelvraAudioProcessor processor;
    prepareAsHost(processor, 44100.0, 256);

    AllocationCounter counter;
    processor.updateParameters();
    processor.engine.update();
    EXPECT_EQ(counter.stop(), 0);
}
