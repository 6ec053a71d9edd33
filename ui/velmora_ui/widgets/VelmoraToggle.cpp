#include "../velmora_ui.h"

namespace velmora
{

VelmoraToggle::VelmoraToggle(juce::String const& caption)
    : juce::Button(caption)
{
    setButtonText(caption);
}

void VelmoraToggle::attachTo(juce::AudioProcessorValueTreeState& state, juce::String const& parameterID)
{
    // JUCE's attachment asserts and binds nothing for an unknown ID; refuse it up front instead.
    if (state.getParameter(parameterID) == nullptr)
        return;

    setClickingTogglesState(true);

    // The new binding exists before the old one goes, so the button is never left unbound.
    attachment =
        std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment>(state, parameterID, *this);
}

void VelmoraToggle::paintButton(juce::Graphics& g, bool highlighted, bool down)
{
    const auto on = getToggleState();
    const auto w = getWidth();
    const auto h = getHeight();
    const juce::Rectangle<float> plate(1.0f, 1.0f, static_cast<float>(std::max(w - 2, 0)),
                                       static_cast<float>(std::max(h - 2, 0)));

    auto plateColour = on ? theme::amber : theme::faceEdge;

    if (highlighted || down)
        plateColour = plateColour.brighter(0.08f);

    g.setColour(plateColour);
    g.fillRoundedRectangle(plate, 3.0f);

    if (!on)
    {
        g.setColour(theme::woodDark);
        g.drawRoundedRectangle(plate, 3.0f, 1.0f);
    }

    const auto font = theme::monoTracked(10.0f, true, 0.12f);
    g.setFont(font);
    g.setColour((on ? theme::faceEdge : theme::labelDim).withMultipliedAlpha(isEnabled() ? 1.0f : 0.5f));

    // The same text insets as JUCE's own text buttons, so lettering lines up with theirs.
    const auto yIndent = std::min(4, proportionOfHeight(0.3f));
    const auto cornerSize = std::min(h, w) / 2;
    const auto fontHeight = juce::roundToInt(font.getHeight() * 0.6f);
    const auto leftIndent = std::min(fontHeight, 2 + cornerSize / (isConnectedOnLeft() ? 4 : 2));
    const auto rightIndent = std::min(fontHeight, 2 + cornerSize / (isConnectedOnRight() ? 4 : 2));
    const auto textWidth = w - leftIndent - rightIndent;

    if (textWidth > 0)
        g.drawFittedText(getButtonText(), leftIndent, yIndent, textWidth, h - 2 * yIndent,
                         juce::Justification::centred, 2);
}

} // namespace velmora
