// The whole window after real audio, written to a PNG for a person to look at.
#include "TestSupport.h"

#include <gtest/gtest.h>

using P = EditorProbe;

namespace
{
juce::File renderDir()
{
    return juce::File(VELMORA_RENDER_DIR);
}

int amberPixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int n = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto c = image.getPixelAt(x, y);
            n += c.getRed() > 150 && c.getGreen() > 70 && c.getGreen() < 160 && c.getBlue() < 80 ? 1 : 0;
        }
    return n;
}

void writePng(const juce::Image& image, const juce::String& name)
{
    auto dir = renderDir();
    ASSERT_TRUE(dir.createDirectory());
    auto file = dir.getChildFile(name);
    file.deleteFile();
    juce::FileOutputStream out(file);
    ASSERT_TRUE(out.openedOk());
    ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
}

// Three seconds of ticks with audio between them, so the traces have a history to draw.
void playThreeSeconds(VelmoraSondrelProcessor& processor, VelmoraSondrelEditor& editor)
{
    editortest::TestSignal signal;
    for (int tick = 0; tick < 60; ++tick)
    {
        editortest::feed(processor, 0.05, &signal);
        editor.timerCallback();
    }
}
} // namespace

TEST(EditorRender, RendersTheWindowAfterRealAudio)
{
    VelmoraSondrelProcessor processor;
    processor.prepareToPlay(editortest::sampleRate, editortest::blockSize);
    VelmoraSondrelEditor editor(processor);
    playThreeSeconds(processor, editor);
    P::bandRow(editor).mouseMove(editortest::mouseAt(P::bandRow(editor), 100.0f, 40.0f));

    const auto image = editortest::render(editor);
    writePng(image, "editor-source.png");
    EXPECT_GT(amberPixels(image, P::meters(editor).getBounds()), 500); // bars, values and traces
    EXPECT_GT(amberPixels(image, P::bandRow(editor).getBounds()), 500);
    EXPECT_GT(amberPixels(image, P::hint(editor).getBounds()), 200);

    editortest::setChoice(processor, 0, 1);
    editor.timerCallback();
    writePng(editortest::render(editor), "editor-result.png");
    EXPECT_TRUE(renderDir().getChildFile("editor-result.png").existsAsFile());
}

// The same window at twice the display scale, as on a high-density screen: the real editor's
// layout, painted through a scaled context rather than enlarged pixels.
TEST(EditorRender, RendersTheWindowAtTwiceTheScale)
{
    VelmoraSondrelProcessor processor;
    processor.prepareToPlay(editortest::sampleRate, editortest::blockSize);
    VelmoraSondrelEditor editor(processor);
    playThreeSeconds(processor, editor);

    juce::Image image(juce::Image::ARGB, editor.getWidth() * 2, editor.getHeight() * 2, true);
    {
        juce::Graphics g(image);
        g.addTransform(juce::AffineTransform::scale(2.0f));
        editor.paintEntireComponent(g, true);
    }
    writePng(image, "editor-source@2x.png");

    const auto meters = P::meters(editor).getBounds() * 2;
    const auto once = amberPixels(editortest::render(editor), P::meters(editor).getBounds());
    EXPECT_GT(amberPixels(image, meters), 3 * once); // about four times the pixels at twice the scale
}
