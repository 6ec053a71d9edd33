#include "UiTestSupport.h"

#include <complex>
#include <limits>

namespace
{
using velmora::Biquad;
using Shape = velmora::Biquad::Shape;

constexpr double fs = 48000.0;
const double minusThreeDb = 20.0 * std::log10(std::sqrt(0.5)); // -3.0103

TEST(Biquad, DefaultSectionIsFlat)
{
    const Biquad flat;
    EXPECT_EQ(flat.b0, 1.0);
    for (const auto c : {flat.b1, flat.b2, flat.a1, flat.a2, flat.x1, flat.x2, flat.y1, flat.y2})
        EXPECT_EQ(c, 0.0);

    for (const auto hz : {0.0, 20.0, 1000.0, 23999.0})
        EXPECT_NEAR(flat.responseDb(hz, fs), 0.0, 1e-9) << hz;
}

// Magnitudes the cookbook designs reach exactly: a bell's gain at its centre, a shelf's full gain
// at one end, 0 dB at the other and half the gain at its corner, a high- or low-pass at Q 0.7071
// 3 dB down at its corner (|H| = Q there), and a notch's null.
TEST(Biquad, ShapesMeetTheirKnownMagnitudes)
{
    const struct
    {
        Shape shape;
        double f0, q, gainDb;
        double hz;
        double expectedDb;
        double tolerance;
    } cases[] = {
        {Shape::bell, 1000.0, 1.0, 6.0, 1000.0, 6.0, 1e-9},
        {Shape::bell, 250.0, 4.0, -12.0, 250.0, -12.0, 1e-9},
        {Shape::bell, 8000.0, 0.3, 18.0, 8000.0, 18.0, 1e-9},
        {Shape::bell, 1000.0, 1.0, 6.0, 10.0, 0.0, 0.01},      // far below
        {Shape::lowShelf, 300.0, 0.7071, 9.0, 0.0, 9.0, 1e-9}, // DC
        {Shape::lowShelf, 300.0, 0.7071, 9.0, 24000.0, 0.0, 1e-9},
        {Shape::lowShelf, 300.0, 0.7071, 9.0, 300.0, 4.5, 1e-9},
        {Shape::highShelf, 5000.0, 0.7071, -6.0, 0.0, 0.0, 1e-9},
        {Shape::highShelf, 5000.0, 0.7071, -6.0, 24000.0, -6.0, 1e-9},
        {Shape::highShelf, 5000.0, 0.7071, -6.0, 5000.0, -3.0, 1e-9},
        {Shape::highPass, 100.0, std::sqrt(0.5), 0.0, 100.0, minusThreeDb, 1e-9},
        {Shape::highPass, 100.0, 2.0, 0.0, 100.0, 20.0 * std::log10(2.0), 1e-9},
        {Shape::highPass, 100.0, std::sqrt(0.5), 0.0, 24000.0, 0.0, 1e-9},
        {Shape::highPass, 100.0, std::sqrt(0.5), 0.0, 10.0, -40.0, 0.01}, // 12 dB per octave
        {Shape::lowPass, 2000.0, std::sqrt(0.5), 0.0, 2000.0, minusThreeDb, 1e-9},
        {Shape::lowPass, 2000.0, std::sqrt(0.5), 0.0, 0.0, 0.0, 1e-9},
        {Shape::notch, 1000.0, 2.0, 0.0, 0.0, 0.0, 1e-9},
        {Shape::notch, 1000.0, 2.0, 0.0, 24000.0, 0.0, 1e-9},
        {Shape::flat, 1000.0, 2.0, 12.0, 1000.0, 0.0, 1e-9},
    };

    for (const auto& c : cases)
    {
        const auto s = Biquad::design(c.shape, c.f0, c.q, c.gainDb, fs);
        EXPECT_NEAR(s.responseDb(c.hz, fs), c.expectedDb, c.tolerance)
            << "shape " << static_cast<int>(c.shape) << " f0 " << c.f0 << " at " << c.hz;
    }

    // The notch has a true zero at its centre; the 1e-12 floor keeps it finite.
    const auto notchDepth = Biquad::design(Shape::notch, 1000.0, 2.0, 0.0, fs).responseDb(1000.0, fs);
    EXPECT_LT(notchDepth, -200.0);
    EXPECT_GE(notchDepth, -240.0 - 1e-9);

    // The ends of a high- and low-pass: the same true zeros.
    EXPECT_LT(Biquad::design(Shape::highPass, 100.0, 0.7, 0.0, fs).responseDb(0.0, fs), -200.0);
    EXPECT_LT(Biquad::design(Shape::lowPass, 100.0, 0.7, 0.0, fs).responseDb(24000.0, fs), -200.0);
}

TEST(Biquad, BellWithoutGainIsExactlyFlat)
{
    const auto s = Biquad::design(Shape::bell, 1234.0, 3.0, 0.0, fs);
    EXPECT_EQ(s.b0, 1.0);
    EXPECT_EQ(s.b1, s.a1);
    EXPECT_EQ(s.b2, s.a2);
    EXPECT_EQ(s.responseDb(1234.0, fs), 20.0 * std::log10(1.0 + 1e-12));
}

// Runs the section's difference equation on an impulse and measures the response's magnitude at hz
// by a direct Fourier sum: an independent account of what the coefficients do to a signal.
double impulseResponseDb(const Biquad& s, double hz)
{
    constexpr int length = 1 << 16;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    std::complex<double> sum;
    const auto w = juce::MathConstants<double>::twoPi * hz / fs;

    for (int n = 0; n < length; ++n)
    {
        const auto x = n == 0 ? 1.0 : 0.0;
        const auto y = s.b0 * x + s.b1 * x1 + s.b2 * x2 - s.a1 * y1 - s.a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        sum += y * std::polar(1.0, -w * n);
    }

    return 20.0 * std::log10(std::abs(sum));
}

TEST(Biquad, ResponseAgreesWithTheImpulseResponse)
{
    const struct
    {
        Shape shape;
        double f0, q, gainDb;
    } sections[] = {
        {Shape::bell, 1000.0, 1.5, 7.5},       {Shape::bell, 150.0, 0.5, -10.0},
        {Shape::lowShelf, 200.0, 0.7071, 6.0}, {Shape::highShelf, 6000.0, 1.0, -8.0},
        {Shape::highPass, 80.0, 0.7071, 0.0},  {Shape::lowPass, 9000.0, 1.2, 0.0},
        {Shape::notch, 3000.0, 3.0, 0.0},
    };

    for (const auto& sec : sections)
    {
        const auto s = Biquad::design(sec.shape, sec.f0, sec.q, sec.gainDb, fs);

        for (const auto hz : {31.0, 440.0, 997.0, 2500.0, 12345.0})
            EXPECT_NEAR(s.responseDb(hz, fs), impulseResponseDb(s, hz), 1e-6)
                << "shape " << static_cast<int>(sec.shape) << " at " << hz;
    }
}

TEST(Biquad, SettingsWithoutAFiniteSectionGiveAFlatOne)
{
    constexpr auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        double f0, q, gainDb;
        std::initializer_list<Shape> shapes;
    } cases[] = {
        {1000.0, 0.0, 6.0, {Shape::bell, Shape::lowShelf, Shape::highPass, Shape::notch}},
        {1000.0, -1.0, 6.0, {Shape::bell, Shape::highShelf, Shape::lowPass, Shape::notch}},
        {1000.0, nan, 6.0, {Shape::bell, Shape::lowShelf, Shape::highPass, Shape::notch}},
        {nan, 1.0, 6.0, {Shape::bell, Shape::highShelf, Shape::lowPass, Shape::notch}},
        {1000.0, 1.0, nan, {Shape::bell, Shape::lowShelf, Shape::highShelf}},
    };

    for (const auto& c : cases)
        for (const auto shape : c.shapes)
        {
            const auto s = Biquad::design(shape, c.f0, c.q, c.gainDb, fs);
            EXPECT_EQ(s.b0, 1.0) << static_cast<int>(shape) << ": " << c.f0 << " " << c.q << " " << c.gainDb;
            EXPECT_EQ(s.a1, 0.0);
            EXPECT_EQ(s.responseDb(500.0, fs), s.responseDb(5000.0, fs));
        }

    // A gain nobody reads does not spoil the shapes without one.
    const auto highPass = Biquad::design(Shape::highPass, 1000.0, 0.7071, nan, fs);
    EXPECT_NEAR(highPass.responseDb(1000.0, fs), 20.0 * std::log10(0.7071), 1e-9);
}

} // namespace
