/*
 * Drives an EqGraphEditor's mouse and menu handlers directly with built events, and checks what
 * each interaction writes through the EqOwner's gesture counters and normalised parameter values.
 * The EqMouse fixture builds a four-band graph whose graph area is (1, 1, 600, 300). On that area
 * the frequency axis spans 200 px per decade from 20 Hz, and the gain axis 0.12 dB per pixel
 * around 0 dB at y 151. Its press helper records the press point, which drag and release pass
 * along with every later event. EqMenu extends it to open the real pop-up menu, which needs an X
 * display; it feeds keys to the topmost modal menu and pumps the message queue by hand so the
 * menu's asynchronous callbacks run.
 */
#include "EqGraphTestSupport.h"
#include "../common/X11Host.h"

namespace juce::detail
{
// JUCE's own single-step dispatcher; the build forbids modal loops, so the tests pump with this.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace
{
using namespace velmora;
using test::EqOwner;
using test::mouseEvent;

const juce::ModifierKeys left{juce::ModifierKeys::leftButtonModifier};
const juce::ModifierKeys right{juce::ModifierKeys::rightButtonModifier};
const juce::ModifierKeys commandLeft{juce::ModifierKeys::leftButtonModifier |
                                     juce::ModifierKeys::commandModifier};

// Band 0 a bell at 1 kHz, +6 dB, Q 1; band 1 a high-pass at 100 Hz; band 2 a low shelf at 5 kHz,
// -6 dB; band 3 a notch at 300 Hz. A 602 x 302 graph (area 1, 1, 600, 300).
struct EqMouse : ::testing::Test
{
    EqMouse()
    {
        graph.setSize(602, 302);
        owner.setBand(0, EqOwner::bell, 1000.0, 6.0, 1.0);
        owner.setBand(1, EqOwner::highPass, 100.0, 0.0, 0.7071);
        owner.setBand(2, EqOwner::lowShelf, 5000.0, -6.0, 0.7071);
        owner.setBand(3, EqOwner::notch, 300.0, 0.0, 4.0);
        // Each selection the graph reports is appended here; tests compare the whole sequence.
        graph.onBandSelected = [this](int band) { selected.push_back(band); };
        // Cleared after the bands are set, so every count a test reads comes from its own
        // interactions only.
        owner.resetGestures();
    }

    void press(juce::Point<float> at, juce::ModifierKeys mods = left)
    {
        down = at;
        graph.mouseDown(mouseEvent(graph, at, mods));
    }
    void drag(juce::Point<float> to, juce::ModifierKeys mods = left)
    {
        // Every drag carries the stored press point, as a real drag event would.
        graph.mouseDrag(mouseEvent(graph, to, mods, down));
    }
    // Released with no buttons held.
    void release(juce::Point<float> at) { graph.mouseUp(mouseEvent(graph, at, {}, down)); }
    void wheel(juce::Point<float> at, float deltaY)
    {
        // Only the vertical delta is set; the three flags (isReversed, isSmooth, isInertial) are
        // all off.
        graph.mouseWheelMove(mouseEvent(graph, at),
                             juce::MouseWheelDetails{0.0f, deltaY, false, false, false});
    }

    EqOwner owner{4};
    EqGraphEditor graph{owner.apvts, EqOwner::spec(4)};
    std::vector<int> selected;
    juce::Point<float> down;
};

TEST_F(EqMouse, DragHoldsOneGesturePerControlOpenUntilRelease)
{
    const auto node = graph.nodeCentre(2);
    press(node);
    EXPECT_EQ(graph.getDragBand(), 2);
    EXPECT_EQ(graph.getSelectedBand(), 2);
    EXPECT_EQ(selected, std::vector<int>{2});

    // Worked end point: x 201 is 200 px right of the left edge, one decade above 20 Hz, so 200 Hz.
    // y 51 is 100 px above the 0 dB line at 151, and at 36 dB over 300 px that is +12 dB.
    const juce::Point<float> path[] = {node.translated(-30, 10), node.translated(-60, 40), {201.0f, 51.0f}};
    for (const auto& at : path)
        drag(at);

    // Open for exactly the drag: begun once, not yet ended.
    for (const auto* key : {"freq", "gain", "q"})
    {
        // A press opens freq, gain and q together, which lets a later wheel or command-drag move Q
        // inside the same gesture.
        EXPECT_EQ(owner.gestureBegins(2, key), 1) << key;
        EXPECT_EQ(owner.gestureEnds(2, key), 0) << key;
    }
    EXPECT_EQ(owner.totalBegins(), 3);

    // The low shelf follows the mouse: frequency from x, gain from y.
    const auto s = graph.bandState(2);
    EXPECT_NEAR(s.freqHz, 200.0, 200.0 * 1e-5);
    EXPECT_NEAR(s.gainDb, 12.0, 1e-4);

    release({201.0f, 51.0f});
    EXPECT_EQ(graph.getDragBand(), -1);
    for (const auto* key : {"freq", "gain", "q"})
        EXPECT_EQ(owner.gestureEnds(2, key), 1) << key;
    EXPECT_EQ(owner.totalEnds(), 3);

    // Nothing is open now: a further drag or release does nothing.
    const auto before = owner.norm(2, "freq");
    drag({500.0f, 200.0f});
    release({500.0f, 200.0f});
    EXPECT_EQ(owner.norm(2, "freq"), before);
    EXPECT_EQ(owner.totalEnds(), 3);
}

TEST_F(EqMouse, HighPassMovesOnlyInFrequency)
{
    const auto node = graph.nodeCentre(1);
    const auto gain = owner.norm(1, "gain");
    const auto q = owner.norm(1, "q");

    press(node);
    // Straight up: a high-pass takes no gain, so y is ignored and the frequency stays at 100 Hz.
    drag(node.translated(0.0f, -80.0f));
    EXPECT_EQ(owner.norm(1, "gain"), gain);
    EXPECT_EQ(owner.norm(1, "q"), q);
    EXPECT_NEAR(graph.bandState(1).freqHz, 100.0, 100.0 * 1e-5);

    drag(node.translated(100.0f, 80.0f));
    EXPECT_EQ(owner.norm(1, "gain"), gain);
    // Frequency follows the absolute pointer x through freqForX, not an offset from the node.
    EXPECT_NEAR(graph.bandState(1).freqHz, graph.freqForX(node.x + 100.0f), 1e-3);
    release(node);

    // A bell moves both ways.
    const auto bell = graph.nodeCentre(0);
    press(bell);
    drag(bell.translated(0.0f, -30.0f));
    // 30 px up at 36 dB per 300 px adds 3.6 dB, so 6 dB becomes 9.6 dB.
    EXPECT_NEAR(graph.bandState(0).gainDb, 6.0 + 30.0 * 36.0 / 300.0, 1e-4);
    release(bell);
}

TEST_F(EqMouse, CommandDragSetsQFromItsValueAtMouseDown)
{
    const auto node = graph.nodeCentre(0);
    const auto start = owner.norm(0, "q");
    press(node);

    // The wheel over the dragged node moves Q inside the drag's gesture, without a second one.
    wheel(node, 0.2f);
    // A wheel delta of 0.2 moves normalised Q by 0.05, a scale of 0.25 per unit of delta.
    EXPECT_NEAR(owner.norm(0, "q"), start + 0.05f, 1e-6);
    EXPECT_EQ(owner.gestureBegins(0, "q"), 1);
    EXPECT_EQ(owner.gestureEnds(0, "q"), 0);

    // 100 px up raises it by half the range from the value at mouse-down, whatever happened since.
    const auto freq = owner.norm(0, "freq");
    const auto gain = owner.norm(0, "gain");
    // Q rises by 0.005 of its range per pixel up, so 100 px gives +0.5. The 7-px sideways move is
    // ignored, and so is the earlier wheel step: the result is start + 0.5, not start + 0.55.
    drag(node.translated(7.0f, -100.0f), commandLeft);
    EXPECT_NEAR(owner.norm(0, "q"), start + 0.5f, 1e-6);
    EXPECT_EQ(owner.norm(0, "freq"), freq);
    EXPECT_EQ(owner.norm(0, "gain"), gain);

    drag(node.translated(0.0f, -300.0f), commandLeft); // clamped at the top
    EXPECT_EQ(owner.norm(0, "q"), 1.0f);
    // 40 px below the press point: 40 × 0.005 = 0.2 under the start value.
    drag(node.translated(0.0f, 40.0f), commandLeft);
    EXPECT_NEAR(owner.norm(0, "q"), start - 0.2f, 1e-6);

    release(node);
    // One Q gesture covers both the wheel and the command-drag: begun at the press, ended at the
    // release.
    EXPECT_EQ(owner.gestureBegins(0, "q"), 1);
    EXPECT_EQ(owner.gestureEnds(0, "q"), 1);
}

TEST_F(EqMouse, WheelOutsideADragIsItsOwnGesture)
{
    const auto node = graph.nodeCentre(3);
    const auto start = owner.norm(3, "q");

    // About 7 px off the node is still inside the hit radius. The delta -0.4 × 0.25 gives -0.1,
    // written in a gesture that opens and closes at once.
    wheel(node.translated(5.0f, 5.0f), -0.4f);
    EXPECT_NEAR(owner.norm(3, "q"), start - 0.1f, 1e-6);
    EXPECT_EQ(owner.gestureBegins(3, "q"), 1);
    EXPECT_EQ(owner.gestureEnds(3, "q"), 1);
    EXPECT_EQ(owner.totalBegins(), 1);

    // A large delta clamps at the top of the normalised range.
    wheel(node, 10.0f);
    EXPECT_EQ(owner.norm(3, "q"), 1.0f);

    // Away from every node: nothing.
    owner.resetGestures();
    wheel({590.0f, 290.0f}, 1.0f);
    EXPECT_EQ(owner.totalBegins(), 0);
}

TEST_F(EqMouse, DoubleClickSwitchesABandOffAndOn)
{
    const auto node = graph.nodeCentre(0);

    // Each double-click flips the band's on switch in its own begin/end pair. The second lands 3
    // px right of and above the node and still hits it.
    graph.mouseDoubleClick(mouseEvent(graph, node, left, {}, 2));
    EXPECT_FALSE(graph.bandState(0).on);
    graph.mouseDoubleClick(mouseEvent(graph, node.translated(3.0f, -3.0f), left, {}, 2));
    EXPECT_TRUE(graph.bandState(0).on);
    EXPECT_EQ(owner.gestureBegins(0, "on"), 2);
    EXPECT_EQ(owner.gestureEnds(0, "on"), 2);

    // A double-click far from every node toggles nothing and opens no gesture.
    graph.mouseDoubleClick(mouseEvent(graph, {590.0f, 290.0f}, left, {}, 2));
    EXPECT_EQ(owner.totalBegins(), 2);
}

TEST_F(EqMouse, ClicksOnEmptySpaceChangeNothing)
{
    graph.setSelectedBand(1);
    selected.clear();

    // Both buttons are tried. The drag after an empty press has no band to move, and the right
    // button opens no menu, as the modal count below shows.
    for (const auto& mods : {left, right})
    {
        press({590.0f, 290.0f}, mods);
        drag({300.0f, 100.0f});
        release({300.0f, 100.0f});
    }

    EXPECT_EQ(graph.getSelectedBand(), 1);
    EXPECT_TRUE(selected.empty());
    EXPECT_EQ(owner.totalBegins(), 0);
    EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
}

TEST_F(EqMouse, SecondPressClosesTheOpenDragFirst)
{
    press(graph.nodeCentre(0));
    // Band 0's drag is never released; the second press ends its gestures before starting band
    // 3's, so the counts balance after a single release.
    press(graph.nodeCentre(3));
    EXPECT_EQ(graph.getDragBand(), 3);
    EXPECT_EQ(owner.gestureEnds(0, "freq"), 1);
    release(graph.nodeCentre(3));
    EXPECT_EQ(owner.totalBegins(), owner.totalEnds());
}

TEST_F(EqMouse, GraphDeletedMidDragClosesItsGestures)
{
    auto doomed = std::make_unique<EqGraphEditor>(owner.apvts, EqOwner::spec(4));
    doomed->setSize(602, 302);
    doomed->mouseDown(mouseEvent(*doomed, doomed->nodeCentre(2), left));
    EXPECT_EQ(owner.totalBegins(), 3);
    // Destroying the editor with a drag open must end the three gestures its press began.
    doomed.reset();
    EXPECT_EQ(owner.totalEnds(), 3);
}

TEST_F(EqMouse, HoverFollowsTheMouseAndRepaintsOnChange)
{
    test::RepaintCounter repaints(graph);

    // Going from no hover to band 0 is the first repaint; the following move onto the node's
    // centre keeps band 0 and adds none.
    graph.mouseMove(mouseEvent(graph, graph.nodeCentre(0).translated(4.0f, 0.0f)));
    EXPECT_EQ(graph.getHoverBand(), 0);
    graph.mouseMove(mouseEvent(graph, graph.nodeCentre(0)));
    EXPECT_EQ(repaints.get(), 1);

    graph.mouseMove(mouseEvent(graph, graph.nodeCentre(3)));
    EXPECT_EQ(graph.getHoverBand(), 3);
    // Leaving every node sets the hover band to -1, the third repaint after band 3.
    graph.mouseMove(mouseEvent(graph, {590.0f, 290.0f}));
    EXPECT_EQ(graph.getHoverBand(), -1);
    EXPECT_EQ(repaints.get(), 3);

    // An exit while nothing is hovered changes nothing, so no repaint.
    graph.mouseExit(mouseEvent(graph, {700.0f, 10.0f}));
    EXPECT_EQ(repaints.get(), 3);
    graph.mouseMove(mouseEvent(graph, graph.nodeCentre(1)));
    // An exit while band 1 is hovered clears it: the hover onto band 1 and this clear are repaints
    // four and five.
    graph.mouseExit(mouseEvent(graph, {700.0f, 10.0f}));
    EXPECT_EQ(graph.getHoverBand(), -1);
    EXPECT_EQ(repaints.get(), 5);
}

TEST_F(EqMouse, BandMenuListsTypesAndTheBandsSwitch)
{
    // The band is switched off first, so the switch item reads "Enable band".
    owner.setNorm(2, "on", 0.0);
    const auto menu = graph.bandMenu(2);
    juce::PopupMenu::MenuItemIterator it(menu);

    ASSERT_TRUE(it.next());
    EXPECT_TRUE(it.getItem().isSectionHeader);
    // The header numbers bands from one, so index 2 shows as Band 3.
    EXPECT_EQ(it.getItem().text, "Band 3");

    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().text, "Type");
    ASSERT_NE(it.getItem().subMenu, nullptr);
    juce::PopupMenu::MenuItemIterator types(*it.getItem().subMenu);
    for (int t = 0; t < EqOwner::typeNames.size(); ++t)
    {
        ASSERT_TRUE(types.next());
        // Type item IDs are the type index plus one, which keeps ID 0 free, since 0 is the result
        // a JUCE pop-up menu reports when dismissed.
        EXPECT_EQ(types.getItem().itemID, t + 1);
        EXPECT_EQ(types.getItem().text, EqOwner::typeNames[t]);
        EXPECT_EQ(types.getItem().isTicked, t == EqOwner::lowShelf) << t;
    }
    EXPECT_FALSE(types.next());

    ASSERT_TRUE(it.next());
    EXPECT_TRUE(it.getItem().isSeparator);
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().itemID, 1001);
    EXPECT_EQ(it.getItem().text, "Enable band");
    ASSERT_TRUE(it.next());
    EXPECT_EQ(it.getItem().itemID, 1002);
    EXPECT_EQ(it.getItem().text, "Reset band");
    EXPECT_FALSE(it.next());

    // Without names the submenu shows the indices.
    auto spec = EqOwner::spec(4);
    spec.typeName = nullptr;
    EqGraphEditor unnamed(owner.apvts, std::move(spec));
    const auto unnamedMenu = unnamed.bandMenu(0);
    juce::PopupMenu::MenuItemIterator first(unnamedMenu);
    first.next();
    first.next();
    juce::PopupMenu::MenuItemIterator numbers(*first.getItem().subMenu);
    numbers.next();
    numbers.next();
    // Without names each entry shows its zero-based type index, so the second entry reads 1.
    EXPECT_EQ(numbers.getItem().text, "1");
    // A band past the last gives an empty menu.
    EXPECT_EQ(graph.bandMenu(4).getNumItems(), 0);
}

// The real asynchronous menu, driven with its own keys. Needs a display for the menu's window.
struct EqMenu : EqMouse
{
    void SetUp() override
    {
        if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
            GTEST_SKIP() << "no display for the pop-up menu";

        test::actAsAHostTowardsX11();
    }

    void TearDown() override
    {
        // Closes any menu a test left open and lets its dismissal run, so no modal menu carries
        // into the next test.
        juce::PopupMenu::dismissAllActiveMenus();
        pump();
    }

    static void pump(int ms = 100)
    {
        // Runs queued messages one at a time for ms milliseconds, sleeping 1 ms whenever the queue
        // is empty.
        const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
        while (juce::Time::getMillisecondCounter() < end)
            if (!juce::detail::dispatchNextMessageOnSystemQueue(true))
                juce::Thread::sleep(1);
    }

    // Keys go to the innermost open menu, which is the top modal component.
    static void keys(std::initializer_list<int> codes)
    {
        for (const auto code : codes)
        {
            auto* menu = juce::Component::getCurrentlyModalComponent();
            // A failed ASSERT here only returns from keys; the calling test carries on.
            ASSERT_NE(menu, nullptr);
            menu->keyPressed(juce::KeyPress(code));
        }
    }

    static inline const int downKey = juce::KeyPress::downKey;
    static inline const int rightKey = juce::KeyPress::rightKey;
    static inline const int returnKey = juce::KeyPress::returnKey;
};

TEST_F(EqMenu, RightClickOpensTheBandsMenuAndItsChoicesApply)
{
    // A right press selects the band without starting a drag and opens exactly one menu.
    press(graph.nodeCentre(3), right);
    EXPECT_EQ(graph.getSelectedBand(), 3);
    EXPECT_EQ(graph.getDragBand(), -1);
    ASSERT_EQ(juce::Component::getNumCurrentlyModalComponents(), 1);

    keys({downKey, downKey, returnKey}); // "Disable band"
    // The menu's choice is delivered asynchronously, so the queue is pumped before the parameters
    // are read.
    pump();
    EXPECT_FALSE(graph.bandState(3).on);
    EXPECT_EQ(owner.gestureBegins(3, "on"), 1);
    EXPECT_EQ(owner.gestureEnds(3, "on"), 1);

    graph.showBandMenu(3);
    keys({downKey, rightKey, downKey, returnKey}); // Type, second entry: "Low shelf"
    pump();
    EXPECT_EQ(graph.bandState(3).type, EqOwner::lowShelf);

    graph.showBandMenu(3);
    keys({downKey, downKey, downKey, returnKey}); // "Reset band"
    pump();
    // Reset writes the type's default and switches the band back on, undoing both earlier choices.
    EXPECT_EQ(owner.norm(3, "type"), owner.param(3, "type").getDefaultValue());
    EXPECT_TRUE(graph.bandState(3).on);

    // Dismissed: nothing.
    owner.resetGestures();
    graph.showBandMenu(3);
    // A dismissed menu delivers no item, so no gesture opens.
    juce::PopupMenu::dismissAllActiveMenus();
    pump();
    EXPECT_EQ(owner.totalBegins(), 0);
}

TEST_F(EqMenu, ChoiceArrivingAfterTheGraphWasDeletedIsIgnored)
{
    auto doomed = std::make_unique<EqGraphEditor>(owner.apvts, EqOwner::spec(4));
    doomed->setSize(602, 302);
    owner.setNorm(1, "gain", 0.9);
    // The menu is opened by a graph that is destroyed before any choice is made.
    doomed->showBandMenu(1);
    doomed.reset();

    // The menu is still open; its choice reaches a callback whose graph is gone.
    keys({downKey, downKey, downKey, returnKey}); // "Reset band"
    pump();
    // The reset is dropped: gain keeps its 0.9 and no gesture opens on any band.
    EXPECT_EQ(owner.norm(1, "gain"), 0.9f);
    EXPECT_EQ(owner.totalBegins(), 0);
    EXPECT_EQ(juce::Component::getNumCurrentlyModalComponents(), 0);
}

} // namespace
