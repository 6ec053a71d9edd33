/*
 * Formats a chain suggestion or a verification into a title and rows of text, and draws them in a
 * strip that can collapse to its title. showChain and showVerification build each line with
 * snprintf and pass it to setRow, then trimTo drops rows left over from the other mode. setRow
 * copies the text into the row's fixed buffer only when text or flags differ, and repaints just
 * the ink of the old and new glyphs. rowArea places rows under an 18 px title strip, and
 * rowTextFor lays out the cached text that paint draws. rowTexts may lag behind rows, so each path
 * that reads it grows it first.
 */
#include "HintPanel.h"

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
// One byte short of Row::buffer's 96, leaving room for the terminating zero written in setRow.
constexpr size_t maxTextBytes = 95;

// Whole numbers on the panel round halves away from zero (72.5 % shows 73 %). Values that do not
// fit an int are pinned rather than left to an undefined conversion.
int roundAway(double value)
{
    // NaN compares false against both limits below, so it is caught first and shown as 0;
    // infinities reach the clamps, so +inf gives INT_MAX.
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
    // When the loop stopped at 95 with text left, text[n] is the first byte cut off. If it is a
    // continuation byte (10xxxxxx), n steps back to that sequence's lead byte, which is cut as
    // well. Example: a middle dot at bytes 94 and 95 makes text[95] 0xB7, so n goes to 94 and 94
    // bytes are kept.
    if (text[n] != '\0')
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80)
            --n;
    return n;
}

const char* driveWord(velmora::policy::DriveCharacter c)
{
    // Any value other than 0 or 1 falls to the default word, as in the two functions below.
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

HintPanel::HintPanel()
    : headingFont(theme::monoTracked(9.0f, true, 0.12f))
    , valueFont(theme::mono(10.0f, false))
{
}

HintPanel::~HintPanel() = default;

void HintPanel::setRow(int index, const char* text, bool alert, bool heading)
{
    // Negative indices are ignored; a larger index grows rows, and any rows it skips stay empty.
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
    // strlen works on the stored buffer because every stored text ends with a zero at its fitted
    // length; a new row's zeroed buffer reads as empty.
    if (row.alert == alert && row.heading == heading && std::strlen(row.buffer) == length &&
        std::memcmp(row.buffer, text, length) == 0)
        return;

    std::memcpy(row.buffer, text, length);
    row.buffer[length] = '\0';
    row.text = juce::String::fromUTF8(row.buffer, static_cast<int>(length));
    row.alert = alert;
    row.heading = heading;

    // Hidden rows (collapsed, or below the panel) change nothing on screen; a shown one changes
    // only where its old and new glyphs sit.
    if (rowTexts.size() < rows.size())
        rowTexts.resize(rows.size());
    // The text is already stored even when hidden, so text() and the next full paint see it.
    if (collapsed || rowArea(slot).isEmpty())
        return;
    // Copied before rowTextFor, which rebuilds this same CachedText; the union then covers both
    // the glyphs to erase and the new ones.
    const auto before = rowTexts[slot].getInkArea();
    repaint(before.getUnion(rowTextFor(slot).getInkArea()));
}

void HintPanel::trimTo(int count)
{
    const auto keep = static_cast<size_t>(juce::jmax(0, count));
    // Repaints from the first dropped row's top to the bottom to clear the removed rows. When that
    // row lies below the panel, rowArea gives zero height and nothing repaints.
    if (keep < rows.size())
    {
        rows.resize(keep);
        rowTexts.resize(keep);
        const auto first = rowArea(keep);
        repaint(first.withBottom(getHeight()));
    }
}

juce::String HintPanel::text() const
{
    // Includes every row, even while the panel is collapsed.
    auto result = title;
    for (const auto& row : rows)
        result << "\n" << row.text;
    return result;
}

void HintPanel::setCollapsed(bool shouldBeCollapsed)
{
    if (collapsed == shouldBeCollapsed)
        return;
    collapsed = shouldBeCollapsed;
    repaint();
}

void HintPanel::setTitle(const char* newTitle)
{
    if (title == newTitle)
        return;
    title = newTitle;
    // A new title repaints only the title strip, clipped to the panel's height.
    repaint(0, 0, getWidth(), juce::jmin(getHeight(), titleHeight));
}

// The separators below are a middle dot (UTF-8 C2 B7) with a space on each side.
void HintPanel::showChain(const ChainSettings& s)
{
    setTitle("CHAIN HINT");

    char line[128];
    setRow(0, "STAGE", false, true);
    // %+ always shows a sign. Example: gainDb -3.04 and widthFactor 1.25 give "-3.0 dB · width
    // 125%".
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

    // Always keeps all eleven rows set above; it only drops rows beyond them.
    trimTo(11);
}

void HintPanel::showVerification(const Readout& r, const Profile& p)
{
    setTitle("VERIFY");

    const auto v = velmora::policy::verify(r, p);

    char line[128];
    setRow(0, "LOUDNESS", false, true);
    std::snprintf(line, sizeof(line), "%+.1f vs target \xC2\xB7 %s", v.loudnessDifferenceDb,
                  v.loudnessPasses ? "PASS" : "FAIL");
    // A failing check sets alert, so paint draws the line in labelCream instead of amber.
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

    // After the chain hint this drops rows 8 to 10 and repaints from row 8 down.
    trimTo(8);
}

void HintPanel::mouseDown(const juce::MouseEvent& event)
{
    // Only the title strip toggles; the rows below take no clicks.
    if (event.getEventRelativeTo(this).getPosition().y <= titleHeight - 1)
    {
        // Toggles the field directly rather than through setCollapsed, so each click repaints the
        // whole panel.
        collapsed = !collapsed;
        repaint();
    }
}

juce::Rectangle<int> HintPanel::rowArea(size_t index) const
{
    // Rows run top down below the title strip, 15 px each or what is left.
    const int height = getHeight();
    const int strip = juce::jmin(height, titleHeight);
    // Computed in 64 bits so a large index times 15 cannot overflow before the comparison.
    // Example: height 100 puts row 5 at y 93 with height 7, and row 6 at 108 gives an empty area
    // at the bottom edge.
    const auto top = static_cast<juce::int64>(strip) + static_cast<juce::int64>(index) * rowHeight;
    if (top >= height)
        return {0, height, getWidth(), 0};
    const int y = static_cast<int>(top);
    return {0, y, getWidth(), juce::jmin(rowHeight, height - y)};
}

velmora::CachedText& HintPanel::rowTextFor(size_t index)
{
    // setRow can return before growing rowTexts when a new row's text is unchanged, so the vector
    // may still be short here.
    if (rowTexts.size() < rows.size())
        rowTexts.resize(rows.size());

    const auto& row = rows[index];
    const auto area = rowArea(index);
    auto& text = rowTexts[index];
    // Headings span the full row; values start 10 px in, with their width held at zero or more.
    if (row.heading)
        text.update(row.text, headingFont, area, juce::Justification::centredLeft, false);
    else
        text.update(
            row.text, valueFont,
            {valueIndent, area.getY(), juce::jmax(area.getWidth() - valueIndent, 0), area.getHeight()},
            juce::Justification::centredLeft, false);
    return text;
}

void HintPanel::paint(juce::Graphics& g)
{
    const int width = getWidth();
    const int height = getHeight();
    const int strip = juce::jmin(height, titleHeight);

    if (g.clipRegionIntersects({0, 0, width, strip}))
    {
        g.setColour(theme::labelDim);
        g.setFont(headingFont);
        g.drawText(title, 0, 0, width, strip, juce::Justification::centredLeft, false);

        const auto cx = static_cast<float>(width - 8);
        const auto cy = static_cast<float>(strip / 2);
        juce::Path triangle;
        // Collapsed puts the apex below the base, so the triangle points down; expanded points up.
        if (collapsed)
            triangle.addTriangle(cx - 4.0f, cy - 3.0f, cx + 4.0f, cy - 3.0f, cx, cy + 3.0f);
        else
            triangle.addTriangle(cx - 4.0f, cy + 3.0f, cx + 4.0f, cy + 3.0f, cx, cy - 3.0f);
        g.setColour(theme::amber);
        g.fillPath(triangle);
    }

    if (collapsed)
        return;

    // Each row is laid out once per change of its text; only rows in the repainted area draw.
    for (size_t index = 0; index < rows.size(); ++index)
    {
        const auto area = rowArea(index);
        // Rows run top down, so once one falls below the panel every later one does too.
        if (area.isEmpty())
            break;
        if (!g.clipRegionIntersects(area))
            continue;

        const auto& row = rows[index];
        // Headings are dim, alerts cream, other values amber.
        g.setColour(row.heading ? theme::labelDim : row.alert ? theme::labelCream : theme::amber);
        rowTextFor(index).draw(g);
    }
}
