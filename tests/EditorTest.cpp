// The editor rendered and driven offscreen: no display is needed, JUCE paints components into
// images and the controls are driven through their own calls and synthetic mouse events.

#include "BinaryData.h"
#include "editor/KelvraAudioProcessorEditor.h"
#include "processor/KelvraAudioProcessor.h"
#include "processor/ParameterIds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace
{
namespace Id = ParameterIds;

// Child order: the eight knobs, the output field, the sync toggle.
enum Child
{
    // Each enumerator is the index that child() passes to getChildComponent; open() asserts there
    // are exactly numChildren children.
    delay,
    lfo,
    width,
    speed,
    // speedSynced has the same bounds as speed; expectSpeedKnobs checks that only one of the two
    // is visible at a time.
    speedSynced,
    feedback,
    color,
    mix,
    output,
    sync,
    numChildren
};

// The first eight children are the sliders, which every loop over slider(i) relies on.
constexpr int numSliders = 8;

// The same colours that ArtworkTest expects in the skin's discs and the toggle images' pills.
const juce::Colour purpleDisc{0xff6a21c6};
const juce::Colour blueDisc{0xff114add};
const juce::Colour offPill{0xff808080};
const juce::Colour onPill{0xff00d54f};

// The tolerance applies per channel, alpha included, so an opaque pixel is never near a
// transparent one.
bool near(juce::Colour actual, juce::Colour expected, int tolerance)
{
    return std::abs(actual.getRed() - expected.getRed()) <= tolerance &&
           std::abs(actual.getGreen() - expected.getGreen()) <= tolerance &&
           std::abs(actual.getBlue() - expected.getBlue()) <= tolerance &&
           std::abs(actual.getAlpha() - expected.getAlpha()) <= tolerance;
}

// Looser than ArtworkTest's threshold of 245: these pixels come from the rendered editor, not
// straight from the embedded images.
bool isWhite(juce::Colour c)
{
    return c.getRed() > 230 && c.getGreen() > 230 && c.getBlue() > 230;
}

/** Runs the message loop until the condition holds; gives up after a generous bound so that a
    broken build fails instead of hanging. */
bool pumpUntil(const std::function<bool()>& condition)
{
    // At most 500 rounds of up to 10 ms each, about five seconds; the condition is tested once
    // more at the end so the caller can ASSERT on the result.
    for (int i = 0; i < 500 && !condition(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    return condition();
}

juce::MouseEvent mouseEventAt(juce::Component& target, juce::Point<float> position, int clicks)
{
    const auto now = juce::Time::getCurrentTime();
    // The target is both event and originating component, and the mouse-down position and time
    // equal the event's, as for a click that did not move; clicks sets the click count, 2 for a
    // double click.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position, {},
                            juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &target, &target,
                            now, position, now, clicks, false);
}

/** Records what the host would see of one parameter: gestures and value changes, in order. */
class ParameterLog : private juce::AudioProcessorParameter::Listener
{
public:
    // Registers in the constructor and unregisters in the destructor, so a log declared in a test
    // body hears only what happens while it exists.
    explicit ParameterLog(juce::AudioProcessorParameter& p)
        : parameter(p)
    {
        parameter.addListener(this);
    }
    ~ParameterLog() override { parameter.removeListener(this); }

    // Entries are "begin", "end" or "value " followed by the normalised value, in the order the
    // callbacks arrive.
    std::vector<juce::String> events;

private:
    void parameterValueChanged(int, float value) override
    {
        events.push_back("value " + juce::String(value));
    }
    void parameterGestureChanged(int, bool starting) override
    {
        events.push_back(starting ? "begin" : "end");
    }

    juce::AudioProcessorParameter& parameter;
};

/** A processor with its editor opened the way a host opens it, closed the way a host closes it. */
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { open(); }
    void TearDown() override { close(); }

    // createEditorIfNeeded hands back the processor's editor, creating it when there is none, and
    // the unique_ptr then owns it; the child count guards every index that child() uses.
    void open()
    {
        editor.reset(processor.createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        ASSERT_EQ(editor->getNumChildComponents(), numChildren);
    }

    // editorBeingDeleted comes before the reset so that the processor no longer reports the editor
    // as active once it is destroyed.
    void close()
    {
        if (editor != nullptr)
            processor.editorBeingDeleted(editor.get());
        editor.reset();
    }

    // Gives an editor built afresh from the processor's current values, so tests can check what a
    // new editor reads at construction.
    void reopen()
    {
        close();
        open();
    }

    juce::RangedAudioParameter& parameter(const juce::String& id)
    {
        // Ids come from ParameterIds; the parameter is looked up in the tree on each call.
        return *processor.parameters.getParameter(id);
    }

    // Reads the plain value (decibels, milliseconds and so on) from the atomic the tree keeps for
    // the parameter, not the normalised one.
    float raw(const juce::String& id) { return processor.parameters.getRawParameterValue(id)->load(); }

    // Takes the host's route: the plain value is mapped to 0..1 and set with notification, as
    // automation would set it.
    void set(const juce::String& id, float value)
    {
        auto& p = parameter(id);
        p.setValueNotifyingHost(p.convertTo0to1(value));
    }

    juce::Component& child(int index) { return *editor->getChildComponent(index); }

    // The dynamic_cast confirms the child really is a slider before the reference is used.
    juce::Slider& slider(int index)
    {
        auto* s = dynamic_cast<juce::Slider*>(&child(index));
        EXPECT_NE(s, nullptr) << "child " << index << " is not a slider";
        return *s;
    }

    juce::Label& outputLabel()
    {
        auto* l = dynamic_cast<juce::Label*>(&child(output));
        EXPECT_NE(l, nullptr);
        return *l;
    }

    juce::ImageButton& syncButton()
    {
        auto* b = dynamic_cast<juce::ImageButton*>(&child(sync));
        EXPECT_NE(b, nullptr);
        return *b;
    }

    // Paints the editor and its children into an 800 x 400 image at scale 1, with no window or
    // display.
    juce::Image snapshot() { return editor->createComponentSnapshot(editor->getLocalBounds(), true, 1.0f); }

    // Exactly one of the two speed knobs is visible for a given sync state.
    void expectSpeedKnobs(bool synced)
    {
        EXPECT_EQ(slider(speed).isVisible(), !synced);
        EXPECT_EQ(slider(speedSynced).isVisible(), synced);
    }

    // Declared before editor, so the editor is destroyed first even when TearDown did not close
    // it.
    KelvraAudioProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};

juce::Image skin()
{
    return juce::ImageCache::getFromMemory(BinaryData::Thrisk_Morvane_Analog_Flanger_Skin_png,
                                           BinaryData::Thrisk_Morvane_Analog_Flanger_Skin_pngSize);
}

// --- Window ---------------------------------------------------------------------------------

TEST_F(EditorTest, IsAFixed800By400Window)
{
    EXPECT_TRUE(processor.hasEditor());
    EXPECT_EQ(processor.getActiveEditor(), editor.get());
    EXPECT_EQ(editor->getWidth(), 800);
    EXPECT_EQ(editor->getHeight(), 400);
    EXPECT_FALSE(editor->isResizable());
}

TEST_F(EditorTest, SetsWhiteThumbAndTransparentArcsOnTheSharedDefaultLookAndFeel)
{
    // Another editor may already have set them: spoil them first, then open a fresh editor.
    auto& defaultLookAndFeel = juce::LookAndFeel::getDefaultLookAndFeel();
    // The three colours the editor is expected to set; they are spoiled to red so that only the
    // reopened editor can restore them.
    const int ids[] = {juce::Slider::thumbColourId, juce::Slider::rotarySliderOutlineColourId,
                       juce::Slider::rotarySliderFillColourId};
    for (const int id : ids)
        defaultLookAndFeel.setColour(id, juce::Colours::red);

    reopen();

    // The editor draws with the shared default LookAndFeel, so what it sets there reaches every
    // component that uses it.
    EXPECT_EQ(&editor->getLookAndFeel(), &defaultLookAndFeel);
    // The arcs' colours must be white with zero alpha, so drawing them leaves nothing visible.
    EXPECT_EQ(defaultLookAndFeel.findColour(juce::Slider::thumbColourId).getARGB(), 0xffffffffu);
    EXPECT_EQ(defaultLookAndFeel.findColour(juce::Slider::rotarySliderOutlineColourId).getARGB(),
              0x00ffffffu);
    EXPECT_EQ(defaultLookAndFeel.findColour(juce::Slider::rotarySliderFillColourId).getARGB(), 0x00ffffffu);
}

TEST_F(EditorTest, ReopeningBuildsAFreshEditorShowingTheCurrentGain)
{
    set(Id::output, -6.5f);
    // Setting -6.5 dB while the field is open leaves it showing the 0.00 dB it opened with; only
    // the reopened editor shows -6.50 dB.
    EXPECT_EQ(outputLabel().getText(), "0.00 dB") << "the open field keeps its text on automation";

    reopen();
    EXPECT_EQ(editor->getBounds(), juce::Rectangle<int>(0, 0, 800, 400));
    EXPECT_EQ(outputLabel().getText(), "-6.50 dB");
}

// --- Layout ---------------------------------------------------------------------------------

TEST_F(EditorTest, PlacesEveryChildAtItsFixedBounds)
{
    // speed and speedSynced share one rectangle; the last two are the output field and the 40 x 15
    // sync toggle.
    const std::array<juce::Rectangle<int>, numChildren> expected{{
        {66, 75, 170, 170},
        {564, 75, 170, 170},
        {149, 287, 80, 80},
        {255, 287, 80, 80},
        {255, 287, 80, 80},
        {360, 287, 80, 80},
        {466, 287, 80, 80},
        {572, 287, 80, 80},
        {680, 345, 65, 20},
        {348, 97, 40, 15},
    }};

    for (int i = 0; i < numChildren; ++i)
        EXPECT_EQ(child(i).getBounds(), expected[(size_t)i]) << "child " << i;
}

TEST_F(EditorTest, KnobAreasAreCentredOnTheSkinDiscs)
{
    // Measures each disc in the skin itself (its extent along the row and the column through the
    // knob's centre) and compares its centre with the knob area the slider really lays out.
    const auto image = skin();
    ASSERT_TRUE(image.isValid());

    // Steps from start while the next pixel is inside the image and within 8 of the disc colour,
    // and returns the last pixel that matched.
    const auto discExtent = [&](juce::Point<int> start, juce::Point<int> step, juce::Colour colour)
    {
        auto p = start;
        while (image.getBounds().contains(p + step) &&
               near(image.getPixelAt(p.x + step.x, p.y + step.y), colour, 8))
            p += step;
        return p;
    };

    const struct
    {
        int child;
        juce::Colour colour;
    } knobs[] = {{delay, purpleDisc},     {lfo, purpleDisc},    {width, blueDisc}, {speed, blueDisc},
                 {speedSynced, blueDisc}, {feedback, blueDisc}, {color, blueDisc}, {mix, blueDisc}};

    for (const auto& knob : knobs)
    {
        auto& s = slider(knob.child);
        // The layout's sliderBounds are relative to the slider, so its position is added to reach
        // editor coordinates; the result must equal the slider's bounds less the 20-pixel text
        // box.
        const auto area = s.getLookAndFeel().getSliderLayout(s).sliderBounds + s.getPosition();
        EXPECT_EQ(area, s.getBounds().withTrimmedTop(20)) << "child " << knob.child;

        const auto centre = area.toFloat().getCentre();
        // Editor coordinates are doubled into the 1600 x 800 skin: delay's area (66, 95, 170, 150)
        // has centre (151, 170), which is pixel (302, 340) in the skin.
        const juce::Point<int> inImage{juce::roundToInt(centre.x * 2), juce::roundToInt(centre.y * 2)};
        ASSERT_TRUE(near(image.getPixelAt(inImage.x, inImage.y), knob.colour, 8)) << "child " << knob.child;

        const float left = (float)discExtent(inImage, {-1, 0}, knob.colour).x;
        // Adding 1 makes right and bottom exclusive, so (left + right) / 2 is the disc's centre in
        // skin pixels and dividing by 4 also halves it back: 151 and 455 give 151.5 for delay.
        const float right = (float)discExtent(inImage, {1, 0}, knob.colour).x + 1.0f;
        const float top = (float)discExtent(inImage, {0, -1}, knob.colour).y;
        const float bottom = (float)discExtent(inImage, {0, 1}, knob.colour).y + 1.0f;

        EXPECT_NEAR((left + right) / 4.0f, centre.x, 1.0f) << "child " << knob.child;
        EXPECT_NEAR((top + bottom) / 4.0f, centre.y, 1.0f) << "child " << knob.child;
    }
}

// --- Controls -------------------------------------------------------------------------------

TEST_F(EditorTest, KnobsAreRotaryWithAnEditableBoxAboveAndTheirSuffix)
{
    // speedSynced has no suffix; its text is a division name.
    const char* suffixes[numSliders] = {" ms", " ms", " deg", " Hz", "", " %", " %", " %"};

    for (int i = 0; i < numSliders; ++i)
    {
        auto& s = slider(i);
        EXPECT_EQ(s.getSliderStyle(), juce::Slider::RotaryVerticalDrag) << "child " << i;
        EXPECT_EQ(s.getTextBoxPosition(), juce::Slider::TextBoxAbove) << "child " << i;
        EXPECT_TRUE(s.isTextBoxEditable()) << "child " << i;
        EXPECT_EQ(s.getTextValueSuffix(), suffixes[i]) << "child " << i;
    }
}

TEST_F(EditorTest, EachKnobIsBoundToItsParameterBothWays)
{
    // Each parameter gets two different values, one set on the host side and read on the knob, the
    // other set on the knob and read from the parameter, so each direction is checked on its own.
    const struct
    {
        int child;
        const juce::String& id;
        float fromHost;
        float fromKnob;
    } cases[] = {
        {delay, Id::delay, 120.0f, 35.5f},
        {lfo, Id::lfo, 12.0f, 30.25f},
        {width, Id::width, 90.0f, 45.0f},
        {speed, Id::speed, 7.5f, 2.0f},
        {speedSynced, Id::speedSynced, 3.0f, 11.0f},
        {feedback, Id::feedback, 80.0f, 10.0f},
        {color, Id::color, 25.0f, 60.0f},
        {mix, Id::mix, 75.0f, 5.0f},
    };

    for (const auto& c : cases)
    {
        auto& s = slider(c.child);
        set(c.id, c.fromHost);
        EXPECT_NEAR(s.getValue(), c.fromHost, 1e-3) << c.id;

        // sendNotificationSync delivers the change before raw() reads the parameter.
        s.setValue(c.fromKnob, juce::sendNotificationSync);
        EXPECT_NEAR(raw(c.id), c.fromKnob, 1e-3) << c.id;
    }
}

TEST_F(EditorTest, SyncedKnobShowsTheDivisionName)
{
    set(Id::speedSynced, 18.0f);
    // The text comes from the slider's own getTextFromValue for the parameter value 18.
    EXPECT_EQ(slider(speedSynced).getTextFromValue(slider(speedSynced).getValue()), "1 BAR");
}

// --- Which speed knob, and the toggle's image ----------------------------------------------

class EditorSyncStateTest : public EditorTest, public ::testing::WithParamInterface<bool>
{
};

// Sync is set before reopening, so the new editor must choose its speed knob and toggle image from
// the stored value at construction.
TEST_P(EditorSyncStateTest, OpensWithTheMatchingSpeedKnobAndToggleImage)
{
    const bool synced = GetParam();
    set(Id::sync, synced ? 1.0f : 0.0f);
    reopen();

    expectSpeedKnobs(synced);
    EXPECT_EQ(syncButton().getToggleState(), synced);

    // The pill's two halves: the white disc sits left when off and right when on.
    const auto image = snapshot();
    // Samples 12 and 28 pixels into the 40 x 15 toggle at (348, 97), on its middle row, one in
    // each half of the pill.
    const auto left = image.getPixelAt(348 + 12, 97 + 7);
    const auto right = image.getPixelAt(348 + 28, 97 + 7);
    EXPECT_TRUE(isWhite(synced ? right : left))
        << left.toDisplayString(true) << " " << right.toDisplayString(true);
    EXPECT_TRUE(near(synced ? left : right, synced ? onPill : offPill, 12))
        << left.toDisplayString(true) << " " << right.toDisplayString(true);
}

// Runs the test once with sync off and once with it on.
INSTANTIATE_TEST_SUITE_P(SyncOffAndOn, EditorSyncStateTest, ::testing::Bool());

// --- Rendering ------------------------------------------------------------------------------

TEST_F(EditorTest, PaintsTheSkinAtHalfSizeUnderTheControls)
{
    const auto image = snapshot();
    const auto source = skin();
    ASSERT_EQ(image.getWidth(), 800);
    ASSERT_EQ(image.getHeight(), 400);
    ASSERT_EQ(source.getWidth(), 1600);

    // Every editor pixel outside the controls is the average of its 2 x 2 block of skin pixels.
    int compared = 0;
    // The grid steps 7 down and 11 across, 57 rows by 73 columns or 4161 samples, of which more
    // than 2500 must lie outside every control.
    for (int y = 1; y < 400; y += 7)
        for (int x = 1; x < 800; x += 11)
        {
            bool underAControl = false;
            // Each control's bounds grow by one pixel so that samples at a control's very edge are
            // skipped too.
            for (int i = 0; i < numChildren; ++i)
                underAControl = underAControl || child(i).getBounds().expanded(1).contains(x, y);
            if (underAControl)
                continue;

            int sum[3] = {};
            for (const auto& [dx, dy] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}})
            {
                const auto c = source.getPixelAt(2 * x + dx, 2 * y + dy);
                sum[0] += c.getRed();
                sum[1] += c.getGreen();
                sum[2] += c.getBlue();
            }
            // (sum + 2) / 4 rounds the mean to nearest: channel values 10, 10, 10 and 12 sum to 42
            // and give 11.
            const auto expected =
                juce::Colour::fromRGB((juce::uint8)((sum[0] + 2) / 4), (juce::uint8)((sum[1] + 2) / 4),
                                      (juce::uint8)((sum[2] + 2) / 4));
            const auto actual = image.getPixelAt(x, y);
            // ASSERT ends the test at the first mismatch rather than reporting every sample.
            ASSERT_TRUE(near(actual, expected, 3))
                << "(" << x << ", " << y << "): " << actual.toDisplayString(true) << " vs "
                << expected.toDisplayString(true);
            ++compared;
        }
    EXPECT_GT(compared, 2500);
}

TEST_F(EditorTest, KnobsShowOnlyAWhiteThumbOverTheirDiscs)
{
    const struct
    {
        int child;
        const juce::String& id;
        juce::Colour disc;
    } knobs[] = {{delay, Id::delay, purpleDisc}, {lfo, Id::lfo, purpleDisc}, {mix, Id::mix, blueDisc}};

    for (const auto& knob : knobs)
    {
        auto& s = slider(knob.child);
        // The knob area is the bounds less the 20-pixel text box, which
        // KnobAreasAreCentredOnTheSkinDiscs checks against the slider's real layout.
        const auto area = s.getBounds().withTrimmedTop(20);
        const auto centre = area.getCentre();

        // At the minimum the thumb sits lower left, at the maximum lower right (the knob's gap is
        // at the bottom). Between, above the centre, only the disc shows: no arcs are drawn.
        for (const bool atMaximum : {false, true})
        {
            // range.start and range.end are plain values, which set() converts.
            const auto& range = parameter(knob.id).getNormalisableRange();
            set(knob.id, atMaximum ? range.end : range.start);
            const auto image = snapshot();

            EXPECT_TRUE(near(image.getPixelAt(centre.x, centre.y), knob.disc, 3)) << knob.id;

            int whiteLeft = 0;
            int whiteRight = 0;
            // Rows from the centre down to the area's bottom are scanned, and each white pixel
            // counts for the side of the centre column it lies on.
            for (int y = centre.y; y < area.getBottom(); ++y)
                for (int x = area.getX(); x < area.getRight(); ++x)
                    if (isWhite(image.getPixelAt(x, y)))
                        ++(x < centre.x ? whiteLeft : whiteRight);
            EXPECT_GT(atMaximum ? whiteRight : whiteLeft, 10) << knob.id << (atMaximum ? " max" : " min");
            EXPECT_EQ(atMaximum ? whiteLeft : whiteRight, 0) << knob.id << (atMaximum ? " max" : " min");

            // For delay the area is 150 high, so the 71 pixels straight up from the centre must
            // all be disc colour; for mix, 60 high, it is 26.
            const int radius = area.getHeight() / 2 - 4;
            for (int y = centre.y - radius; y <= centre.y; ++y)
                ASSERT_TRUE(near(image.getPixelAt(centre.x, y), knob.disc, 3))
                    << knob.id << " at y " << y << ": "
                    << image.getPixelAt(centre.x, y).toDisplayString(true);
        }
    }
}

// --- The sync toggle ------------------------------------------------------------------------

TEST_F(EditorTest, EachClickOnTheToggleFlipsSyncAsOneGestureAndSwapsTheSpeedKnobs)
{
    auto& button = syncButton();
    // Records what the host sees of the sync parameter during each click.
    ParameterLog log(parameter(Id::sync));

    for (const bool synced : {true, false})
    {
        log.events.clear();
        // The click arrives through the message loop, so the loop is pumped until the toggle state
        // flips.
        button.triggerClick();
        ASSERT_TRUE(pumpUntil([&] { return button.getToggleState() == synced; }));

        // Each click must be one gesture around exactly one value change, with nothing after the
        // end.
        const std::vector<juce::String> expected{"begin", synced ? "value 1" : "value 0", "end"};
        EXPECT_EQ(log.events, expected);
        EXPECT_EQ(raw(Id::sync), synced ? 1.0f : 0.0f);
        expectSpeedKnobs(synced);
    }
}

TEST_F(EditorTest, HoveringOrHoldingTheToggleChangesNothingButShowsTheOnImageWhileHeld)
{
    auto& button = syncButton();
    // Samples the same left-hand point as OpensWithTheMatchingSpeedKnobAndToggleImage: white while
    // the off image shows, the on pill's colour while the on image shows.
    const auto leftOfPill = [this] { return snapshot().getPixelAt(348 + 12, 97 + 7); };

    // setState only changes the button's visual state, without a click; neither hovering nor
    // holding may change sync or swap the knobs.
    button.setState(juce::Button::buttonOver);
    expectSpeedKnobs(false);
    EXPECT_TRUE(isWhite(leftOfPill())) << "the off image while hovering";

    button.setState(juce::Button::buttonDown);
    expectSpeedKnobs(false);
    EXPECT_TRUE(near(leftOfPill(), onPill, 12)) << "the on image while held";

    button.setState(juce::Button::buttonNormal);
    expectSpeedKnobs(false);
    EXPECT_EQ(raw(Id::sync), 0.0f);
    EXPECT_FALSE(button.getToggleState());
}

// Three routes by which sync changes without the toggle being clicked.
enum class SyncSource
{
    messageThread,
    otherThread,
    stateRestore
};

class EditorSyncFromElsewhereTest : public EditorTest, public ::testing::WithParamInterface<SyncSource>
{
protected:
    void setSyncFromElsewhere(float value)
    {
        switch (GetParam())
        {
        case SyncSource::messageThread:
            set(Id::sync, value);
            break;
        case SyncSource::otherThread:
            // The thread is joined before the call returns, so the lambda's references stay valid;
            // the caller then pumps the message loop until the toggle follows.
            std::thread([&] { set(Id::sync, value); }).join();
            break;
        case SyncSource::stateRestore:
        {
            // A second processor with sync set to value is saved and its state restored into the
            // tested one, so the change reaches the editor only through setStateInformation.
            KelvraAudioProcessor saved;
            auto& p = *saved.parameters.getParameter(Id::sync);
            p.setValueNotifyingHost(value);
            juce::MemoryBlock state;
            saved.getStateInformation(state);
            processor.setStateInformation(state.getData(), (int)state.getSize());
            break;
        }
        }
    }
};

TEST_P(EditorSyncFromElsewhereTest, MovesTheToggleAndSwapsTheSpeedKnobs)
{
    auto& button = syncButton();

    for (const bool synced : {true, false})
    {
        setSyncFromElsewhere(synced ? 1.0f : 0.0f);
        ASSERT_TRUE(pumpUntil([&] { return button.getToggleState() == synced; }));
        expectSpeedKnobs(synced);
    }
}

// Gives each instance a readable name; the final return is reached only for a value outside the
// enum.
std::string sourceName(const ::testing::TestParamInfo<SyncSource>& info)
{
    switch (info.param)
    {
    case SyncSource::messageThread:
        return "MessageThread";
    case SyncSource::otherThread:
        return "OtherThread";
    case SyncSource::stateRestore:
        return "StateRestore";
    }
    return {};
}

INSTANTIATE_TEST_SUITE_P(Sources, EditorSyncFromElsewhereTest,
                         ::testing::Values(SyncSource::messageThread, SyncSource::otherThread,
                                           SyncSource::stateRestore),
                         sourceName);

// --- The output field -----------------------------------------------------------------------

class EditorOutputFieldTest : public EditorTest
{
protected:
    // Return and focus loss commit the typed text, escape cancels it.
    enum class Finish
    {
        returnKey,
        escapeKey,
        focusLoss
    };

    /** Starts from a gain of 12 dB that the tree has taken in, as it has shortly after any
        change, so every typed case moves the gain somewhere new. */
    void SetUp() override
    {
        EditorTest::SetUp();
        set(Id::output, 12.0f);
        processor.parameters.copyState();
        // Reopened so the field is built showing 12.00 dB, since an open field keeps its text when
        // the gain moves.
        reopen();
        ASSERT_EQ(outputLabel().getText(), "12.00 dB");
    }

    void type(const juce::String& text, Finish finish)
    {
        // What a click on the field does (a synthetic click cannot hit a component that is on no
        // screen: Label::mouseUp asks the top-level window whether it contains the point).
        auto& label = outputLabel();
        // showEditor stands in for the click and creates the text editor inside the label.
        label.showEditor();
        auto* textEditor = label.getCurrentTextEditor();
        ASSERT_NE(textEditor, nullptr);

        // Passing false sends no change message, so nothing commits before the finishing step.
        textEditor->setText(text, false);
        // Focus loss is simulated by calling focusLost directly with a mouse-click cause.
        if (finish == Finish::focusLoss)
            static_cast<juce::Component*>(textEditor)->focusLost(juce::Component::focusChangedByMouseClick);
        else
            textEditor->keyPressed(juce::KeyPress(finish == Finish::returnKey ? juce::KeyPress::returnKey
                                                                              : juce::KeyPress::escapeKey));

        // The edit may end only after the message loop runs, so it is pumped until the label is no
        // longer being edited.
        ASSERT_TRUE(pumpUntil([&] { return !label.isBeingEdited(); }));
    }
};

TEST_F(EditorOutputFieldTest, EditingStartsOnASingleClickOnly)
{
    auto& label = outputLabel();
    EXPECT_TRUE(label.isEditableOnSingleClick());
    // A double click, sent straight to the label's Component handler, must not open the editor,
    // since editing is set for single clicks.
    static_cast<juce::Component&>(label).mouseDoubleClick(mouseEventAt(label, {10.0f, 10.0f}, 2));
    EXPECT_FALSE(label.isBeingEdited());
}

// Text that is not a number gives 0, values past 24 either way clamp, and input keeps two
// decimals: "3.14159" sets 3.14 and "-0.001" sets 0, shown without a minus sign.
TEST_F(EditorOutputFieldTest, TypedTextSetsTheGainAndTheFieldShowsWhatTheParameterHolds)
{
    const struct
    {
        const char* typed;
        float gain;
        const char* shown;
    } cases[] = {
        {"3.5", 3.5f, "3.50 dB"},      {"6 dB", 6.0f, "6.00 dB"},       {"abc", 0.0f, "0.00 dB"},
        {"30", 24.0f, "24.00 dB"},     {"-100", -24.0f, "-24.00 dB"},   {"-0.001", 0.0f, "0.00 dB"},
        {"3.14159", 3.14f, "3.14 dB"}, {"  -7.25", -7.25f, "-7.25 dB"},
    };

    for (const auto& c : cases)
    {
        set(Id::output, 12.0f);
        // Each case starts again from 12 dB with the tree's state taken in, so every typed value
        // is a change.
        processor.parameters.copyState();
        // Created after the reset so it records only what typing does.
        ParameterLog log(parameter(Id::output));

        type(c.typed, Finish::returnKey);

        EXPECT_NEAR(raw(Id::output), c.gain, 1e-4) << c.typed;
        EXPECT_EQ(outputLabel().getText(), c.shown) << c.typed;
        // Typed values reach the host with no begin or end gesture around them, yet must still
        // notify it.
        EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "begin"), 0)
            << "no gesture for " << c.typed;
        EXPECT_FALSE(log.events.empty()) << "the host hears of " << c.typed;
    }
}

TEST_F(EditorOutputFieldTest, TypingTheSameTextAgainAfterAnAutomationMoveStillApplies)
{
    // Commits run at once, so that the tree's own timer cannot refresh its stored entry between
    // them: the first commit leaves the typed text in the entry, automation then moves the gain,
    // and the same text typed again must still set the gain.
    auto& label = outputLabel();
    // Writes the text without notification and then calls onTextChange directly, the handler the
    // field runs on a commit.
    const auto commit = [&label](const juce::String& text)
    {
        label.setText(text, juce::dontSendNotification);
        label.onTextChange();
    };

    commit("0.0");
    ASSERT_EQ(raw(Id::output), 0.0f);
    set(Id::output, 9.0f);

    commit("0.0");
    EXPECT_EQ(raw(Id::output), 0.0f);
    EXPECT_EQ(label.getText(), "0.00 dB");
}

TEST_F(EditorOutputFieldTest, EscapeRestoresTheTextAndKeepsTheGain)
{
    // Escape discards the typed "5": the text returns to 12.00 dB and the gain stays.
    type("5", Finish::escapeKey);
    EXPECT_EQ(outputLabel().getText(), "12.00 dB");
    EXPECT_EQ(raw(Id::output), 12.0f);
}

TEST_F(EditorOutputFieldTest, LosingFocusCommitsLikeReturn)
{
    type("-3.3", Finish::focusLoss);
    EXPECT_NEAR(raw(Id::output), -3.3f, 1e-4);
    EXPECT_EQ(outputLabel().getText(), "-3.30 dB");
}

// formatTwoDecimals is static, so no editor is needed; -0.004 rounds to 0.00 with no sign, while
// -0.006 rounds to -0.01.
TEST(EditorFormatTwoDecimals, RoundsToTwoDecimalsWithoutANegativeZero)
{
    const struct
    {
        float value;
        const char* text;
    } cases[] = {
        {0.0f, "0.00"}, {-0.0f, "0.00"},    {0.004f, "0.00"},   {-0.004f, "0.00"}, {-0.006f, "-0.01"},
        {3.5f, "3.50"}, {3.14159f, "3.14"}, {-24.0f, "-24.00"}, {24.0f, "24.00"},  {-7.25f, "-7.25"},
    };

    for (const auto& c : cases)
        EXPECT_EQ(KelvraAudioProcessorEditor::formatTwoDecimals(c.value), c.text) << c.value;
}
} // namespace
