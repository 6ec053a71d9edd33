#include "../velmora_ui.h"

namespace velmora
{

namespace
{
constexpr int bottomBand = 27; // value row and caption row together
constexpr int valueRowHeight = 14;
constexpr int captionRowHeight = 13;
constexpr int gridSteps = 256;

// Reads the first number in a text: a digit, or a sign or point directly followed by a digit,
// starts it. Clamped to +-1e9 so that absurd input cannot push the search off any scale.
bool firstNumber(juce::String const& text, double& out)
{
    auto p = text.getCharPointer();

    for (;;)
    {
        const auto c = *p;
        if (c == 0)
            return false;

        if (juce::CharacterFunctions::isDigit(c))
            break;

        if ((c == '+' || c == '-' || c == '.') && juce::CharacterFunctions::isDigit(*(p + 1)))
            break;

        ++p;
    }

    const auto value = juce::CharacterFunctions::readDoubleValue(p);
    if (std::isnan(value))
        return false;

    out = juce::jlimit(-1.0e9, 1.0e9, value);
    return true;
}

// How far the number in a displayed text lies from the typed one; the largest double when the
// text shows no number, so that such texts never win.
double distanceOf(juce::String const& shown, double target)
{
    double number = 0.0;
    return firstNumber(shown, number) ? std::abs(number - target) : std::numeric_limits<double>::max();
}

// The first of the points lo + (hi - lo) * i / 256 whose text is closest to target, or lo when
// no text has a number.
double closestOnGrid(VelmoraKnob::Formatter const& formatter, double lo, double hi, double target)
{
    auto best = lo;
    auto bestDistance = std::numeric_limits<double>::max();

    for (int i = 0; i <= gridSteps; ++i)
    {
        const auto v = lo + (hi - lo) * i / gridSteps;
        const auto d = distanceOf(formatter(v), target);
        if (d < bestDistance)
        {
            bestDistance = d;
            best = v;
        }
    }

    return best;
}
} // namespace

//==============================================================================
VelmoraKnob::VelmoraKnob(juce::AudioProcessorValueTreeState& state, juce::String const& parameterID,
                         juce::String const& captionText, Formatter formatterToUse)
    : caption(captionText.toUpperCase())
    , formatter(std::move(formatterToUse))
{
    rotary.setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag);
    rotary.setTextBoxStyle(juce::Slider::NoTextBox, true, 0, 0);
    rotary.setRotaryParameters(1.25f * juce::MathConstants<float>::pi, 2.75f * juce::MathConstants<float>::pi,
                               true);
    rotary.setScrollWheelEnabled(true);
    rotary.setMouseDragSensitivity(KnobRotary::normalSensitivity);
    addAndMakeVisible(rotary);

    rotary.onValueChange = [this] { refreshValueText(); };
    rotary.onNudge = [this](int direction, bool coarse) { nudge(direction, coarse); };

    // JUCE's attachment would bind nothing for an unknown ID (and assert); the dial then works
    // on its own and typed or nudged values go straight to it.
    parameter = state.getParameter(parameterID);
    if (parameter != nullptr)
        attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment>(
            state, parameterID, rotary);

    editor.setMultiLine(false, true);
    editor.setReturnKeyStartsNewLine(false);
    editor.setTabKeyUsedAsCharacter(false);
    editor.setSelectAllWhenFocused(true);
    editor.setJustification(juce::Justification::centred);
    editor.setBorder(juce::BorderSize<int>(0));
    editor.setIndents(0, 0);
    editor.setFont(theme::mono(11.0f, false));
    editor.setColour(juce::TextEditor::textColourId, theme::amber);
    editor.setColour(juce::TextEditor::backgroundColourId, theme::faceEdge);
    editor.setColour(juce::TextEditor::outlineColourId, theme::woodDark);
    editor.setColour(juce::TextEditor::focusedOutlineColourId, theme::amber);
    editor.setColour(juce::TextEditor::highlightColourId, theme::amber.withAlpha(0.3f));
    editor.setColour(juce::TextEditor::highlightedTextColourId, theme::labelCream);
    editor.setColour(juce::CaretComponent::caretColourId, theme::amber);

    editor.onReturnKey = [this]
    {
        commitTextEntry();
        endTextEntry();
    };
    editor.onEscapeKey = [this] { endTextEntry(); };
    // JUCE reports a focus loss later, from the message loop, and hiding the field is itself a
    // focus loss: by then Return, Escape or Tab may have ended the entry, and Tab round the window
    // may even have reopened it. Only a loss that still stands (a click elsewhere, the window going
    // to the background) commits; otherwise Escape would apply the text it was meant to drop.
    editor.onFocusLost = [this]
    {
        if (!editor.isVisible() || editor.hasKeyboardFocus(true))
            return;

        commitTextEntry();
        endTextEntry();
    };
    editor.onTab = [this]
    {
        tabToNextKnob();
        return true;
    };

    addChildComponent(editor);
    refreshValueText();
}

void VelmoraKnob::refreshValueText()
{
    auto text = formatter ? formatter(rotary.getValue()) : juce::String();
    if (text == valueText)
        return;

    valueText = std::move(text);
    repaint();
}

juce::Rectangle<int> VelmoraKnob::valueRow() const
{
    const auto b = getLocalBounds();
    return {b.getX(), b.getY() + b.getHeight() - std::min(b.getHeight(), bottomBand), b.getWidth(),
            std::min(b.getHeight(), valueRowHeight)};
}

juce::Rectangle<int> VelmoraKnob::captionRow() const
{
    const auto b = getLocalBounds();
    const auto h = std::min(b.getHeight(), captionRowHeight);
    return {b.getX(), b.getBottom() - h, b.getWidth(), h};
}

void VelmoraKnob::beginTextEntry()
{
    editor.setText(valueText, false);
    editor.setVisible(true);
    editor.grabKeyboardFocus();
    editor.selectAll();
}

void VelmoraKnob::endTextEntry()
{
    if (!editor.isVisible())
        return;

    // The dial takes the focus back only from the field: when the entry ends because the user
    // clicked another control, or another window, the focus stays where the user put it.
    const auto fieldHadFocus = editor.hasKeyboardFocus(true);
    editor.setVisible(false);

    if (fieldHadFocus)
        rotary.grabKeyboardFocus();
}

void VelmoraKnob::commitTextEntry()
{
    double value = 0.0;
    if (valueForText(editor.getText(), formatter, rotary.getMinimum(), rotary.getMaximum(),
                     rotary.getInterval(), value))
        setValueWithGesture(value);
}

bool VelmoraKnob::setValueFromText(juce::String const& text)
{
    double value = 0.0;
    if (!valueForText(text, formatter, rotary.getMinimum(), rotary.getMaximum(), rotary.getInterval(), value))
        return false;

    setValueWithGesture(value);
    return true;
}

bool VelmoraKnob::valueForText(juce::String const& text, Formatter const& display, double lo, double hi,
                               double interval, double& out)
{
    const auto typed = text.trim();
    if (typed.isEmpty() || !(lo < hi) || !display)
        return false;

    const auto grid = [lo, hi](int i) { return lo + (hi - lo) * i / gridSteps; };
    double found = lo;

    if (display(grid(gridSteps / 2)).containsAnyOf("0123456789"))
    {
        double target = 0.0;
        if (!firstNumber(typed, target))
            return false;

        // Coarse over the whole range, then fine around the best coarse point: the display's own
        // rounding decides which values carry the typed number.
        const auto best = closestOnGrid(display, lo, hi, target);
        const auto step = (hi - lo) / gridSteps;
        found = closestOnGrid(display, std::max(lo, best - step), std::min(best + step, hi), target);
    }
    else
    {
        int first = -1;
        int last = -1;

        for (int i = 0; i <= gridSteps; ++i)
        {
            const auto shown = display(grid(i)).trim();
            const auto matches = shown.equalsIgnoreCase(typed) || shown.startsWithIgnoreCase(typed);

            if (matches)
            {
                first = first < 0 ? i : first;
                last = i;
            }
            else if (first >= 0)
            {
                break;
            }
        }

        if (first < 0)
            return false;

        found = grid((first + last) / 2);
    }

    if (interval > 0.0)
    {
        // std::round takes halves away from zero.
        found = lo + interval * std::round((found - lo) / interval);
    }

    out = juce::jlimit(lo, hi, found);
    return true;
}

void VelmoraKnob::setValueWithGesture(double value)
{
    if (parameter == nullptr)
    {
        rotary.setValue(value, juce::sendNotificationSync);
        return;
    }

    const auto normalised = juce::jlimit(0.0f, 1.0f, parameter->convertTo0to1(static_cast<float>(value)));
    if (std::abs(normalised - parameter->getValue()) < 1.0e-7f)
        return;

    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost(normalised);
    parameter->endChangeGesture();
}

void VelmoraKnob::nudge(int direction, bool coarse)
{
    const auto lo = rotary.getMinimum();
    const auto hi = rotary.getMaximum();
    const auto range = hi - lo;
    if (range <= 0.0)
        return;

    const auto interval = rotary.getInterval();
    const auto step = interval > 0.0 ? interval : range / 200.0;
    const auto target = rotary.getValue() + direction * step * (coarse ? 10.0 : 1.0);
    setValueWithGesture(juce::jlimit(lo, hi, target));
}

VelmoraKnob* VelmoraKnob::nextKnob()
{
    auto* top = getTopLevelComponent();
    if (top == nullptr)
        return nullptr;

    std::vector<VelmoraKnob*> knobs;
    std::function<void(juce::Component&)> visit = [&](juce::Component& c)
    {
        if (auto* knob = dynamic_cast<VelmoraKnob*>(&c))
        {
            knobs.push_back(knob);
            return;
        }

        for (auto* child : c.getChildren())
            visit(*child);
    };
    visit(*top);

    const auto it = std::find(knobs.begin(), knobs.end(), this);
    if (it == knobs.end())
        return nullptr;

    const auto index = static_cast<size_t>(it - knobs.begin());
    return knobs[(index + 1) % knobs.size()];
}

void VelmoraKnob::tabToNextKnob()
{
    // Found first: committing may change what the window shows.
    auto* next = nextKnob();
    commitTextEntry();
    endTextEntry();

    if (next != nullptr && next != this)
        next->beginTextEntry();
}

int VelmoraKnob::faceSizeFor(juce::Rectangle<int> area, int columns, int rows)
{
    const auto nc = std::max(columns, 1);
    const auto nr = std::max(rows, 1);
    const auto byWidth = area.getWidth() / nc - 20;
    const auto byHeight = (area.getHeight() - 8 * nr + 8) / nr - bottomBand;
    return juce::jlimit(40, 64, std::min(byWidth, byHeight));
}

int VelmoraKnob::layoutGrid(juce::Rectangle<int> area, std::vector<std::unique_ptr<VelmoraKnob>>& knobs,
                            int maxColumns)
{
    const auto n = static_cast<int>(knobs.size());
    if (n == 0)
        return 64;

    const auto columns = maxColumns >= 1 ? std::min(n, maxColumns) : 1;
    const auto rows = (n + columns - 1) / columns;
    const auto s = faceSizeFor(area, columns, rows);

    const auto cellWidth = s + 20;
    const auto knobHeight = s + bottomBand;
    const auto rowPitch = s + 35; // 8 px between rows
    const auto gridWidth = std::min(cellWidth * columns, area.getWidth());
    const auto gridHeight = std::min(rowPitch * rows - 8, area.getHeight());
    const auto x0 = area.getX() + (area.getWidth() - gridWidth) / 2;
    const auto y0 = area.getY() + (area.getHeight() - gridHeight) / 2;

    for (int i = 0; i < n; ++i)
    {
        if (auto& knob = knobs[static_cast<size_t>(i)])
            knob->setBounds(x0 + (i % columns) * cellWidth, y0 + (i / columns) * rowPitch, cellWidth,
                            knobHeight);
    }

    return s;
}

void VelmoraKnob::mouseDown(const juce::MouseEvent& e)
{
    if (valueRow().contains(e.getPosition()))
        beginTextEntry();
}

void VelmoraKnob::paint(juce::Graphics& g)
{
    g.setColour(theme::amber);
    g.setFont(theme::mono(11.0f, false));
    g.drawText(valueText, valueRow(), juce::Justification::centred);

    g.setColour(theme::labelDim);
    g.setFont(theme::monoTracked(10.0f, true, 0.12f));
    g.drawFittedText(caption, captionRow(), juce::Justification::centred, 1, 0.75f);
}

void VelmoraKnob::resized()
{
    const auto b = getLocalBounds();
    const auto faceHeight = std::max(b.getHeight() - bottomBand, 0);
    const auto s = std::min(faceHeight, b.getWidth());
    rotary.setBounds(b.getX() + (b.getWidth() - s) / 2, b.getY() + (faceHeight - s) / 2, s, s);
    editor.setBounds(valueRow());
}

} // namespace velmora
