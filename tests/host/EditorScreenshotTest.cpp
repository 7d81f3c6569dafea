// The plug-in's own editor as a host shows it: kelvra-host opens it in a real X11 window (under
// a virtual display) and saves the window's pixels.

#include "HostTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <set>

namespace
{
class EditorScreenshot : public ::testing::Test
{
protected:
    juce::Image screenshot(const juce::StringArray& settings)
    {
        juce::StringArray arguments{"--screenshot", scratch.path("editor.png")};
        arguments.addArray(settings);
        const auto run = HostTest::runHostUnderXvfb(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.output;
        return juce::ImageFileFormat::loadFrom(scratch.file("editor.png"));
    }

    /** Pixels in the rectangle whose colour is within `tolerance` per channel of `colour`. */
    static int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour,
                         int tolerance)
    {
        int count = 0;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
            {
                const auto c = image.getPixelAt(x, y);
                if (std::abs(c.getRed() - colour.getRed()) <= tolerance &&
                    std::abs(c.getGreen() - colour.getGreen()) <= tolerance &&
                    std::abs(c.getBlue() - colour.getBlue()) <= tolerance)
                    ++count;
            }
        return count;
    }

    HostTest::ScratchFolder scratch;
};

TEST_F(EditorScreenshot, ShowsTheEditorsSkinAt800By400)
{
    const auto image = screenshot({});
    ASSERT_TRUE(image.isValid());
    EXPECT_EQ(image.getWidth(), 800);
    EXPECT_EQ(image.getHeight(), 400);

    // A window that never painted (or a hosted editor captured the wrong way) is one flat colour.
    std::set<juce::uint32> colours;
    for (int y = 0; y < image.getHeight(); y += 4)
        for (int x = 0; x < image.getWidth(); x += 4)
            colours.insert(image.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 100u);

    // The skin's discs around the centres of the delay knob and of the width knob.
    const auto purple = juce::Colour(0xff6a21c6);
    const auto blue = juce::Colour(0xff114add);
    EXPECT_GT(countNear(image, {146, 165, 11, 11}, purple, 12), 100);
    EXPECT_GT(countNear(image, {643, 165, 11, 11}, purple, 12), 100);
    EXPECT_GT(countNear(image, {183, 331, 11, 11}, blue, 12), 100);
}

TEST_F(EditorScreenshot, ShowsTheSyncSwitchAsTheHostSetIt)
{
    // The toggle (at 348, 97, 40 x 15, left of the SYNC caption) shows a grey pill while sync
    // is off and a green one while it is on.
    const juce::Rectangle<int> toggleArea{348, 97, 40, 15};
    const auto green = juce::Colour(0xff00d54f);

    const auto off = screenshot({"--set", "sync=off"});
    ASSERT_TRUE(off.isValid());
    EXPECT_EQ(countNear(off, toggleArea, green, 40), 0);

    const auto on = screenshot({"--set", "sync=on"});
    ASSERT_TRUE(on.isValid());
    EXPECT_GT(countNear(on, toggleArea, green, 40), 50);
}
} // namespace
