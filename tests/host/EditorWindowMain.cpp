#include "VirtualDisplay.h"
#include "kit/EditorScreenshot.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <iostream>

// The editor-window tests open plug-in editors in this process, so it brings its own X display:
// a private Xvfb, set up before JUCE (or the plug-in) opens the display. Listing the tests, as
// CTest's test discovery does, needs none.
int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests))
        return RUN_ALL_TESTS();

    const VirtualDisplay display;
    auto error = display.getError();
    if (error.isEmpty())
        error = EditorScreenshot::prepareDisplay();
    if (error.isNotEmpty())
    {
        std::cerr << "error: " << error << std::endl;
        return 1;
    }

    const juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
