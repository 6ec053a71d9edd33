/*
 * Drives and draws the needle meter. A 30 Hz timer pulls a value from the source, replaces
 * non-finite values with the rest value, and eases needleValue toward it with advance, repainting
 * only when the needle has moved more than 0.001. paint works out the dial geometry from the
 * current bounds and rebuilds the cached face through rebuildFace when the bounds or pixel scale
 * differ from the last build. It then copies the face and strokes the needle and hub over it.
 * angleFor maps values to angles for both the printed ticks and the needle, so the two always
 * agree on mode and range.
 */
#include "../velmora_ui.h"

namespace velmora
{

namespace
{
constexpr float halfSwing = 0.663f; // radians either side of straight up
constexpr float sinHalfSwing = 0.61548406f;
constexpr double riseMs = 50.0;
constexpr double fallMs = 300.0;
constexpr double maxTickGapMs = 100.0;
constexpr double repaintThreshold = 0.001;
constexpr float minimumRadius = 8.0f;

// The texture is the same on every rebuild: fixed seeds for the wood blobs and the grain.
constexpr juce::int64 blobSeed = 1592609297;   // 0x5EED4A11
constexpr juce::int64 grainSeed = -1640531527; // 0x9E3779B9 as a signed 32-bit number

// Point at distance radius from pivot, with the angle clockwise from straight up; y is negated
// because screen y grows downward, so angle 0 gives pivot minus (0, radius).
juce::Point<float> onRadius(juce::Point<float> pivot, float radius, float angle) noexcept
{
    return pivot + juce::Point<float>(std::sin(angle), -std::cos(angle)) * radius;
}
} // namespace

NeedleMeter::NeedleMeter(std::function<double()> sourceToUse, Mode modeToUse, Range rangeToUse,
                         juce::String const& captionText)
    : source(std::move(sourceToUse))
    , mode(modeToUse)
    , range(rangeToUse)
    , caption(captionText.toUpperCase())
    , needleValue(rangeToUse.start)
    , lastPaintedValue(rangeToUse.start)
{
    // Purely a display: clicks pass through to whatever lies beneath.
    setInterceptsMouseClicks(false, false);
    startTimerHz(30);
}

// For example, range 0 to -20 and value -5 give 0.25; the 1e-9 guard returns 0 instead of dividing
// by a near-zero width.
double NeedleMeter::progressFor(double value, Range r) noexcept
{
    const auto width = r.end - r.start;
    return std::abs(width) < 1.0e-9 ? 0.0 : (value - r.start) / width;
}

double NeedleMeter::advance(double current, double target, Range r, double elapsedMs) noexcept
{
    // Written as a negated test so that a NaN elapsed time also leaves the needle where it is.
    if (!(elapsedMs > 0.0))
        return current;

    // Direction is judged by progress, not raw value, so a range whose start exceeds its end still
    // moves fast toward its end and slowly back.
    const auto tau = progressFor(target, r) > progressFor(current, r) ? riseMs : fallMs;
    // Exponential approach: one 33.3 ms tick rising gives k = 1 - e^(-0.667), about 0.49, so the
    // needle covers about half the remaining gap.
    const auto k = 1.0 - std::exp(-elapsedMs / tau);
    return current + (target - current) * k;
}

float NeedleMeter::angleFor(double value) const noexcept
{
    const auto progress = progressFor(value, range);
    // Written so that NaN rests at the start rather than producing a NaN angle.
    const auto p = static_cast<float>(progress > 1.0 ? 1.0 : (progress > 0.0 ? progress : 0.0));
    // Normal mode sweeps from -halfSwing at p = 0 to +halfSwing at p = 1; reversed mirrors that,
    // resting at +halfSwing on the right.
    return mode == Mode::reversed ? halfSwing - 2.0f * halfSwing * p : -halfSwing + 2.0f * halfSwing * p;
}

double NeedleMeter::scaleStep(Range r) noexcept
{
    const auto span = std::abs(r.end - r.start);

    // Takes the smallest listed step giving at most five intervals; for a span of 24, steps 0.5 to
    // 3 give too many, and 5 gives 4.8, so ticks fall at 0, 5, 10, 15, 20.
    for (const auto s : {0.5, 1.0, 2.0, 3.0, 5.0, 6.0, 10.0, 12.0, 20.0, 30.0})
        if (span / s <= 5.0)
            return s;

    // Only spans above 150 reach here, and they get four equal intervals.
    return span / 4.0;
}

std::vector<NeedleMeter::Tick> NeedleMeter::scaleTicks() const
{
    const auto lo = std::min(range.start, range.end);
    const auto hi = std::max(range.start, range.end);
    const auto step = scaleStep(range);
    std::vector<Tick> ticks;

    // The step rule allows at most six ticks; the count also ends the loop for ranges so large
    // that adding the step no longer changes the value.
    auto v = lo;
    // The 1% tolerance keeps the top tick when repeated addition lands a hair above hi.
    for (int i = 0; i < 8 && v <= hi + 0.01 * step; ++i, v += step)
    {
        const auto rounded = std::round(v); // halves away from zero
        // Adding zero turns -0 into 0.
        const auto shown = (mode == Mode::reversed ? std::abs(rounded) : rounded) + 0.0;
        // The tick keeps its unrounded value so its mark sits at its true angle; only the label is
        // rounded.
        ticks.push_back({v, juce::String::formatted("%.0f", shown)});
    }

    return ticks;
}

void NeedleMeter::timerCallback()
{
    const auto now = juce::Time::getMillisecondCounterHiRes();
    // A long stall counts as 100 ms and a clock stepping back as no time at all.
    const auto dt = lastTickMs > 0.0 ? juce::jlimit(0.0, maxTickGapMs, now - lastTickMs) : 1000.0 / 30.0;
    lastTickMs = now;

    // Without a source the needle drifts back to its rest value.
    auto target = source ? source() : range.start;
    // One NaN or infinity would otherwise stay in the needle for good.
    if (!std::isfinite(target))
        target = range.start;

    needleValue = advance(needleValue, target, range, dt);

    // Compared with the last repainted value, not the last tick, so slow creep still repaints once
    // it adds up past the threshold.
    if (std::abs(needleValue - lastPaintedValue) > repaintThreshold)
    {
        lastPaintedValue = needleValue;
        repaint();
    }
}

NeedleMeter::Geometry NeedleMeter::geometry() const noexcept
{
    const auto b = getLocalBounds().toFloat();
    Geometry geo;
    const auto w = std::max(b.getWidth() - 2.0f, 0.0f);
    const auto h = std::max(b.getHeight() - 2.0f, 0.0f);
    // A 1 px inset on every side; with a caption, up to 12 px at the bottom is reserved for it.
    geo.faceArea = {b.getX() + 1.0f, b.getY() + 1.0f, w, h};
    geo.captionHeight = caption.isNotEmpty() ? std::min(h, 12.0f) : 0.0f;
    geo.dialHeight = h - geo.captionHeight;
    // sin(0.663) keeps the swung radius 6 px inside either side.
    geo.radius = std::min(geo.dialHeight - 12.0f, (w / 2.0f - 6.0f) / sinHalfSwing);
    // Half a radius below the dial's middle puts the arc's top at dialHeight/2 - radius/2, 6 px in
    // the example, pivot (60, 82).
    geo.pivot = {w / 2.0f, geo.dialHeight / 2.0f + geo.radius / 2.0f};
    return geo;
}

void NeedleMeter::rebuildFace(juce::Rectangle<float> area, float scale)
{
    const auto geo = geometry();
    const auto w = area.getWidth();
    const auto h = area.getHeight();
    const auto r = geo.radius;
    const auto pivot = geo.pivot;

    // Sized in physical pixels, at least 1x1, while all drawing below uses logical units through
    // the scale transform.
    face = juce::Image(juce::Image::ARGB, std::max(juce::roundToInt(w * scale), 1),
                       std::max(juce::roundToInt(h * scale), 1), true);
    const auto outline = theme::squircle({0.0f, 0.0f, w, h}, 11.0f, 4.5f);

    {
        // Scoped so that the vector layers are finished before the grain pass reads the pixels
        // directly.
        juce::Graphics g(face);
        g.addTransform(juce::AffineTransform::scale(scale));

        g.setColour(theme::faceEdge);
        g.fillPath(outline);

        {
            // The clip to the outline is undone at the end of this block, before the arc and ticks
            // are drawn.
            juce::Graphics::ScopedSaveState clipped(g);
            g.reduceClipRegion(outline);

            const juce::Point<float> glowCentre(w / 2.0f, pivot.y - 0.42f * r);
            juce::ColourGradient glow(theme::woodLight.withAlpha(0.95f), glowCentre,
                                      theme::amber.withAlpha(0.46f), glowCentre.translated(1.85f * r, 0.0f),
                                      true);
            glow.addColour(0.34, theme::amber.withAlpha(0.9f));
            glow.addColour(0.7, theme::amber.withAlpha(0.66f));
            g.setGradientFill(glow);
            g.fillPath(outline);

            juce::Random blobs(blobSeed);
            // Sixteen faint radial spots, each fading from 6% alpha to nothing over its size.
            for (int i = 0; i < 16; ++i)
            {
                // One statement per draw: the order of the numbers is part of the texture.
                const auto size = r * (0.22f + 0.55f * blobs.nextFloat());
                const auto bx = w * blobs.nextFloat();
                const auto by = h * blobs.nextFloat();
                const auto colour = blobs.nextBool() ? theme::woodLight : theme::woodShadow;
                g.setGradientFill(juce::ColourGradient(colour.withAlpha(0.06f), bx, by,
                                                       colour.withAlpha(0.0f), bx + size, by, true));
                g.fillEllipse(bx - size, by - size, 2.0f * size, 2.0f * size);
            }

            const juce::Point<float> centre(w / 2.0f, h / 2.0f);
            juce::ColourGradient vignette(theme::woodShadow.withAlpha(0.0f), centre,
                                          theme::woodShadow.withAlpha(0.26f),
                                          centre.translated(0.85f * std::max(w, h), 0.0f), true);
            vignette.addColour(0.7, theme::woodShadow.withAlpha(0.03f));
            g.setGradientFill(vignette);
            g.fillPath(outline);
        }

        juce::Path arc;
        arc.addCentredArc(pivot.x, pivot.y, 0.9f * r, 0.9f * r, 0.0f, -halfSwing, halfSwing, true);
        g.setColour(theme::woodShadow.withAlpha(0.8f));
        g.strokePath(arc, juce::PathStrokeType(1.2f));

        g.setFont(theme::mono(9.0f, false));

        // Each tick mark runs from 0.8 to 0.9 of the radius, with its label centred at 0.66.
        for (const auto& tick : scaleTicks())
        {
            const auto a = angleFor(tick.value);
            g.setColour(theme::woodShadow);
            g.drawLine({onRadius(pivot, 0.8f * r, a), onRadius(pivot, 0.9f * r, a)}, 1.4f);
            g.setColour(theme::faceEdge);
            g.drawText(tick.label,
                       juce::Rectangle<float>(26.0f, 11.0f).withCentre(onRadius(pivot, 0.66f * r, a)),
                       juce::Justification::centred);
        }

        if (caption.isNotEmpty())
        {
            g.setColour(theme::woodShadow);
            g.setFont(theme::monoTracked(9.0f, true, 0.12f));
            g.drawText(caption, juce::Rectangle<float>(0.0f, geo.dialHeight, w, geo.captionHeight),
                       juce::Justification::centred);
        }
    }

    // Grain: each cell of about one logical pixel is made a little lighter or darker, and now and
    // then one noticeably darker, like the pores of the wood.
    {
        // One random factor per cell: at scale 2 each factor covers a 2x2 block.
        const auto cell = std::max(juce::roundToInt(scale), 1);
        juce::Random grain(grainSeed);
        juce::Image::BitmapData pixels(face, juce::Image::BitmapData::readWrite);

        for (int cy = 0; cy < pixels.height; cy += cell)
            for (int cx = 0; cx < pixels.width; cx += cell)
            {
                // The factor lies between about 0.9725 and 1.0275; roughly 0.15% of cells drop to
                // 0.9 instead.
                auto f = 1.0f + (grain.nextFloat() - 0.5f) * 0.055f;
                if (grain.nextFloat() > 0.9985f)
                    f = 0.9f;

                for (int y = cy; y < std::min(cy + cell, pixels.height); ++y)
                    for (int x = cx; x < std::min(cx + cell, pixels.width); ++x)
                    {
                        const auto c = pixels.getPixelColour(x, y);
                        // Fully transparent pixels outside the outline are skipped, so the corners
                        // stay clear.
                        if (c.getAlpha() != 0)
                            pixels.setPixelColour(x, y, c.withMultipliedBrightness(f));
                    }
            }
    }

    {
        // A fresh context after the pixel pass, so the glass sheen lies over the grain rather than
        // being grained itself.
        juce::Graphics g(face);
        g.addTransform(juce::AffineTransform::scale(scale));
        g.reduceClipRegion(outline);

        juce::Path glass;
        glass.startNewSubPath(-0.1f * w, 0.62f * h);
        glass.lineTo(0.62f * w, -0.1f * h);
        glass.lineTo(1.1f * w, -0.1f * h);
        glass.lineTo(-0.1f * w, 1.05f * h);
        glass.closeSubPath();
        g.setGradientFill(juce::ColourGradient(theme::labelCream.withAlpha(0.16f), -0.05f * w, -0.05f * h,
                                               theme::labelCream.withAlpha(0.0f), 0.26f * w, 0.26f * h,
                                               false));
        g.fillPath(glass);
    }
}

void NeedleMeter::paint(juce::Graphics& g)
{
    const auto geo = geometry();
    // Below an 8 px radius nothing is drawn and no face is built, which is why getFaceImage can
    // stay invalid.
    if (geo.radius < minimumRadius)
        return;

    // Clamping to 1 to 4 bounds the size of the cached image.
    const auto scale = juce::jlimit(1.0f, 4.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto bounds = getLocalBounds();

    if (!face.isValid() || bounds != faceBounds || !juce::exactlyEqual(scale, faceScale))
    {
        rebuildFace(geo.faceArea, scale);
        faceBounds = bounds;
        faceScale = scale;
    }

    // stretchToFit maps the physical-pixel image back onto the logical face area.
    g.drawImage(face, geo.faceArea, juce::RectanglePlacement::stretchToFit);

    // geo.pivot is relative to the face area, so it is moved into component coordinates here.
    const auto pivot = geo.faceArea.getPosition() + geo.pivot;
    const auto r = geo.radius;
    juce::Path needle;
    // A line from 0.88 of the radius above the pivot to a short tail below it, then rotated and
    // moved onto the pivot.
    needle.startNewSubPath(0.0f, -0.88f * r);
    needle.lineTo(0.0f, 0.06f * r);
    const auto placed = juce::AffineTransform::rotation(angleFor(needleValue)).translated(pivot);
    const juce::PathStrokeType::JointStyle joints = juce::PathStrokeType::curved;
    const juce::PathStrokeType::EndCapStyle ends = juce::PathStrokeType::rounded;

    g.setColour(theme::woodShadow.withAlpha(0.35f));
    // A wider, translucent copy offset by (1, 1.5) is drawn first as the needle's shadow.
    g.strokePath(needle, juce::PathStrokeType(3.6f, joints, ends), placed.translated(1.0f, 1.5f));
    g.setColour(theme::bg);
    g.strokePath(needle, juce::PathStrokeType(2.0f, joints, ends), placed);

    // At least 3 px, so the hub stays visible on small dials.
    const auto hubRadius = std::max(0.06f * r, 3.0f);
    const auto hub = juce::Rectangle<float>(2.0f * hubRadius, 2.0f * hubRadius).withCentre(pivot);
    g.setColour(theme::bg);
    g.fillEllipse(hub);
    g.setColour(theme::woodLight.withAlpha(0.5f));
    g.drawEllipse(hub, 1.0f);
}

} // namespace velmora
