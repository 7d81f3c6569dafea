// Paints the plug-in's three embedded images (the editor's skin and the sync toggle's on and off
// images) and writes them as PNG files into the directory named on the command line.
//
//     KelvraArtwork <output directory> [<font directory>]
//
// The fonts are DejaVu TTF files (Debian's fonts-dejavu-core and fonts-dejavu-extra), loaded
// straight from their files so that the result does not depend on the system's font setup. The
// same machine always gets the same bytes.

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>
#include <juce_graphics/juce_graphics.h>

#include <cmath>
#include <iostream>

namespace
{
using juce::Colour;
namespace Colours = juce::Colours;
using juce::Graphics;
using juce::Image;
using juce::Path;
using juce::Rectangle;

constexpr int skinWidth = 1600;
constexpr int skinHeight = 800;
constexpr int toggleWidth = 1080;
constexpr int toggleHeight = 512;

const Colour background{0xff00000f};
const Colour bigDiscColour{0xff6a21c6};
const Colour smallDiscColour{0xff114add};
const Colour toggleOnColour{0xff00d54f};
const Colour toggleOffColour{0xff808080};
const Colour white{0xffffffff};

/** The area of the pixels x0..x1 by y0..y1, both ends included. */
Rectangle<float> pixels(int x0, int x1, int y0, int y1)
{
    return {static_cast<float>(x0), static_cast<float>(y0), static_cast<float>(x1 - x0 + 1),
            static_cast<float>(y1 - y0 + 1)};
}

struct Fonts
{
    juce::Typeface::Ptr sans, sansBold, condensedBold;
};

juce::Typeface::Ptr loadTypeface(const juce::File& directory, const juce::String& fileName)
{
    juce::MemoryBlock data;
    if (!directory.getChildFile(fileName).loadFileAsData(data) || data.getSize() == 0)
        return nullptr;
    return juce::Typeface::createSystemTypefaceFor(data.getData(), data.getSize());
}

Path outlineOf(const juce::Font& font, const juce::String& text)
{
    juce::GlyphArrangement glyphs;
    glyphs.addLineOfText(font, text, 0.0f, 0.0f);
    Path path;
    glyphs.createPath(path);
    return path;
}

/** The outline of a line of text whose ink exactly fills box: letters set to the box's height,
    spaced out to its width (or squeezed a little when they are too wide even unspaced). */
Path textInBox(const juce::Typeface::Ptr& typeface, const juce::String& text, Rectangle<float> box)
{
    juce::Font font(typeface);
    font.setHeight(200.0f);

    const auto widthAtBoxHeight = [&](float kerning)
    {
        font.setExtraKerningFactor(kerning);
        const auto bounds = outlineOf(font, text).getBounds();
        return bounds.getWidth() * box.getHeight() / bounds.getHeight();
    };

    float kerning = 0.0f;
    if (text.length() > 1)
    {
        const float probe = 0.1f;
        const float unspaced = widthAtBoxHeight(0.0f);
        const float spaced = widthAtBoxHeight(probe);
        kerning = juce::jmax(0.0f, probe * (box.getWidth() - unspaced) / (spaced - unspaced));
    }

    font.setExtraKerningFactor(kerning);
    auto path = outlineOf(font, text);
    path.applyTransform(juce::RectanglePlacement(juce::RectanglePlacement::stretchToFit)
                            .getTransformToFit(path.getBounds(), box));
    return path;
}

void drawText(Graphics& g, const juce::Typeface::Ptr& typeface, const juce::String& text,
              Rectangle<float> box, Colour colour = white)
{
    g.setColour(colour);
    g.fillPath(textInBox(typeface, text, box));
}

//==============================================================================
// The skin

struct Disc
{
    Rectangle<float> area; // the disc's bounding square
    Colour colour;
};

/** The discs under the knobs: the delay and LFO discs, then the five small ones. A range of 117
    pixels holds a 116-pixel disc that starts half a pixel in. */
const Disc discs[] = {
    {pixels(151, 454, 189, 492), bigDiscColour},          {pixels(1146, 1449, 189, 492), bigDiscColour},
    {{319.0f, 615.0f, 116.0f, 116.0f}, smallDiscColour},  {{530.5f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
    {{742.0f, 615.0f, 116.0f, 116.0f}, smallDiscColour},  {{954.0f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
    {{1165.5f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
};

/** Strokes a path crisply over a few wide, faint strokes of the same colour: a soft bloom. */
void strokeGlowing(Graphics& g, const Path& path, Colour colour, float width, float bloom = 5.0f)
{
    const juce::PathStrokeType::JointStyle joint = juce::PathStrokeType::curved;
    for (int i = 4; i >= 1; --i)
    {
        g.setColour(colour.withMultipliedAlpha(0.06f));
        g.strokePath(path, juce::PathStrokeType(width + bloom * static_cast<float>(i), joint,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(colour);
    g.strokePath(path, juce::PathStrokeType(width, joint, juce::PathStrokeType::rounded));
}

void paintBackground(Graphics& g)
{
    g.fillAll(background);

    // A violet glow behind the centre, wider than high.
    const juce::Point<float> centre(800.0f, 410.0f);
    juce::ColourGradient glow(Colour(0xff3a1476), centre, background, centre.translated(660.0f, 0.0f), true);
    glow.addColour(0.22, Colour(0xff2a0d5a));
    glow.addColour(0.5, Colour(0xff140535));
    glow.addColour(0.78, Colour(0xff06011c));
    g.saveState();
    g.addTransform(juce::AffineTransform::scale(1.0f, 0.58f, centre.x, centre.y));
    g.setGradientFill(glow);
    g.fillRect(Rectangle<float>(-200.0f, -400.0f, 2000.0f, 1600.0f));
    g.restoreState();
}

/** The rotary knobs turn from 144 degrees left of straight up to 144 degrees right of it. */
constexpr float knobStartAngle = -0.8f * juce::MathConstants<float>::pi;
constexpr float knobEndAngle = 0.8f * juce::MathConstants<float>::pi;

juce::Point<float> onCircle(juce::Point<float> centre, float radius, float angleFromTop)
{
    return {centre.x + radius * std::sin(angleFromTop), centre.y - radius * std::cos(angleFromTop)};
}

/** A soft halo around a disc and a scale along the knob's travel, drawn before the disc. */
void paintDiscSurround(Graphics& g, const Disc& disc)
{
    const auto centre = disc.area.getCentre();
    const float radius = disc.area.getWidth() * 0.5f;
    const bool big = radius > 100.0f;

    const float haloWidth = big ? 46.0f : 24.0f;
    juce::ColourGradient halo(disc.colour.withAlpha(0.0f), centre, disc.colour.withAlpha(0.0f),
                              centre.translated(radius + haloWidth, 0.0f), true);
    const double edge = radius / (radius + haloWidth);
    halo.addColour(edge * 0.98, disc.colour.withAlpha(0.30f));
    halo.addColour(edge + (1.0 - edge) * 0.45, disc.colour.withAlpha(0.08f));
    g.setGradientFill(halo);
    g.fillEllipse(disc.area.expanded(haloWidth));

    // The marks leave out the top of the travel, where the knob's value box sits.
    if (big)
    {
        for (int i = 0; i <= 10; ++i)
        {
            if (i == 5)
                continue;
            const float angle =
                knobStartAngle + (knobEndAngle - knobStartAngle) * static_cast<float>(i) / 10.0f;
            const bool major = i % 5 == 0;
            Path tick;
            tick.startNewSubPath(onCircle(centre, radius + 11.0f, angle));
            tick.lineTo(onCircle(centre, radius + (major ? 27.0f : 20.0f), angle));
            g.setColour(Colour(0xffb996ff).withAlpha(major ? 0.9f : 0.55f));
            g.strokePath(tick, juce::PathStrokeType(major ? 3.5f : 2.5f, juce::PathStrokeType::curved,
                                                    juce::PathStrokeType::rounded));
        }
    }
    else
    {
        for (int i = 0; i <= 6; ++i)
        {
            if (i == 3)
                continue;
            const float angle =
                knobStartAngle + (knobEndAngle - knobStartAngle) * static_cast<float>(i) / 6.0f;
            const auto dot = onCircle(centre, radius + 13.0f, angle);
            g.setColour(Colour(0xff7fa6ff).withAlpha(i % 3 == 0 ? 0.9f : 0.55f));
            g.fillEllipse(Rectangle<float>(5.0f, 5.0f).withCentre(dot));
        }
    }
}

/** The magnitude in dB of a flanger's comb filter (a feed-forward notch comb over a gentle
    feedback comb) at frequency f for a delay of tau seconds. */
double combResponseDb(double f, double tau)
{
    const double feedForward = 0.86, feedBack = 0.42;
    const double c = std::cos(juce::MathConstants<double>::twoPi * f * tau);
    const double numerator = 1.0 + feedForward * feedForward + 2.0 * feedForward * c;
    const double denominator = 1.0 + feedBack * feedBack - 2.0 * feedBack * c;
    return 10.0 * std::log10(numerator / denominator);
}

/** The centrepiece: a display panel with the comb filter's response sweeping across a
    logarithmic frequency axis, the trail of its earlier positions, and the LFO that drives it. */
void paintIllustration(Graphics& g, const Fonts& fonts)
{
    const Rectangle<float> panel(500.0f, 238.0f, 600.0f, 328.0f);
    const float corner = 24.0f;

    // The panel: smoked glass with a glowing violet-to-blue rim.
    juce::ColourGradient glass(Colour(0xe6160838), panel.getTopLeft(), Colour(0xeb05011a),
                               panel.getBottomLeft(), false);
    g.setGradientFill(glass);
    g.fillRoundedRectangle(panel, corner);

    Path rim;
    rim.addRoundedRectangle(panel, corner);
    for (int i = 3; i >= 1; --i)
    {
        g.setColour(Colour(0xff7a3cff).withAlpha(0.07f));
        g.strokePath(rim, juce::PathStrokeType(2.0f + 7.0f * static_cast<float>(i)));
    }
    juce::ColourGradient rimColour(Colour(0xffa46cff), panel.getTopLeft(), Colour(0xff3b6dff),
                                   panel.getBottomRight(), false);
    g.setGradientFill(rimColour);
    g.strokePath(rim, juce::PathStrokeType(2.5f));

    // The response plot: 0 to 14 kHz across on a half-logarithmic scale, -22 dB to +13 dB up.
    const Rectangle<float> plot(524.0f, 262.0f, 552.0f, 190.0f);
    const double minDb = -22.0, maxDb = 13.0, topFrequency = 14000.0, knee = 2500.0;
    const auto xOf = [&](double f)
    {
        return plot.getX() +
               plot.getWidth() * static_cast<float>(std::log1p(f / knee) / std::log1p(topFrequency / knee));
    };
    const auto yOf = [&](double db)
    { return plot.getBottom() - plot.getHeight() * static_cast<float>((db - minDb) / (maxDb - minDb)); };

    g.saveState();
    g.reduceClipRegion(plot.toNearestIntEdges());

    for (int kHz = 1; kHz < 14; ++kHz)
    {
        const bool major = kHz == 1 || kHz == 5 || kHz == 10;
        g.setColour(Colours::white.withAlpha(major ? 0.13f : 0.045f));
        g.fillRect(Rectangle<float>(xOf(kHz * 1000.0) - 0.5f, plot.getY(), 1.0f, plot.getHeight()));
    }
    for (const double db : {-18.0, -12.0, -6.0, 0.0, 6.0, 12.0})
    {
        g.setColour(Colours::white.withAlpha(db == 0.0 ? 0.16f : 0.05f));
        g.fillRect(Rectangle<float>(plot.getX(), yOf(db) - 0.5f, plot.getWidth(), 1.0f));
    }

    const auto responsePath = [&](double tau)
    {
        Path path;
        constexpr int steps = 1200;
        for (int i = 0; i <= steps; ++i)
        {
            const double x = static_cast<double>(i) / steps;
            const double f = knee * std::expm1(x * std::log1p(topFrequency / knee));
            const juce::Point<float> p(xOf(f), yOf(combResponseDb(f, tau)));
            if (i == 0)
                path.startNewSubPath(p);
            else
                path.lineTo(p);
        }
        return path;
    };

    // The trail: where the notches were a moment ago, fading from cyan into violet.
    const double tau = 0.0005;
    for (int k = 5; k >= 1; --k)
    {
        const float age = static_cast<float>(k) / 5.0f;
        const auto colour = Colour(0xff46d8ff).interpolatedWith(Colour(0xff8b46ff), age);
        g.setColour(colour.withAlpha(0.55f - 0.45f * age));
        g.strokePath(responsePath(tau * (1.0 + 0.08 * k)), juce::PathStrokeType(1.5f));
    }

    // The present response, filled beneath and drawn bright.
    const auto response = responsePath(tau);
    Path area(response);
    area.lineTo(plot.getBottomRight());
    area.lineTo(plot.getBottomLeft());
    area.closeSubPath();
    juce::ColourGradient fill(Colour(0xff9d5cff).withAlpha(0.42f), {0.0f, yOf(maxDb)},
                              Colour(0xff3b6dff).withAlpha(0.02f), {0.0f, plot.getBottom()}, false);
    g.setGradientFill(fill);
    g.fillPath(area);
    strokeGlowing(g, response, Colour(0xffeadcff), 2.6f, 4.0f);

    g.restoreState();

    // Frequency marks under the plot.
    juce::Font small(fonts.sans);
    small.setHeight(15.0f);
    g.setFont(small);
    g.setColour(Colour(0xff9a86c8));
    const std::pair<double, const char*> marks[] = {{1000.0, "1k"}, {5000.0, "5k"}, {10000.0, "10k"}};
    for (const auto& [f, label] : marks)
        g.drawText(label, Rectangle<float>(60.0f, 18.0f).withCentre({xOf(f), plot.getBottom() + 13.0f}),
                   juce::Justification::centred, false);

    // The LFO strip: a sine sweeping the delay, with a marker at the present phase that drops a
    // line up into the plot.
    const Rectangle<float> strip(524.0f, 488.0f, 552.0f, 56.0f);
    g.setColour(Colours::white.withAlpha(0.07f));
    g.fillRect(Rectangle<float>(strip.getX(), strip.getY() - 10.0f, strip.getWidth(), 1.0f));

    Path lfo;
    constexpr int lfoSteps = 600;
    const float cycles = 2.5f;
    const auto lfoPoint = [&](float t)
    {
        const float phase = juce::MathConstants<float>::twoPi * cycles * t;
        return juce::Point<float>(strip.getX() + strip.getWidth() * t,
                                  strip.getCentreY() - 0.42f * strip.getHeight() * std::sin(phase));
    };
    for (int i = 0; i <= lfoSteps; ++i)
    {
        const auto p = lfoPoint(static_cast<float>(i) / lfoSteps);
        if (i == 0)
            lfo.startNewSubPath(p);
        else
            lfo.lineTo(p);
    }
    for (int i = 3; i >= 1; --i)
    {
        g.setColour(Colour(0xff5b8cff).withAlpha(0.07f));
        g.strokePath(lfo, juce::PathStrokeType(2.2f + 4.0f * static_cast<float>(i)));
    }
    juce::ColourGradient lfoColour(Colour(0xff46d8ff), strip.getTopLeft(), Colour(0xffa46cff),
                                   strip.getTopRight(), false);
    g.setGradientFill(lfoColour);
    g.strokePath(lfo, juce::PathStrokeType(2.2f));

    const auto marker = lfoPoint(0.62f);
    Path drop;
    drop.startNewSubPath(marker.x, marker.y - 10.0f);
    drop.lineTo(marker.x, plot.getY());
    Path dashed;
    const float dashes[] = {4.0f, 5.0f};
    juce::PathStrokeType(1.2f).createDashedStroke(dashed, drop, dashes, 2);
    g.setColour(Colour(0xffc9b2ff).withAlpha(0.35f));
    g.fillPath(dashed);

    juce::ColourGradient dotGlow(Colour(0xffc9b2ff).withAlpha(0.55f), marker,
                                 Colour(0xffc9b2ff).withAlpha(0.0f), marker.translated(18.0f, 0.0f), true);
    g.setGradientFill(dotGlow);
    g.fillEllipse(Rectangle<float>(36.0f, 36.0f).withCentre(marker));
    g.setColour(Colour(0xfff1e8ff));
    g.fillEllipse(Rectangle<float>(9.0f, 9.0f).withCentre(marker));
}

/** The two faint rules that frame the product name's second line. */
void paintTitleRules(Graphics& g)
{
    const float y = 134.0f;
    const auto rule = [&](float from, float to)
    {
        juce::ColourGradient colour(Colour(0xffa46cff).withAlpha(0.0f), {from, y},
                                    Colour(0xffa46cff).withAlpha(0.85f), {to, y}, false);
        g.setGradientFill(colour);
        g.fillRect(Rectangle<float>(juce::jmin(from, to), y - 1.0f, std::abs(to - from), 2.0f));
    };
    rule(548.0f, 622.0f);
    rule(1049.0f, 975.0f);
}

/** The product name's first line: white letters over a faint violet bloom. */
void drawGlowingTitle(Graphics& g, const juce::Typeface::Ptr& typeface, const juce::String& text,
                      Rectangle<float> box)
{
    const auto path = textInBox(typeface, text, box);
    for (int i = 4; i >= 1; --i)
    {
        g.setColour(Colour(0xff8a4dff).withAlpha(0.06f));
        g.strokePath(path, juce::PathStrokeType(4.0f * static_cast<float>(i), juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    }
    g.setColour(white);
    g.fillPath(path);
}

Image paintSkin(const Fonts& fonts)
{
    Image image(Image::ARGB, skinWidth, skinHeight, true, juce::SoftwareImageType());
    Graphics g(image);

    paintBackground(g);
    paintIllustration(g, fonts);

    for (const auto& disc : discs)
        paintDiscSurround(g, disc);
    for (const auto& disc : discs)
    {
        g.setColour(disc.colour);
        g.fillEllipse(disc.area);
    }

    paintTitleRules(g);
    drawText(g, fonts.sansBold, "QUENDLO", pixels(33, 320, 36, 63));
    drawGlowingTitle(g, fonts.condensedBold, "THRISK MORVANE", pixels(396, 1203, 31, 102));
    drawText(g, fonts.sans, "ANALOG FLANGER", pixels(640, 957, 122, 146));
    drawText(g, fonts.sansBold, "SYNC", pixels(783, 864, 198, 219));
    drawText(g, fonts.sansBold, "DELAY", pixels(248, 358, 505, 529));
    drawText(g, fonts.sansBold, "LFO", pixels(1267, 1328, 505, 529));
    drawText(g, fonts.sansBold, "WIDTH", pixels(326, 424, 744, 765));
    drawText(g, fonts.sansBold, "SPEED", pixels(541, 635, 744, 765));
    drawText(g, fonts.sansBold, "FEEDBACK", pixels(723, 878, 744, 765));
    drawText(g, fonts.sansBold, "COLOR", pixels(960, 1062, 744, 765));
    drawText(g, fonts.sansBold, "MIX", pixels(1197, 1250, 744, 765));
    drawText(g, fonts.sansBold, "OUTPUT", pixels(1365, 1485, 743, 764));

    return image;
}

//==============================================================================
// The toggle images

Image paintToggle(bool on)
{
    Image image(Image::ARGB, toggleWidth, toggleHeight, true, juce::SoftwareImageType());
    Graphics g(image);

    const auto pill = pixels(7, 1072, 0, toggleHeight - 1);
    g.setColour(on ? toggleOnColour : toggleOffColour);
    g.fillRoundedRectangle(pill, pill.getHeight() * 0.5f);

    g.setColour(white);
    g.fillEllipse(on ? pixels(597, 1028, 40, 471) : pixels(51, 482, 40, 471));
    return image;
}

//==============================================================================

bool writePng(const Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream out(file);
    if (!out.openedOk())
        return false;
    juce::PNGImageFormat png;
    return png.writeImageToStream(image, out) && out.getStatus().wasOk();
}

int run(const juce::StringArray& args)
{
    if (args.size() < 1 || args.size() > 2)
    {
        std::cerr << "usage: KelvraArtwork <output directory> [<font directory>]\n";
        return 2;
    }

    const auto outputDir = juce::File::getCurrentWorkingDirectory().getChildFile(args[0]);
    const auto fontDir = juce::File(args.size() > 1 ? args[1] : "/usr/share/fonts/truetype/dejavu");

    Fonts fonts{loadTypeface(fontDir, "DejaVuSans.ttf"), loadTypeface(fontDir, "DejaVuSans-Bold.ttf"),
                loadTypeface(fontDir, "DejaVuSansCondensed-Bold.ttf")};
    if (fonts.sans == nullptr || fonts.sansBold == nullptr || fonts.condensedBold == nullptr)
    {
        std::cerr << "KelvraArtwork: the DejaVu fonts are missing from " << fontDir.getFullPathName()
                  << " (Debian packages fonts-dejavu-core and fonts-dejavu-extra)\n";
        return 1;
    }

    if (!outputDir.createDirectory())
    {
        std::cerr << "KelvraArtwork: cannot create " << outputDir.getFullPathName() << "\n";
        return 1;
    }

    const std::pair<Image, const char*> outputs[] = {
        {paintSkin(fonts), "Thrisk Morvane Analog Flanger Skin.png"},
        {paintToggle(true), "Toggle Button On.png"},
        {paintToggle(false), "Toggle Button Off.png"},
    };

    for (const auto& [image, name] : outputs)
    {
        if (!writePng(image, outputDir.getChildFile(name)))
        {
            std::cerr << "KelvraArtwork: cannot write " << outputDir.getChildFile(name).getFullPathName()
                      << "\n";
            return 1;
        }
    }
    return 0;
}
} // namespace

int main(int argc, char** argv)
{
    juce::StringArray args;
    for (int i = 1; i < argc; ++i)
        args.add(juce::String::fromUTF8(argv[i]));
    return run(args);
}
