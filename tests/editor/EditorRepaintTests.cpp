// The open window repaints only what changes: every pixel a tick alters lies in a region it
// invalidated, and a window whose measurements stand still paints nothing at all.
#include "TestSupport.h"
#include "WindowPainter.h"

#include <gtest/gtest.h>

using P = EditorProbe;

namespace
{
struct OpenWindow : ::testing::Test
{
    OpenWindow() { processor.prepareToPlay(editortest::sampleRate, editortest::blockSize); }

    // A tick after a twentieth of a second of programme whose level steps every half second.
    void playTick(int tick)
    {
        signal = std::make_unique<editortest::TestSignal>(tick / 10 % 3 == 0   ? 0.05f
                                                          : tick / 10 % 3 == 1 ? 0.3f
                                                                               : 0.8f);
        editortest::feed(processor, 0.05, signal.get());
        editor.timerCallback();
    }

    VelmoraSondrelProcessor processor;
    VelmoraSondrelEditor editor{processor};
    velmora::testing::WindowPainter window{editor};
    std::unique_ptr<editortest::TestSignal> signal;
};

TEST_F(OpenWindow, EverythingATickChangesIsInvalidated)
{
    auto before = window.paintWhole();
    window.forgetPending();
    for (int tick = 0; tick < 120; ++tick)
    {
        // Along the way: result mode and back, the reel profile, a hovered band, the hint folded.
        if (tick == 40)
            editortest::setChoice(processor, 0, 1);
        if (tick == 55)
            editortest::setChoice(processor, 1, 1);
        if (tick == 70)
            P::bandRow(editor).mouseMove(editortest::mouseAt(P::bandRow(editor), 100.0f, 40.0f));
        if (tick == 80)
            editortest::setChoice(processor, 0, 0);
        if (tick == 90)
            P::hint(editor).setCollapsed(true);
        if (tick == 100)
        {
            P::hint(editor).setCollapsed(false);
            P::bandRow(editor).mouseExit(editortest::mouseAt(P::bandRow(editor), 500.0f, 40.0f));
        }
        editortest::pumpMessages(0); // parameter changes reach the buttons asynchronously
        playTick(tick);
        ASSERT_EQ(window.staleSince(before), 0) << window.firstStale() << " at tick " << tick;
    }
}

TEST_F(OpenWindow, MeasurementsThatStandStillPaintNothing)
{
    for (int tick = 0; tick < 40; ++tick)
        playTick(tick);

    // Without audio the snapshot stays as it is; once the traces have scrolled through three
    // seconds of the same values, nothing on the window changes any more.
    for (int tick = 0; tick < 3 * 20 + 1; ++tick)
        editor.timerCallback();
    auto before = window.paintWhole();
    window.paintPending();

    for (int tick = 0; tick < 20; ++tick)
    {
        editor.timerCallback();
        EXPECT_TRUE(window.pending().isEmpty())
            << "tick " << tick << ": " << window.pending().getBounds().toString();
    }

    // With the programme back, only parts of the window change.
    playTick(0);
    EXPECT_FALSE(window.pending().isEmpty());
    EXPECT_LT(window.pendingPixels(), 920.0 * 470.0 / 4.0);
    EXPECT_EQ(window.staleSince(before), 0) << window.firstStale();
}

TEST_F(OpenWindow, AWindowWithoutAudioPaintsNothingOnceStill)
{
    // Opened on a track that never played: once the traces have scrolled through three seconds of
    // "nothing measured", a tick changes nothing on the window.
    for (int tick = 0; tick < 3 * 20 + 1; ++tick)
        editor.timerCallback();
    window.paintPending();

    for (int tick = 0; tick < 20; ++tick)
    {
        editor.timerCallback();
        EXPECT_TRUE(window.pending().isEmpty())
            << "tick " << tick << ": " << window.pending().getBounds().toString();
    }
}
} // namespace
