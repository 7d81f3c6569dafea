#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

// One JUCE message-thread context for the whole test process: processors, parameter trees and
// editors expect it.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
