/*
 * Designs one normalised second-order section from the cookbook formulas and measures its
 * magnitude at a frequency. design computes the terms that every shape shares, lets the switch
 * fill in the raw coefficients and a0, and divides through by a0. It falls back to a flat section
 * when any result is not finite. The two-argument responseDb only prepares the trigonometry for
 * the four-argument one.
 */
#include "../velmora_ui.h"

namespace velmora
{

Biquad Biquad::design(Shape shape, double f0, double q, double gainDb, double sampleRate) noexcept
{
    // A Q at or below zero designs a finite but unstable section, which must not reach a curve either.
    if (!(q > 0.0))
        return {};

    // Example: f0 = 1000 and fs = 48000 give w = 2 pi / 48 ≈ 0.131 rad, and with q = 0.707 alpha ≈
    // 0.131 / 1.414 ≈ 0.092. An fs of 0 makes w infinite or NaN, which the finiteness check below
    // turns into a flat section.
    const auto w = juce::MathConstants<double>::twoPi * f0 / sampleRate;
    const auto cs = std::cos(w);
    const auto sn = std::sin(w);
    const auto alpha = sn / (2.0 * q);
    // A is the square root of the linear gain: gainDb = 6 gives A ≈ 1.41, so the bell reaches A
    // squared ≈ 2 at f0. beta feeds only the shelves.
    const auto A = std::pow(10.0, gainDb / 40.0);
    const auto beta = 2.0 * std::sqrt(A) * alpha;

    double a0 = 1.0;
    Biquad s;

    switch (shape)
    {
        case Shape::bell:
            a0 = 1.0 + alpha / A;
            s.b0 = 1.0 + alpha * A;
            s.b1 = -2.0 * cs;
            s.b2 = 1.0 - alpha * A;
            s.a1 = -2.0 * cs;
            s.a2 = 1.0 - alpha / A;
            break;
        case Shape::lowShelf:
            a0 = (A + 1.0) + (A - 1.0) * cs + beta;
            s.b0 = A * ((A + 1.0) - (A - 1.0) * cs + beta);
            s.b1 = 2.0 * A * ((A - 1.0) - (A + 1.0) * cs);
            s.b2 = A * ((A + 1.0) - (A - 1.0) * cs - beta);
            s.a1 = -2.0 * ((A - 1.0) + (A + 1.0) * cs);
            s.a2 = (A + 1.0) + (A - 1.0) * cs - beta;
            break;
        case Shape::highShelf:
            a0 = (A + 1.0) - (A - 1.0) * cs + beta;
            s.b0 = A * ((A + 1.0) + (A - 1.0) * cs + beta);
            s.b1 = -2.0 * A * ((A - 1.0) + (A + 1.0) * cs);
            s.b2 = A * ((A + 1.0) + (A - 1.0) * cs - beta);
            s.a1 = 2.0 * ((A - 1.0) - (A + 1.0) * cs);
            s.a2 = (A + 1.0) - (A - 1.0) * cs - beta;
            break;
        case Shape::highPass:
            a0 = 1.0 + alpha;
            s.b0 = (1.0 + cs) / 2.0;
            s.b1 = -(1.0 + cs);
            s.b2 = (1.0 + cs) / 2.0;
            s.a1 = -2.0 * cs;
            s.a2 = 1.0 - alpha;
            break;
        case Shape::lowPass:
            a0 = 1.0 + alpha;
            s.b0 = (1.0 - cs) / 2.0;
            s.b1 = 1.0 - cs;
            s.b2 = (1.0 - cs) / 2.0;
            s.a1 = -2.0 * cs;
            s.a2 = 1.0 - alpha;
            break;
        case Shape::notch:
            a0 = 1.0 + alpha;
            s.b0 = 1.0;
            s.b1 = -2.0 * cs;
            s.b2 = 1.0;
            s.a1 = -2.0 * cs;
            s.a2 = 1.0 - alpha;
            break;
        // Returns before the division, since the default section is already normalised and flat.
        case Shape::flat:
            return {};
    }

    s.b0 /= a0;
    s.b1 /= a0;
    s.b2 /= a0;
    s.a1 /= a0;
    s.a2 /= a0;

    for (const auto c : {s.b0, s.b1, s.b2, s.a1, s.a2})
        if (!std::isfinite(c))
            return {};

    return s;
}

double Biquad::responseDb(double hz, double sampleRate) const noexcept
{
    const auto theta = -juce::MathConstants<double>::twoPi * hz / sampleRate;
    return responseDb(std::cos(theta), std::sin(theta), std::cos(2.0 * theta), std::sin(2.0 * theta));
}

double Biquad::responseDb(double cos1, double sin1, double cos2, double sin2) const noexcept
{
    // H = (b0 + b1 z + b2 z^2) / (1 + a1 z + a2 z^2) with z = e^(-iw), written out in real and
    // imaginary parts.
    const auto nr = b0 + b1 * cos1 + b2 * cos2;
    const auto ni = b1 * sin1 + b2 * sin2;
    const auto dr = 1.0 + a1 * cos1 + a2 * cos2;
    const auto di = a1 * sin1 + a2 * sin2;
    const auto magnitude = std::sqrt((nr * nr + ni * ni) / (dr * dr + di * di));
    // The small offset keeps log10 finite where a notch zero makes the magnitude 0, putting the
    // floor at about -240 dB.
    return 20.0 * std::log10(magnitude + 1e-12);
}

} // namespace velmora
