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

    const auto widthAtBoxHeight = [&](float kerning) {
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
    {pixels(151, 454, 189, 492), bigDiscColour},
    {pixels(1146, 1449, 189, 492), bigDiscColour},
    {{319.0f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
    {{530.5f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
    {{742.0f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
    {{954.0f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
    {{1165.5f, 615.0f, 116.0f, 116.0f}, smallDiscColour},
};

void paintBackground(Graphics& g)
{
    g.fillAll(background);

    // A violet glow behind the centre, wider than high.
    const juce::Point<float> centre(800.0f, 400.0f);
    juce::ColourGradient glow(Colour(0xff3a1470), centre, background, centre.translated(620.0f, 0.0f), true);
    glow.addColour(0.35, Colour(0xff1f0a45));
    glow.addColour(0.7, Colour(0xff0a0326));
    g.saveState();
    g.addTransform(juce::AffineTransform::scale(1.0f, 0.62f, centre.x, centre.y));
    g.setGradientFill(glow);
    g.fillRect(Rectangle<float>(-200.0f, -400.0f, 2000.0f, 1600.0f));
    g.restoreState();
}

void paintIllustration(Graphics& g)
{
    // A stylised comb-filter sweep: a stack of notch responses sliding across, over two
    // interfering waveforms.
    const Rectangle<float> area(492.0f, 246.0f, 616.0f, 336.0f);
    const float midY = area.getCentreY();

    for (int k = 0; k < 7; ++k)
    {
        Path comb;
        const float shift = static_cast<float>(k) * 0.11f;
        const float amplitude = 110.0f - static_cast<float>(k) * 9.0f;
        for (int i = 0; i <= 600; ++i)
        {
            const float t = static_cast<float>(i) / 600.0f;
            const float x = area.getX() + t * area.getWidth();
            const float phase = juce::MathConstants<float>::twoPi * (t * (3.0f + shift * 3.0f) + shift);
            const float response = std::abs(std::cos(phase * 0.5f));
            const float y = midY + amplitude * (0.5f - response) * 1.6f;
            if (i == 0)
                comb.startNewSubPath(x, y);
            else
                comb.lineTo(x, y);
        }
        const float alpha = 0.85f - static_cast<float>(k) * 0.1f;
        g.setColour(Colour(0xff9b5cff).interpolatedWith(Colour(0xff3fd0ff), static_cast<float>(k) / 6.0f).withAlpha(alpha));
        g.strokePath(comb, juce::PathStrokeType(3.0f - static_cast<float>(k) * 0.3f));
    }
}

Image paintSkin(const Fonts& fonts)
{
    Image image(Image::ARGB, skinWidth, skinHeight, true, juce::SoftwareImageType());
    Graphics g(image);

    paintBackground(g);
    paintIllustration(g);

    for (const auto& disc : discs)
    {
        g.setColour(disc.colour);
        g.fillEllipse(disc.area);
    }

    drawText(g, fonts.sansBold, "QUENDLO", pixels(33, 320, 36, 63));
    drawText(g, fonts.condensedBold, "THRISK MORVANE", pixels(396, 1203, 31, 102));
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
            std::cerr << "KelvraArtwork: cannot write " << outputDir.getChildFile(name).getFullPathName() << "\n";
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
