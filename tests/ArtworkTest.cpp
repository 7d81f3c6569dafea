// The three embedded images: their PNG headers, and that the skin's discs and captions and the
// toggle images' pills and discs sit where the editor's controls expect them.

#include <gtest/gtest.h>

#include <juce_graphics/juce_graphics.h>

#include "BinaryData.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <vector>

namespace
{
// Names one embedded resource by the pointer and byte count that BinaryData gives for it; the
// struct only points at that data and copies none of it.
struct Embedded
{
    const char* data;
    int size;
};

// The three images under test; readHeader, decode and the ImageCache tests all reach the bytes
// through these.
const Embedded skin{BinaryData::Thrisk_Morvane_Analog_Flanger_Skin_png,
                    BinaryData::Thrisk_Morvane_Analog_Flanger_Skin_pngSize};
const Embedded toggleOn{BinaryData::Toggle_Button_On_png, BinaryData::Toggle_Button_On_pngSize};
const Embedded toggleOff{BinaryData::Toggle_Button_Off_png, BinaryData::Toggle_Button_Off_pngSize};

// The zero sizes and -1 fields are what readHeader leaves when a blob fails its checks, so every
// comparison in expectHeader then fails instead of reading bytes that are not a header.
struct PngHeader
{
    uint32_t width = 0, height = 0;
    int bitDepth = -1, colourType = -1, compression = -1, filter = -1, interlace = -1;
};

// PNG stores its integers most significant byte first: the bytes 00 00 06 40 give 0x640, which is
// 1600.
uint32_t bigEndian32(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

/** The IHDR fields of a PNG file, which must be its first chunk. */
PngHeader readHeader(const Embedded& image)
{
    // The header sits at fixed offsets: the 8-byte signature, a chunk length at 8, the chunk type
    // at 12, width at 16, height at 20, five one-byte fields at 24 to 28 and the chunk's CRC at 29
    // to 32, so 33 bytes are the least a blob must hold.
    static const unsigned char signature[] = {0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
    const auto* bytes = reinterpret_cast<const unsigned char*>(image.data);
    PngHeader header;
    // The size test runs first so that neither memcmp nor bigEndian32 reads past a short blob; a
    // first chunk whose length is not 13 or whose type is not IHDR leaves the defaults.
    if (image.size < 33 || std::memcmp(bytes, signature, sizeof(signature)) != 0 ||
        bigEndian32(bytes + 8) != 13 || std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return header;
    header.width = bigEndian32(bytes + 16);
    header.height = bigEndian32(bytes + 20);
    header.bitDepth = bytes[24];
    header.colourType = bytes[25];
    header.compression = bytes[26];
    header.filter = bytes[27];
    header.interlace = bytes[28];
    return header;
}

// Decodes straight through PNGImageFormat rather than ImageCache, so each call yields its own
// image; the stream reads the embedded bytes in place.
juce::Image decode(const Embedded& image)
{
    juce::PNGImageFormat png;
    juce::MemoryInputStream in(image.data, static_cast<size_t>(image.size), false);
    return png.decodeImage(in);
}

// Beyond the size, each image must be 8 bits per channel with alpha, compression and filter method
// 0, and no interlacing.
void expectHeader(const Embedded& image, uint32_t width, uint32_t height)
{
    const auto header = readHeader(image);
    EXPECT_EQ(header.width, width);
    EXPECT_EQ(header.height, height);
    EXPECT_EQ(header.bitDepth, 8);
    EXPECT_EQ(header.colourType, 6); // RGBA
    EXPECT_EQ(header.compression, 0);
    EXPECT_EQ(header.filter, 0);
    EXPECT_EQ(header.interlace, 0);
}

/** Largest difference of the red, green, blue and alpha channels. */
int distance(juce::Colour a, juce::Colour b)
{
    // Zero means the colours match exactly; for example (10, 20, 30, 255) against (12, 15, 30,
    // 255) gives 5, from green.
    return juce::jmax(std::abs(a.getRed() - b.getRed()), std::abs(a.getGreen() - b.getGreen()),
                      std::abs(a.getBlue() - b.getBlue()), std::abs(a.getAlpha() - b.getAlpha()));
}

juce::Colour pixelAt(const juce::Image& image, double x, double y)
{
    // Floor maps a fractional point to the pixel that contains it, so a ring point at x 302.7
    // reads pixel 302.
    return image.getPixelAt(static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)));
}

/** The points at the centre of a circle and at the given fraction of its radius in eight
    directions. */
std::vector<juce::Point<double>> ringPoints(juce::Point<double> centre, double radius)
{
    // Only the eight points on the circle are returned, starting to the right of the centre and
    // stepping 45 degrees; with y growing downward the second lies below and right. Callers test
    // the centre pixel themselves.
    std::vector<juce::Point<double>> points;
    for (int i = 0; i < 8; ++i)
    {
        const double angle = juce::MathConstants<double>::twoPi * i / 8.0;
        points.push_back({centre.x + radius * std::cos(angle), centre.y + radius * std::sin(angle)});
    }
    return points;
}

//==============================================================================
// The skin

/** An inclusive pixel range x0..x1 by y0..y1. */
struct Box
{
    // Both ends lie inside the range, so a box 151..454 is 304 pixels wide.
    int x0, x1, y0, y1;
};

// One disc painted into the skin, with the pixel extent it fills and the single colour it must
// show.
struct SkinDisc
{
    const char* name;
    Box box;
    juce::Colour colour;
};

const juce::Colour purple{0xff6a21c6};
const juce::Colour blue{0xff114add};

// The order must match the knobs array in DiscsAreCentredUnderTheKnobs, which pairs the two by
// index: two large purple discs, then five small blue ones from left to right.
const SkinDisc skinDiscs[] = {
    {"delay", {151, 454, 189, 492}, purple},  {"lfo", {1146, 1449, 189, 492}, purple},
    {"width", {319, 434, 615, 730}, blue},    {"speed", {530, 646, 615, 730}, blue},
    {"feedback", {742, 857, 615, 730}, blue}, {"color", {954, 1069, 615, 730}, blue},
    {"mix", {1165, 1281, 615, 730}, blue},
};

struct Caption
{
    const char* text;
    Box box;
};

// Each box is the tight extent of its caption's ink: CaptionsReachEachEdgeOfTheirBoxesAndNoFurther
// needs ink on all four edge lines and none in the three pixels around them.
const Caption captions[] = {
    {"QUENDLO", {33, 320, 36, 63}},           {"THRISK MORVANE", {396, 1203, 31, 102}},
    {"ANALOG FLANGER", {640, 957, 122, 146}}, {"SYNC", {783, 864, 198, 219}},
    {"DELAY", {248, 358, 505, 529}},          {"LFO", {1267, 1328, 505, 529}},
    {"WIDTH", {326, 424, 744, 765}},          {"SPEED", {541, 635, 744, 765}},
    {"FEEDBACK", {723, 878, 744, 765}},       {"COLOR", {960, 1062, 744, 765}},
    {"MIX", {1197, 1250, 744, 765}},          {"OUTPUT", {1365, 1485, 743, 764}},
};

// The + 1 turns the inclusive end into an exclusive one: for 151..454 the centre is (151 + 454 +
// 1) / 2 = 303, the middle of the 304 pixels.
juce::Point<double> centreOf(const Box& box)
{
    return {(box.x0 + box.x1 + 1) * 0.5, (box.y0 + box.y1 + 1) * 0.5};
}

/** White letters over the dark skin: the background, the glow and the discs all have little
    green, white ink has a lot. */
bool isInk(juce::Colour c)
{
    // A looser test than isWhite, so pixels that are only partly white still count as ink when the
    // edge test looks for a caption's extent.
    return c.getGreen() >= 96 && c.getRed() >= 96 && c.getBlue() >= 96;
}
bool isWhite(juce::Colour c)
{
    // Only near-solid white counts, used to check that a caption box is largely filled with
    // letters.
    return c.getRed() >= 245 && c.getGreen() >= 245 && c.getBlue() >= 245;
}

// The 1600 x 800 skin is decoded once for the whole suite and shared through a static pointer,
// which lives from SetUpTestSuite to TearDownTestSuite; the tests only read it.
class SkinTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { image = new juce::Image(decode(skin)); }
    static void TearDownTestSuite()
    {
        delete image;
        image = nullptr;
    }
    static juce::Image* image;
};

juce::Image* SkinTest::image = nullptr;

TEST_F(SkinTest, PngHeaderIs1600By800Rgba8BitsNotInterlaced)
{
    expectHeader(skin, 1600, 800);
}

// Goes through ImageCache::getFromMemory, the same call EditorTest's skin() helper uses, and
// checks that it yields the full-size image.
TEST_F(SkinTest, DecodesThroughTheImageCache)
{
    const auto cached = juce::ImageCache::getFromMemory(skin.data, skin.size);
    ASSERT_TRUE(cached.isValid());
    EXPECT_EQ(cached.getWidth(), 1600);
    EXPECT_EQ(cached.getHeight(), 800);
}

// Reads every pixel through a read-only BitmapData and counts those whose alpha is not 255.
TEST_F(SkinTest, EveryPixelIsOpaque)
{
    ASSERT_TRUE(image->isValid());
    const juce::Image::BitmapData pixels(*image, juce::Image::BitmapData::readOnly);
    int transparent = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (pixels.getPixelColour(x, y).getAlpha() != 255)
                ++transparent;
    EXPECT_EQ(transparent, 0);
}

// Six samples: each corner a few pixels in, and two points at mid-height near the left and right
// edges; each must be nearly black, with blue at least as high as red.
TEST_F(SkinTest, CornersShowTheNearBlackVioletBackground)
{
    for (const auto& [x, y] : {std::pair{2, 2}, {1597, 2}, {2, 797}, {1597, 797}, {1550, 400}, {50, 400}})
    {
        const auto c = image->getPixelAt(x, y);
        EXPECT_LE(c.getRed(), 12) << x << "," << y;
        EXPECT_LE(c.getGreen(), 12) << x << "," << y;
        EXPECT_LE(c.getBlue(), 40) << x << "," << y;
        EXPECT_GE(c.getBlue(), c.getRed()) << x << "," << y;
    }
}

// The grid steps 10 pixels over x 480..1110 and y 250..580, which is 64 by 34 = 2176 samples; more
// than half, 1088, must be bluer than the corner sample by over 20 and bluer than they are green.
TEST_F(SkinTest, CentreHasAVioletGlow)
{
    const auto corner = image->getPixelAt(4, 400);
    int glowing = 0;
    for (int y = 250; y < 590; y += 10)
        for (int x = 480; x < 1120; x += 10)
        {
            const auto c = image->getPixelAt(x, y);
            if (c.getBlue() > corner.getBlue() + 20 && c.getBlue() > c.getGreen())
                ++glowing;
        }
    EXPECT_GT(glowing, 64 * 34 / 2);
}

// Exact colour at the centre and on rings at 30, 60 and 85 percent of the radius: the delay disc
// is 304 pixels wide, so its radius is 152 and the outer ring lies about 129 pixels from its
// centre.
TEST_F(SkinTest, DiscsAreSolidAroundTheirCentres)
{
    for (const auto& disc : skinDiscs)
    {
        const auto centre = centreOf(disc.box);
        const double radius = (disc.box.x1 - disc.box.x0 + 1) * 0.5;
        EXPECT_EQ(distance(pixelAt(*image, centre.x, centre.y), disc.colour), 0) << disc.name;
        for (const double fraction : {0.3, 0.6, 0.85})
            for (const auto& p : ringPoints(centre, radius * fraction))
                EXPECT_EQ(distance(pixelAt(*image, p.x, p.y), disc.colour), 0)
                    << disc.name << " at " << p.x << "," << p.y;
    }
}

// A tolerance of 24 allows for the soft edge, one pixel inside each end of the box along the row
// and column through the centre.
TEST_F(SkinTest, DiscsFillTheirPixelRanges)
{
    for (const auto& disc : skinDiscs)
    {
        const auto centre = centreOf(disc.box);
        // One pixel in from each end of the ranges: the disc's colour.
        EXPECT_LE(distance(pixelAt(*image, disc.box.x0 + 1, centre.y), disc.colour), 24) << disc.name;
        EXPECT_LE(distance(pixelAt(*image, disc.box.x1 - 1, centre.y), disc.colour), 24) << disc.name;
        EXPECT_LE(distance(pixelAt(*image, centre.x, disc.box.y0 + 1), disc.colour), 24) << disc.name;
        EXPECT_LE(distance(pixelAt(*image, centre.x, disc.box.y1 - 1), disc.colour), 24) << disc.name;
    }
}

// Five pixels beyond the radius the skin must be far from the disc colour (some channel more than
// 80 off) and dark (red, green and blue summing under 240), so no disc spills past its box.
TEST_F(SkinTest, OutsideTheDiscsIsDarkBackground)
{
    for (const auto& disc : skinDiscs)
    {
        const auto centre = centreOf(disc.box);
        const double radius = (disc.box.x1 - disc.box.x0 + 1) * 0.5;
        for (const auto& p : ringPoints(centre, radius + 5.0))
        {
            const auto c = pixelAt(*image, p.x, p.y);
            EXPECT_GT(distance(c, disc.colour), 80) << disc.name << " at " << p.x << "," << p.y;
            EXPECT_LT(c.getRed() + c.getGreen() + c.getBlue(), 240)
                << disc.name << " at " << p.x << "," << p.y;
        }
    }
}

// Seven entries, one per disc; the editor's second speed slider shares the first one's place and
// has no entry of its own.
TEST_F(SkinTest, DiscsAreCentredUnderTheKnobs)
{
    // Each knob's area in editor pixels (the slider's bounds less the 20-pixel text box above),
    // doubled onto the skin.
    struct Knob
    {
        int x, y, width, height;
    };
    // In the order of skinDiscs, since entry i is checked against skinDiscs[i].
    const Knob knobs[] = {{66, 75, 170, 170}, {564, 75, 170, 170}, {149, 287, 80, 80}, {255, 287, 80, 80},
                          {360, 287, 80, 80}, {466, 287, 80, 80},  {572, 287, 80, 80}};
    for (size_t i = 0; i < std::size(knobs); ++i)
    {
        const auto& k = knobs[i];
        // For delay: 66 + 170 / 2 = 151 across and 75 + 20 + 150 / 2 = 170 down; its disc centre
        // (303, 341) halves to (151.5, 170.5), within the 1-pixel tolerance.
        const double knobX = k.x + k.width * 0.5, knobY = k.y + 20 + (k.height - 20) * 0.5;
        const auto disc = centreOf(skinDiscs[i].box);
        EXPECT_LE(std::abs(disc.x * 0.5 - knobX), 1.0) << skinDiscs[i].name;
        EXPECT_LE(std::abs(disc.y * 0.5 - knobY), 1.0) << skinDiscs[i].name;
    }
}

// More than an eighth of each box must be white: DELAY's box is 111 by 25 = 2775 pixels, so over
// 346.
TEST_F(SkinTest, CaptionsAreWhiteInsideTheirBoxes)
{
    for (const auto& caption : captions)
    {
        const auto& b = caption.box;
        int white = 0;
        for (int y = b.y0; y <= b.y1; ++y)
            for (int x = b.x0; x <= b.x1; ++x)
                if (isWhite(image->getPixelAt(x, y)))
                    ++white;
        const int area = (b.x1 - b.x0 + 1) * (b.y1 - b.y0 + 1);
        EXPECT_GT(white, area / 8) << caption.text;
    }
}

// Ink on the outermost row and column of each side shows the box is not too large; no ink in the
// three rows and columns beyond it shows it is not too small.
TEST_F(SkinTest, CaptionsReachEachEdgeOfTheirBoxesAndNoFurther)
{
    const auto inkInRow = [](int y, int x0, int x1)
    {
        for (int x = x0; x <= x1; ++x)
            if (isInk(image->getPixelAt(x, y)))
                return true;
        return false;
    };
    const auto inkInColumn = [](int x, int y0, int y1)
    {
        for (int y = y0; y <= y1; ++y)
            if (isInk(image->getPixelAt(x, y)))
                return true;
        return false;
    };

    for (const auto& caption : captions)
    {
        const auto& b = caption.box;
        EXPECT_TRUE(inkInRow(b.y0, b.x0, b.x1)) << caption.text << " top";
        EXPECT_TRUE(inkInRow(b.y1, b.x0, b.x1)) << caption.text << " bottom";
        EXPECT_TRUE(inkInColumn(b.x0, b.y0, b.y1)) << caption.text << " left";
        EXPECT_TRUE(inkInColumn(b.x1, b.y0, b.y1)) << caption.text << " right";

        // The rows above and below run three pixels wider than the box, so the diagonal corners
        // outside it are checked as well.
        for (int d = 1; d <= 3; ++d)
        {
            EXPECT_FALSE(inkInRow(b.y0 - d, b.x0 - 3, b.x1 + 3)) << caption.text << " above";
            EXPECT_FALSE(inkInRow(b.y1 + d, b.x0 - 3, b.x1 + 3)) << caption.text << " below";
            EXPECT_FALSE(inkInColumn(b.x0 - d, b.y0, b.y1)) << caption.text << " left of";
            EXPECT_FALSE(inkInColumn(b.x1 + d, b.y0, b.y1)) << caption.text << " right of";
        }
    }
}

//==============================================================================
// The toggle images

struct Toggle
{
    // Used in failure messages and, through the name generator below, in the test names.
    const char* name;
    Embedded png;
    // The colour the pill's body must show wherever the disc is not.
    juce::Colour pill;
    // The white disc's inclusive pixel extent in the 1080 x 512 image.
    Box disc;
};

// Both discs are 432 pixels square on rows 40..471, which gives the 216-pixel radius
// WhiteDiscAtItsEnd uses; the on disc sits at the right end, the off disc at the left.
const Toggle toggles[] = {
    {"on", toggleOn, juce::Colour(0xff00d54f), {597, 1028, 40, 471}},
    {"off", toggleOff, juce::Colour(0xff808080), {51, 482, 40, 471}},
};

// googletest calls this to print a parameter in failure output, so a failing case names its image
// instead of dumping the struct's bytes.
void PrintTo(const Toggle& toggle, std::ostream* os)
{
    *os << toggle.name;
}

// Each TEST_P below runs once per entry of toggles.
class ToggleImageTest : public ::testing::TestWithParam<Toggle>
{
};

TEST_P(ToggleImageTest, PngHeaderIs1080By512Rgba8BitsNotInterlaced)
{
    expectHeader(GetParam().png, 1080, 512);
}

TEST_P(ToggleImageTest, DecodesThroughTheImageCache)
{
    const auto cached = juce::ImageCache::getFromMemory(GetParam().png.data, GetParam().png.size);
    ASSERT_TRUE(cached.isValid());
    EXPECT_EQ(cached.getWidth(), 1080);
    EXPECT_EQ(cached.getHeight(), 512);
}

// Twelve samples must have zero alpha: the four image corners, four points near the corners that
// the rounded ends leave out, and points in the narrow margins at either end of the middle row.
TEST_P(ToggleImageTest, TransparentOutsideThePill)
{
    const auto image = decode(GetParam().png);
    ASSERT_TRUE(image.isValid());
    // The corners, which the semicircular ends leave out, and the margins left and right.
    for (const auto& [x, y] : {std::pair{0, 0},
                               {1079, 0},
                               {0, 511},
                               {1079, 511},
                               {60, 20},
                               {1019, 20},
                               {60, 491},
                               {1019, 491},
                               {3, 256},
                               {5, 256},
                               {1074, 256},
                               {1079, 256}})
        EXPECT_EQ(image.getPixelAt(x, y).getAlpha(), 0) << GetParam().name << " at " << x << "," << y;
}

TEST_P(ToggleImageTest, PillIsSolidInItsColourOverItsWholeSpan)
{
    const auto image = decode(GetParam().png);
    const auto& t = GetParam();
    // A disc starting right of column 540 marks the on image; the middle-row samples then come
    // from the left, away from it. For on (disc 597..1028) the nearest sample, 580, is 17 pixels
    // short of the disc; for off (51..482) the nearest is 500.
    const bool discOnRight = t.disc.x0 > 540;
    // Along the middle row, away from the disc, and along the top and bottom edge rows of the
    // straight part.
    std::vector<std::pair<int, int>> points{{540, 2},   {540, 509}, {300, 1},
                                            {780, 510}, {540, 20},  {540, 491}};
    const std::vector<int> middleRow =
        discOnRight ? std::vector<int>{9, 40, 300, 540, 580} : std::vector<int>{500, 540, 800, 1040, 1070};
    for (const int x : middleRow)
        points.push_back({x, 256});
    for (const auto& [x, y] : points)
        EXPECT_LE(distance(image.getPixelAt(x, y), t.pill), 2) << t.name << " at " << x << "," << y;
}

TEST_P(ToggleImageTest, WhiteDiscAtItsEnd)
{
    const auto image = decode(GetParam().png);
    const auto& t = GetParam();
    const auto centre = centreOf(t.disc);
    const auto white = juce::Colours::white;
    EXPECT_EQ(distance(pixelAt(image, centre.x, centre.y), white), 0) << t.name;
    // Rings at 108 and about 205 pixels, half and 95 percent of the 216-pixel radius, must be pure
    // white.
    for (const double fraction : {0.5, 0.95})
        for (const auto& p : ringPoints(centre, 216.0 * fraction))
            EXPECT_EQ(distance(pixelAt(image, p.x, p.y), white), 0) << t.name << " at " << p.x << "," << p.y;

    // Just inside and just outside the disc's ranges.
    EXPECT_LE(distance(pixelAt(image, t.disc.x0 + 1, centre.y), white), 8) << t.name;
    EXPECT_LE(distance(pixelAt(image, t.disc.x1 - 1, centre.y), white), 8) << t.name;
    EXPECT_LE(distance(pixelAt(image, centre.x, t.disc.y0 + 1), white), 8) << t.name;
    EXPECT_LE(distance(pixelAt(image, centre.x, t.disc.y1 - 1), white), 8) << t.name;
    // Three pixels outside each end of the disc's ranges must already be the pill colour, so no
    // band of another colour lies between disc and pill.
    EXPECT_LE(distance(pixelAt(image, t.disc.x0 - 3, centre.y), t.pill), 2) << t.name;
    EXPECT_LE(distance(pixelAt(image, t.disc.x1 + 3, centre.y), t.pill), 2) << t.name;
    EXPECT_LE(distance(pixelAt(image, centre.x, t.disc.y0 - 3), t.pill), 2) << t.name;
    EXPECT_LE(distance(pixelAt(image, centre.x, t.disc.y1 + 3), t.pill), 2) << t.name;
}

// The generator makes the instances end in "on" and "off" rather than in an index.
INSTANTIATE_TEST_SUITE_P(OnAndOff, ToggleImageTest, ::testing::ValuesIn(toggles),
                         [](const ::testing::TestParamInfo<Toggle>& info)
                         { return std::string(info.param.name); });

// Compares alpha at every one of the 1080 x 512 pixels of the two images.
TEST(ToggleImages, ShareOnePillOutline)
{
    // The white disc lies inside the pill, so both images are opaque and transparent in the same
    // places.
    const auto on = decode(toggleOn);
    const auto off = decode(toggleOff);
    ASSERT_TRUE(on.isValid() && off.isValid());
    int differing = 0;
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 1080; ++x)
            if (on.getPixelAt(x, y).getAlpha() != off.getPixelAt(x, y).getAlpha())
                ++differing;
    EXPECT_EQ(differing, 0);
}
} // namespace
