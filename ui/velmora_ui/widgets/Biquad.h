#pragma once

namespace velmora
{

/** One second-order section in normalised form (a0 = 1): the building block of the EQ graph's
    response curve. A default section is flat. */
struct Biquad
{
    /** The filter shapes the section can be designed as (the Audio EQ Cookbook's peaking EQ, low and
        high shelf, high-pass, low-pass and notch, with the bandwidth given as Q). */
    enum class Shape
    {
        flat,
        bell,
        lowShelf,
        highShelf,
        highPass,
        lowPass,
        notch
    };

    double b0 = 1.0;
    double b1 = 0.0;
    double b2 = 0.0;
    double a1 = 0.0;
    double a2 = 0.0;

    // Running state for an owner that filters audio with the section; the graph never touches it.
    double x1 = 0.0;
    double x2 = 0.0;
    double y1 = 0.0;
    double y2 = 0.0;

    /** Designs a section with its coefficients divided by a0. gainDb is used by the bell and the
        shelves only. A Q that is not above 0, or settings that give no finite section (a NaN among
        the values used), give a flat section, so a bad value from an owner can never poison the
        summed response. */
    static Biquad design(Shape shape, double f0, double q, double gainDb, double sampleRate) noexcept;

    /** Magnitude of the response at hz for the given sample rate, in dB. */
    double responseDb(double hz, double sampleRate) const noexcept;

    /** The same, for a frequency given as the cosine and sine of -w and of -2w (w = 2 pi hz / fs), so
        that several sections at one frequency share the trigonometry. */
    double responseDb(double cos1, double sin1, double cos2, double sin2) const noexcept;
};

} // namespace velmora
