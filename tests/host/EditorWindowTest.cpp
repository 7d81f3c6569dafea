// The plug-in's editor as a host opens it: in real X11 windows on this process's virtual display,
// closed and opened again, and two instances with their editors open side by side. What the
// windows show is read back from the X server.

#include "HostTestSupport.h"
#include "kit/EditorScreenshot.h"
#include "kit/HostedParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <vector>

namespace
{
constexpr int editorWidth = 800;
constexpr int editorHeight = 400;

const auto purpleDisc = juce::Colour(0xff6a21c6);
const auto blueDisc = juce::Colour(0xff114add);
const auto white = juce::Colours::white;
const auto greenPill = juce::Colour(0xff00d54f);
const auto greyPill = juce::Colour(0xff808080);

// The sync toggle, just left of the SYNC caption.
const juce::Rectangle<int> toggleArea{348, 97, 40, 15};

/** A knob as the editor places it (the slider with its value box above) and the skin's disc
    beneath it. The two speed knobs share one place; "sync" decides which one is shown. */
struct Knob
{
    enum class Shown
    {
        always,
        whileSyncOff,
        whileSyncOn
    };

    const char* id;
    juce::Rectangle<int> bounds;
    juce::Colour disc;
    Shown shown = Shown::always;
};

const Knob knobs[] = {
    {"delay", {66, 75, 170, 170}, purpleDisc},
    {"lfo", {564, 75, 170, 170}, purpleDisc},
    {"width", {149, 287, 80, 80}, blueDisc},
    {"speed", {255, 287, 80, 80}, blueDisc, Knob::Shown::whileSyncOff},
    {"speedSynced", {255, 287, 80, 80}, blueDisc, Knob::Shown::whileSyncOn},
    {"feedback", {360, 287, 80, 80}, blueDisc},
    {"color", {466, 287, 80, 80}, blueDisc},
    {"mix", {572, 287, 80, 80}, blueDisc},
};

const Knob& knobNamed(const juce::String& id)
{
    for (const auto& knob : knobs)
        if (id == knob.id)
            return knob;
    throw std::invalid_argument("no knob " + id.toStdString());
}

bool isNear(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance &&
           std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance;
}

int countNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += isNear(image.getPixelAt(x, y), colour, tolerance) ? 1 : 0;
    return count;
}

/** The first pixel where the two images differ, as text; empty when they are the same. */
juce::String firstDifference(const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return "sizes " + a.getBounds().toString() + " and " + b.getBounds().toString();

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return "pixel (" + juce::String(x) + ", " + juce::String(y) +
                       "): " + a.getPixelAt(x, y).toDisplayString(false) + " and " +
                       b.getPixelAt(x, y).toDisplayString(false);
    return {};
}

/** A loaded instance of the bundle and, while it is open, its editor in a window of its own. */
class OpenFlanger
{
public:
    explicit OpenFlanger(juce::Point<int> windowPosition)
        : plugin(HostTest::loadFlanger())
        , position(windowPosition)
    {
    }

    ~OpenFlanger() { close(); }

    OpenFlanger(const OpenFlanger&) = delete;
    OpenFlanger& operator=(const OpenFlanger&) = delete;

    bool isLoaded() const { return plugin != nullptr; }

    juce::AudioProcessorEditor* open()
    {
        editor.reset(plugin->createEditorIfNeeded());
        if (editor != nullptr)
            EditorScreenshot::show(*editor, position);
        return editor.get();
    }

    void close()
    {
        if (editor != nullptr)
            EditorScreenshot::close(*plugin, std::move(editor));
    }

    /** The window's pixels as they are on the screen. */
    juce::Image grab()
    {
        if (editor == nullptr)
        {
            ADD_FAILURE() << "no editor open to grab";
            return {};
        }
        auto shot = EditorScreenshot::grab(*editor);
        EXPECT_TRUE(shot.image.isValid()) << shot.error;
        return shot.image;
    }

    /** The window's pixels after the host hid and showed it again, which makes the editor
        paint all of it anew: what another instance did to state that editors share (the
        default look-and-feel, the image cache) shows, and so does an editor that no longer
        paints at all (its old pixels are gone). */
    juce::Image grabRedrawn()
    {
        if (editor != nullptr)
        {
            editor->setVisible(false);
            editor->setVisible(true);
        }
        return grab();
    }

    /** Sets a parameter from the host's side, as a user's move in the host's own controls. */
    void set(const juce::String& id, const juce::String& valueText)
    {
        const auto resolved = HostedParameters(*plugin).resolve(id, valueText);
        ASSERT_NE(resolved.parameter, nullptr) << resolved.error;
        resolved.parameter->setValueNotifyingHost(resolved.normalised);
    }

    float normalised(const juce::String& id) const
    {
        auto* parameter = HostedParameters(*plugin).find(id);
        EXPECT_NE(parameter, nullptr) << id;
        return parameter != nullptr ? parameter->getValue() : 0.0f;
    }

    juce::AudioPluginInstance& instance() { return *plugin; }
    juce::AudioProcessorEditor* openEditor() const { return editor.get(); }

private:
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    juce::Point<int> position;
    std::unique_ptr<juce::AudioProcessorEditor> editor; // after the plug-in: deleted before it
};

/** A white thumb at the knob's value and no arc of any colour along its sweep: only the skin's
    disc shows there. The geometry is the framework's rotary drawing (LookAndFeel_V4): the knob
    area is the slider's bounds below its 20-pixel value box, less 10 on every side; thumb and
    arcs lie on a circle of radius r - w / 2, where r is half the area's smaller side and
    w = min(8, r / 2) the arc's width and the thumb's radius, swept clockwise from 1.2 pi to
    2.8 pi (0 at twelve o'clock). */
void expectWhiteThumbWithoutArc(const juce::Image& image, const Knob& knob, float normalised)
{
    SCOPED_TRACE(knob.id);
    const auto area = knob.bounds.withTrimmedTop(20).toFloat().reduced(10.0f);
    const float radius = std::min(area.getWidth(), area.getHeight()) / 2.0f;
    const float lineWidth = std::min(8.0f, radius / 2.0f);
    const float arcRadius = radius - lineWidth / 2.0f;
    const auto centre = area.getCentre();
    const auto pixelAt = [&](float angle)
    {
        const auto point =
            centre + juce::Point<float>(arcRadius * std::sin(angle), -arcRadius * std::cos(angle));
        return image.getPixelAt(juce::roundToInt(point.x), juce::roundToInt(point.y));
    };

    const float start = 1.2f * juce::MathConstants<float>::pi;
    const float end = 2.8f * juce::MathConstants<float>::pi;
    const float thumbAngle = start + normalised * (end - start);
    EXPECT_TRUE(isNear(pixelAt(thumbAngle), white, 24)) << pixelAt(thumbAngle).toDisplayString(false);

    // Beyond the thumb's edge (its radius and 2 pixels of smoothing, as a chord of the circle).
    const float clearance = 2.0f * std::asin(std::min(1.0f, (lineWidth + 2.0f) / (2.0f * arcRadius)));
    int notDisc = 0;
    juce::String firstSeen;
    for (float angle = start; angle <= end; angle += juce::degreesToRadians(1.0f))
    {
        if (std::abs(angle - thumbAngle) <= clearance)
            continue;
        if (const auto colour = pixelAt(angle); !isNear(colour, knob.disc, 24))
        {
            if (++notDisc == 1)
                firstSeen = colour.toDisplayString(false) + " at " +
                            juce::String(juce::radiansToDegrees(angle), 0) + " degrees";
        }
    }
    EXPECT_EQ(notDisc, 0) << "arc colour on the disc, first " << firstSeen;
}

/** What an editor must show for its instance's parameters: the skin at 800 x 400, a white thumb
    without arcs on every shown knob, and the sync toggle's pill in the colour of "sync". */
void expectShowsItsInstance(const juce::Image& image, OpenFlanger& flanger)
{
    ASSERT_TRUE(image.isValid());
    ASSERT_EQ(image.getWidth(), editorWidth);
    ASSERT_EQ(image.getHeight(), editorHeight);

    const bool sync = flanger.normalised("sync") > 0.5f;
    for (const auto& knob : knobs)
        if (knob.shown == Knob::Shown::always || (knob.shown == Knob::Shown::whileSyncOn) == sync)
            expectWhiteThumbWithoutArc(image, knob, flanger.normalised(knob.id));

    const auto pill = sync ? greenPill : greyPill;
    const auto otherPill = sync ? greyPill : greenPill;
    EXPECT_GT(countNear(image, toggleArea, pill, 40), 50);
    EXPECT_EQ(countNear(image, toggleArea, otherPill, 40), 0);
}

TEST(EditorWindow, EachOpeningGivesAFreshEditorOfTheSameSizeAndLook)
{
    OpenFlanger flanger({0, 0});
    ASSERT_TRUE(flanger.isLoaded());

    constexpr int openings = 2;
    std::vector<juce::Image> pictures;
    for (int opening = 1; opening <= openings; ++opening)
    {
        SCOPED_TRACE("opening " + std::to_string(opening));
        auto* editor = flanger.open();
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(flanger.instance().getActiveEditor(), editor);
        EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, editorWidth, editorHeight));

        pictures.push_back(flanger.grab());
        expectShowsItsInstance(pictures.back(), flanger);

        // The window as it was first opened: nothing of an earlier editor shows or is missing.
        EXPECT_EQ(firstDifference(pictures.back(), pictures.front()), "");

        if (opening < openings)
        {
            flanger.close();
            EXPECT_EQ(flanger.instance().getActiveEditor(), nullptr);
        }
    }

    // Not resizable: a host that makes the window larger gets the same 800 x 400 picture in its
    // corner (the rest is the host's own background); a resizable editor would fill the window.
    flanger.openEditor()->setSize(editorWidth + 200, editorHeight + 200);
    const auto enlarged = flanger.grab();
    ASSERT_TRUE(enlarged.isValid());
    EXPECT_EQ(enlarged.getWidth(), editorWidth + 200);
    EXPECT_EQ(firstDifference(enlarged.getClippedImage({editorWidth, editorHeight}), pictures.front()), "");
}

/** Two instances with their editors open at once, side by side on the virtual screen so that
    neither window hides the other. */
class TwoInstances : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(first.isLoaded() && second.isLoaded());
        ASSERT_NE(first.open(), nullptr);
        ASSERT_NE(second.open(), nullptr);

        firstBefore = first.grab();
        secondBefore = second.grab();
        {
            SCOPED_TRACE("first instance");
            expectShowsItsInstance(firstBefore, first);
        }
        {
            SCOPED_TRACE("second instance");
            expectShowsItsInstance(secondBefore, second);
        }
    }

    OpenFlanger first{{0, 0}};
    OpenFlanger second{{0, editorHeight + 50}};
    juce::Image firstBefore;
    juce::Image secondBefore;
};

/** A parameter set from the host on the second instance, and the area of its editor that has
    to change with it. */
struct SecondInstanceChange
{
    std::string name;
    const char* id;
    const char* value;
    juce::Rectangle<int> changes;
};

// The case's name in the test's listing (and CTest's), instead of its bytes.
void PrintTo(const SecondInstanceChange& change, std::ostream* os)
{
    *os << change.name;
}

class ParameterOfOneInstance : public TwoInstances, public ::testing::WithParamInterface<SecondInstanceChange>
{
};

TEST_P(ParameterOfOneInstance, ChangesOnlyThatInstancesEditor)
{
    const auto& change = GetParam();
    second.set(change.id, change.value);

    const auto secondAfter = second.grab();
    expectShowsItsInstance(secondAfter, second);
    EXPECT_NE(firstDifference(secondAfter.getClippedImage(change.changes),
                              secondBefore.getClippedImage(change.changes)),
              "");

    EXPECT_EQ(firstDifference(first.grabRedrawn(), firstBefore), "") << "the first editor changed too";
}

INSTANTIATE_TEST_SUITE_P(EditorWindow, ParameterOfOneInstance,
                         ::testing::Values(SecondInstanceChange{"Sync", "sync", "on", toggleArea},
                                           SecondInstanceChange{"Mix", "mix", "0", knobNamed("mix").bounds}),
                         HostTest::CaseName());

using ClosingOneOfTwo = TwoInstances;

TEST_F(ClosingOneOfTwo, LeavesTheOtherEditorAsItWasAndWorking)
{
    second.close();

    EXPECT_EQ(firstDifference(first.grabRedrawn(), firstBefore), "");

    first.set("mix", "0");
    expectShowsItsInstance(first.grabRedrawn(), first);
}
} // namespace
