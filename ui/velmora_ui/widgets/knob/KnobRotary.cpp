/*
 * Implements the dial of a knob as a juce::Slider subclass. A mouse press picks the drag
 * sensitivity from Shift and a release resets it, arrow keys go to onNudge when it is set, and
 * paint draws the track arc, the value arc, the face and the pointer from the slider's rotary
 * parameters and its current value.
 */
#include "../../velmora_ui.h"

namespace velmora
{

KnobRotary::KnobRotary()
{
    setWantsKeyboardFocus(true);
}

void KnobRotary::mouseDown(const juce::MouseEvent& e)
{
    // The sensitivity is set before the base class handles the press, so the whole drag uses it;
    // mouseUp restores the normal sensitivity only after the base class has finished.
    setMouseDragSensitivity(e.mods.isShiftDown() ? fineSensitivity : normalSensitivity);
    grabKeyboardFocus();
    juce::Slider::mouseDown(e);
}

void KnobRotary::mouseUp(const juce::MouseEvent& e)
{
    juce::Slider::mouseUp(e);
    setMouseDragSensitivity(normalSensitivity);
}

bool KnobRotary::keyPressed(const juce::KeyPress& key)
{
    int direction = 0;
    if (key.isKeyCode(juce::KeyPress::upKey) || key.isKeyCode(juce::KeyPress::rightKey))
        direction = 1;
    else if (key.isKeyCode(juce::KeyPress::downKey) || key.isKeyCode(juce::KeyPress::leftKey))
        direction = -1;

    // Without an onNudge handler, arrow keys fall through to the slider's own key handling.
    if (direction != 0 && onNudge)
    {
        onNudge(direction, key.getModifiers().isShiftDown());
        return true;
    }

    return juce::Slider::keyPressed(key);
}

void KnobRotary::paint(juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto d = std::min(bounds.getWidth(), bounds.getHeight());
    if (d < 8.0f)
        return;

    const auto cx = bounds.getX() + bounds.getWidth() * 0.5f;
    const auto cy = bounds.getY() + bounds.getHeight() * 0.5f;
    // The arc is drawn with a stroke as thick as 11/60 of the radius, and the radius is 120/131 of
    // the half size, which keeps the stroke inside the bounds.
    const auto radius = d * 0.5f * 0.9160305f;   // 120/131 of the half size
    const auto thickness = radius * 0.18333334f; // 11/60
    const auto face = radius * 0.7f;

    const auto rotaryParameters = getRotaryParameters();
    const auto a0 = rotaryParameters.startAngleRadians;
    const auto a1 = rotaryParameters.endAngleRadians;
    const auto proportion = static_cast<float>(valueToProportionOfLength(getValue()));
    const auto pointerAngle = a0 + proportion * (a1 - a0);

    const auto arc = [&](float from, float to, juce::Colour colour)
    {
        // At the minimum value pointerAngle equals a0, so the value arc would have zero length; it
        // is skipped instead of stroking an empty path.
        if (std::abs(to - from) < 0.0001f)
            return;

        juce::Path path;
        path.addCentredArc(cx, cy, radius, radius, 0.0f, from, to, true);
        g.setColour(colour);
        g.strokePath(path, juce::PathStrokeType(thickness, juce::PathStrokeType::curved,
                                                juce::PathStrokeType::rounded));
    };

    arc(a0, a1, theme::woodShadow);
    arc(a0, pointerAngle, theme::amber);

    g.setGradientFill(juce::ColourGradient(theme::faceTop, cx, cy - 0.35f * face, theme::faceEdge, cx,
                                           cy + 1.15f * face, true));
    g.fillEllipse(cx - face, cy - face, 2.0f * face, 2.0f * face);

    const auto haloSize = std::max(2.0f * face + 1.0f, 0.0f);
    g.setColour(theme::bg.withAlpha(0.6f));
    g.drawEllipse({cx - face - 0.5f, cy - face - 0.5f, haloSize, haloSize}, 1.0f);

    g.setColour(theme::woodDark);
    g.drawEllipse({cx - face, cy - face, 2.0f * face, 2.0f * face}, 1.0f);

    juce::Path pointer;
    // The pointer is built around the origin pointing straight up, along negative y, then rotated
    // by pointerAngle and moved to the centre by the transform.
    pointer.startNewSubPath(0.0f, -0.6f * radius);
    pointer.lineTo(0.0f, -0.23333334f * radius); // 7/30
    g.setColour(theme::amber);
    g.strokePath(pointer,
                 juce::PathStrokeType(radius * 0.11666667f, juce::PathStrokeType::curved,
                                      juce::PathStrokeType::rounded),
                 juce::AffineTransform::rotation(pointerAngle).translated(cx, cy));
}

} // namespace velmora
