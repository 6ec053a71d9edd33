/*
 * Tests the theme's colour constants, its monospaced fonts and the squircle outline builder. The
 * colour table compares the stored ARGB words. A blend test paints labelDim over white and over
 * transparency. The font test checks face, height, boldness and kerning. The squircle tests walk
 * each path with statsOf, which counts subpaths, lines and closes and records every point. They
 * then check degenerate areas, the fallback to a plain rectangle, the four 17-point corners, the
 * radius clamp and how the exponent shapes a corner.
 */
#include "UiTestSupport.h"

#include <cmath>

namespace
{
using namespace velmora;

// points holds every start and line end in path order. Index 0 is the start, and each edge adds
// one point followed by its corner's 17, so the corners begin at 2, 20, 38 and 56.
struct PathStats
{
    int starts = 0;
    int lines = 0;
    int closes = 0;
    std::vector<juce::Point<float>> points;
};

PathStats statsOf(const juce::Path& path)
{
    PathStats s;
    juce::Path::Iterator it(path);

    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath:
                ++s.starts;
                s.points.emplace_back(it.x1, it.y1);
                break;
            case juce::Path::Iterator::lineTo:
                ++s.lines;
                s.points.emplace_back(it.x1, it.y1);
                break;
            // closePath carries no coordinates of its own, so no point is recorded.
            case juce::Path::Iterator::closePath:
                ++s.closes;
                break;
            // Curves fail the test but add no point, so the indices into points would then be off.
            case juce::Path::Iterator::quadraticTo:
            case juce::Path::Iterator::cubicTo:
                ADD_FAILURE() << "squircle should contain only straight segments";
                break;
        }
    }

    return s;
}

// Reference for the cases where squircle must give exactly a rectangle, compared with Path's
// operator==.
juce::Path rectanglePath(juce::Rectangle<float> r)
{
    juce::Path p;
    p.addRectangle(r);
    return p;
}

TEST(Theme, ColoursHaveTheirArgbValues)
{
    const struct
    {
        // Held by reference, so each case reads the theme's own object.
        const juce::Colour& colour;
        juce::uint32 argb;
    } cases[] = {
        {theme::bg, 0xFF050505},         {theme::faceTop, 0xFF181210},   {theme::faceBottom, 0xFF0D0908},
        {theme::faceEdge, 0xFF130E0B},   {theme::woodLight, 0xFFD9B98A}, {theme::woodDark, 0xFF3A2C20},
        {theme::woodShadow, 0xFF2B2118}, {theme::amber, 0xFFE8902A},     {theme::labelDim, 0x998A7666},
        {theme::labelCream, 0xFFEFE6D8},
    };

    for (const auto& c : cases)
        EXPECT_EQ(c.colour.getARGB(), c.argb) << c.colour.toDisplayString(true);
}

TEST(Theme, LabelDimBlendsWithWhatLiesBeneath)
{
    // The last argument clears the image to transparent, so pixel 1 has nothing beneath labelDim.
    juce::Image image(juce::Image::ARGB, 2, 1, true);
    {
        juce::Graphics g(image);
        g.setColour(juce::Colours::white);
        g.fillRect(0, 0, 1, 1);
        g.setColour(theme::labelDim);
        // labelDim is laid over both pixels; only pixel 0 has white under it.
        g.fillRect(0, 0, 2, 1);
    }

    // Over white the result is lighter than over nothing: the 60 % alpha lets the ground through.
    const auto overWhite = image.getPixelAt(0, 0);
    const auto overNothing = image.getPixelAt(1, 0);
    EXPECT_EQ(overWhite.getAlpha(), 255);
    EXPECT_EQ(overNothing.getAlpha(), 0x99);
    // The margin of 40 demands that white raise red well above labelDim's own red, not merely by
    // rounding.
    EXPECT_GT(overWhite.getRed(), theme::labelDim.getRed() + 40);
}

TEST(Theme, FontsAskForTheDefaultMonospacedFace)
{
    // mono takes a height and a bold flag; monoTracked adds an extra kerning factor.
    const auto plain = theme::mono(12.0f, false);
    const auto bold = theme::mono(9.0f, true);
    const auto tracked = theme::monoTracked(13.0f, true, 0.12f);

    for (const auto& font : {plain, bold, tracked})
        EXPECT_EQ(font.getTypefaceName(), juce::Font::getDefaultMonospacedFontName());

    EXPECT_FLOAT_EQ(plain.getHeight(), 12.0f);
    EXPECT_FALSE(plain.isBold());
    EXPECT_FLOAT_EQ(bold.getHeight(), 9.0f);
    EXPECT_TRUE(bold.isBold());
    EXPECT_FLOAT_EQ(plain.getExtraKerningFactor(), 0.0f);
    EXPECT_FLOAT_EQ(tracked.getExtraKerningFactor(), 0.12f);
    EXPECT_TRUE(tracked.isBold());

    // Tracking widens the lettering.
    EXPECT_GT(juce::GlyphArrangement::getStringWidth(theme::monoTracked(12.0f, false, 0.12f), "VELMORA"),
              juce::GlyphArrangement::getStringWidth(theme::mono(12.0f, false), "VELMORA") + 1.0f);
}

TEST(Squircle, DegenerateAreasGiveEmptyPaths)
{
    // Zero width, zero height, negative width and negative height. The radius and exponent are
    // valid, so only the area decides.
    const juce::Rectangle<float> areas[] = {{0, 0, 0, 10}, {0, 0, 10, 0}, {5, 5, -3, 10}, {5, 5, 10, -1}};

    for (const auto& area : areas)
        EXPECT_TRUE(theme::squircle(area, 4.0f, 4.5f).isEmpty()) << area.toString();
}

TEST(Squircle, TinyOrNegativeRadiusGivesExactlyTheRectangle)
{
    const juce::Rectangle<float> area(3, 4, 40, 20);
    const struct
    {
        juce::Rectangle<float> area;
        float radius;
    } cases[] = {
        {area, -5.0f},         // negative
        {area, 0.0f},          // none
        {area, 0.5f},          // at the threshold
        {{3, 4, 40, 1}, 6.0f}, // clamps to half of a 1-px side
        {area, std::nanf("")}, // not a number
    };

    // A match means squircle produced the rectangle's own elements and no corner points.
    for (const auto& c : cases)
        EXPECT_TRUE(theme::squircle(c.area, c.radius, 4.5f) == rectanglePath(c.area))
            << c.area.toString() << " radius " << c.radius;

    // Just above the threshold the corners are rounded.
    EXPECT_FALSE(theme::squircle(area, 0.6f, 4.5f) == rectanglePath(area));
}

TEST(Squircle, OutlineHasFourCornersOfSeventeenPointsAndIsClosed)
{
    // Radius 11 fits the 100 x 60 area unclamped, so the start point is 11 px in along the top
    // edge, at (21, 20).
    const auto s = statsOf(theme::squircle({10, 20, 100, 60}, 11.0f, 4.5f));

    EXPECT_EQ(s.starts, 1);
    // One line per edge plus seventeen per corner. The start adds the one extra point counted in
    // the size check.
    EXPECT_EQ(s.lines, 4 * 17 + 4);
    EXPECT_EQ(s.closes, 1);
    ASSERT_EQ(s.points.size(), 1u + 4u + 4u * 17u);

    // The first point of each corner repeats the end of the edge before it.
    EXPECT_EQ(s.points[1], s.points[2]);
    EXPECT_EQ(s.points[19], s.points[20]);
    EXPECT_EQ(s.points[37], s.points[38]);
    EXPECT_EQ(s.points[55], s.points[56]);
    EXPECT_EQ(s.points[0], juce::Point<float>(21.0f, 20.0f));
}

TEST(Squircle, RadiusClampsToHalfTheShorterSide)
{
    // 50 clamps to half of the 10-px height, giving 5-px corners.
    const auto path = theme::squircle({0, 0, 20, 10}, 50.0f, 4.5f);
    const auto s = statsOf(path);

    EXPECT_EQ(path.getBounds(), juce::Rectangle<float>(0, 0, 20, 10));
    ASSERT_EQ(s.points.size(), 73u);
    // 5-px corners: the top edge runs from x 5 to 15 ...
    EXPECT_EQ(s.points[0], juce::Point<float>(5.0f, 0.0f));
    EXPECT_EQ(s.points[1], juce::Point<float>(15.0f, 0.0f));
    // ... and the right side has no straight part: the corners meet at half height.
    EXPECT_NEAR(s.points[18].x, 20.0f, 1.0e-4f);
    EXPECT_NEAR(s.points[18].y, 5.0f, 1.0e-4f);
    // points[19] ends a right edge of zero length, so it equals the corner's last point.
    EXPECT_EQ(s.points[19], juce::Point<float>(20.0f, 5.0f));
}

TEST(Squircle, ExponentBelowTwoIsTreatedAsCircular)
{
    const juce::Rectangle<float> area(0, 0, 50, 30);
    const auto circular = theme::squircle(area, 8.0f, 2.0f);

    // Exponent 1 and NaN give exactly the exponent-2 path.
    EXPECT_TRUE(theme::squircle(area, 8.0f, 1.0f) == circular);
    EXPECT_TRUE(theme::squircle(area, 8.0f, std::nanf("")) == circular);

    // Circular corners: every corner point lies on the circle around the corner's centre.
    const auto s = statsOf(circular);
    // Indices 2 to 18 are the first corner. With radius 8 in a 50 x 30 area its centre is (42, 8),
    // the top-right corner moved inwards by the radius.
    for (size_t i = 2; i <= 18; ++i)
        EXPECT_NEAR(s.points[i].getDistanceFrom({42.0f, 8.0f}), 8.0f, 1.0e-3f) << i;

    // A higher exponent pushes the corner's middle point outwards, towards the square corner.
    const auto squarer = statsOf(theme::squircle(area, 8.0f, 4.5f));
    // points[10] is the middle of that corner's seventeen points.
    EXPECT_GT(squarer.points[10].getDistanceFrom({42.0f, 8.0f}),
              s.points[10].getDistanceFrom({42.0f, 8.0f}) + 1);
}

} // namespace
