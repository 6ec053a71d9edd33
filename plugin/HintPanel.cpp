#include "PluginEditor.h"

#include "policy/Verification.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace theme = velmora::theme;
using velmora::policy::ChainSettings;

namespace
{
constexpr int titleHeight = 18;
constexpr int rowHeight = 15;
constexpr int valueIndent = 10;
constexpr size_t maxTextBytes = 95;

// Whole numbers on the panel round halves away from zero (72.5 % shows 73 %). Values that do not
// fit an int are pinned rather than left to an undefined conversion.
int roundAway(double value)
{
    if (std::isnan(value))
        return 0;
    const double rounded = std::round(value);
    if (rounded >= static_cast<double>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (rounded <= static_cast<double>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(rounded);
}

// Length of text as it fits the row buffer: at most 95 bytes, never ending inside a UTF-8
// sequence, so a cut text still reads back as valid UTF-8.
size_t fittedLength(const char* text)
{
    size_t n = 0;
    while (n < maxTextBytes && text[n] != '\0')
        ++n;
    if (text[n] != '\0')
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

const char* driveWord(velmora::policy::DriveCharacter c)
{
    switch (static_cast<int>(c))
    {
        case 0:
            return "Mild";
        case 1:
            return "Moderate";
        default:
            return "Hot";
    }
}

const char* hpWord(velmora::policy::HpMode m)
{
    switch (static_cast<int>(m))
    {
        case 0:
            return "off";
        case 1:
            return "100";
        default:
            return "300";
    }
}

const char* colourWord(velmora::policy::ColourCharacter c)
{
    switch (static_cast<int>(c))
    {
        case 0:
            return "Fat";
        case 1:
            return "Warm";
        default:
            return "Bright";
    }
}
} // namespace

VelmoraSondrelEditor::HintPanel::HintPanel() = default;
VelmoraSondrelEditor::HintPanel::~HintPanel() = default;

void VelmoraSondrelEditor::HintPanel::setRow(int index, const char* text, bool alert, bool heading)
{
    if (index < 0)
        return;
    if (text == nullptr)
        text = "";

    const auto slot = static_cast<size_t>(index);
    if (slot >= rows.size())
        rows.resize(slot + 1);

    // Compared before any string is built, so an unchanged tick costs no allocation.
    auto& row = rows[slot];
    const size_t length = fittedLength(text);
    if (row.alert == alert && row.heading == heading && std::strlen(row.buffer) == length &&
        std::memcmp(row.buffer, text, length) == 0)
        return;

    std::memcpy(row.buffer, text, length);
    row.buffer[length] = '\0';
    row.text = juce::String::fromUTF8(row.buffer, static_cast<int>(length));
    row.alert = alert;
    row.heading = heading;
    repaint();
}

void VelmoraSondrelEditor::HintPanel::trimTo(int count)
{
    const auto keep = static_cast<size_t>(juce::jmax(0, count));
    if (keep < rows.size())
    {
        rows.resize(keep);
        repaint();
    }
}

juce::String VelmoraSondrelEditor::HintPanel::text() const
{
    auto result = title;
    for (const auto& row : rows)
        result << "\n" << row.text;
    return result;
}

void VelmoraSondrelEditor::HintPanel::setCollapsed(bool shouldBeCollapsed)
{
    if (collapsed == shouldBeCollapsed)
        return;
    collapsed = shouldBeCollapsed;
    repaint();
}

void VelmoraSondrelEditor::HintPanel::setTitle(const char* newTitle)
{
    if (title == newTitle)
        return;
    title = newTitle;
    repaint();
}

// The separators below are a middle dot (UTF-8 C2 B7) with a space on each side.
void VelmoraSondrelEditor::HintPanel::showChain(const ChainSettings& s)
{
    setTitle("CHAIN HINT");

    char line[128];
    setRow(0, "STAGE", false, true);
    std::snprintf(line, sizeof(line), "%+.1f dB \xC2\xB7 width %d%%", s.stage.gainDb,
                  roundAway(s.stage.widthFactor * 100.0));
    setRow(1, line, false, false);

    setRow(2, "CHARGE", false, true);
    std::snprintf(line, sizeof(line), "%s %.1f \xC2\xB7 HP %s \xC2\xB7 mix %d%%",
                  driveWord(s.charge.driveCharacter), s.charge.drive, hpWord(s.charge.hpMode),
                  roundAway(s.charge.mixPercent));
    setRow(3, line, false, false);
    std::snprintf(line, sizeof(line), "comp %.1f \xC2\xB7 %s %.1f", s.charge.comp,
                  colourWord(s.charge.colour), s.charge.colourAmount);
    setRow(4, line, false, false);

    setRow(5, "TONE", false, true);
    std::snprintf(line, sizeof(line), "low %+.1f \xC2\xB7 pres %+.1f \xC2\xB7 high %+.1f", s.tone.lowDb,
                  s.tone.presenceDb, s.tone.highDb);
    setRow(6, line, false, false);

    setRow(7, "CLIP", false, true);
    std::snprintf(line, sizeof(line), "ceil %.1f \xC2\xB7 knee %d%% \xC2\xB7 tilt %d%%", s.clip.ceilingDb,
                  roundAway(s.clip.kneePercent), roundAway(s.clip.tiltPercent));
    setRow(8, line, false, false);

    setRow(9, "LIMIT", false, true);
    std::snprintf(line, sizeof(line), "ceil %.1f dBTP \xC2\xB7 atk %d ms", s.limit.ceilingDbtp,
                  roundAway(s.limit.attackMs));
    setRow(10, line, false, false);

    trimTo(11);
}

void VelmoraSondrelEditor::HintPanel::showVerification(const Readout& r, const Profile& p)
{
    setTitle("VERIFY");

    const auto v = velmora::policy::verify(r, p);

    char line[128];
    setRow(0, "LOUDNESS", false, true);
    std::snprintf(line, sizeof(line), "%+.1f vs target \xC2\xB7 %s", v.loudnessDifferenceDb,
                  v.loudnessPasses ? "PASS" : "FAIL");
    setRow(1, line, !v.loudnessPasses, false);

    setRow(2, "TRUE PEAK", false, true);
    std::snprintf(line, sizeof(line), "%.2f dBTP \xC2\xB7 %s", v.truePeakDbtp,
                  v.truePeakPasses ? "PASS" : "FAIL");
    setRow(3, line, !v.truePeakPasses, false);

    setRow(4, "AAC RISK", false, true);
    setRow(5, v.aacRisk ? "TP over -1.0 dBTP" : "clear", v.aacRisk, false);

    setRow(6, "CREST", false, true);
    std::snprintf(line, sizeof(line), "%.1f dB", r.crestDb);
    setRow(7, line, false, false);

    trimTo(8);
}

void VelmoraSondrelEditor::HintPanel::mouseDown(const juce::MouseEvent& event)
{
    // Only the title strip toggles; the rows below take no clicks.
    if (event.getEventRelativeTo(this).getPosition().y <= titleHeight - 1)
    {
        collapsed = !collapsed;
        repaint();
    }
}

void VelmoraSondrelEditor::HintPanel::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const int strip = juce::jmin(height, titleHeight);

    g.setColour(theme::labelDim);
    g.setFont(theme::monoTracked(9.0f, true, 0.12f));
    g.drawText(title, 0, 0, width, strip, juce::Justification::centredLeft, false);

    const auto cx = static_cast<float>(width - 8);
    const auto cy = static_cast<float>(strip / 2);
    juce::Path triangle;
    if (collapsed)
        triangle.addTriangle(cx - 4.0f, cy - 3.0f, cx + 4.0f, cy - 3.0f, cx, cy + 3.0f);
    else
        triangle.addTriangle(cx - 4.0f, cy + 3.0f, cx + 4.0f, cy + 3.0f, cx, cy - 3.0f);
    g.setColour(theme::amber);
    g.fillPath(triangle);

    if (collapsed)
        return;

    int y = strip;
    for (const auto& row : rows)
    {
        const int h = juce::jmin(rowHeight, height - y);
        if (h <= 0)
            break;

        if (row.heading)
        {
            g.setColour(theme::labelDim);
            g.setFont(theme::monoTracked(9.0f, true, 0.12f));
            g.drawText(row.text, 0, y, width, h, juce::Justification::centredLeft, false);
        }
        else
        {
            g.setColour(row.alert ? theme::labelCream : theme::amber);
            g.setFont(theme::mono(10.0f, false));
            g.drawText(row.text, valueIndent, y, juce::jmax(width - valueIndent, 0), h,
                       juce::Justification::centredLeft, false);
        }
        y += h;
    }
}
