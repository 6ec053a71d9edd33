#include "EqGraphTestSupport.h"

#include <limits>

namespace
{
using namespace velmora;
using test::EqOwner;
using test::mouseEvent;
using test::render;

// A sine at an exact bin centre, delivered in chunks of a chosen size.
struct SineSource
{
    double hz = 100.0 * 48000.0 / 2048.0; // bin 100
    double sampleRate = 48000.0;
    float amplitude = 0.5f;
    int available = 0; // samples waiting
    int chunk = 2048;  // most the source hands over per call
    long long position = 0;
    int calls = 0;

    int pull(float* buffer, int capacity)
    {
        ++calls;
        const auto n = std::min({available, capacity, chunk});
        for (int i = 0; i < n; ++i, ++position)
            buffer[i] = amplitude * static_cast<float>(std::sin(juce::MathConstants<double>::twoPi * hz *
                                                                static_cast<double>(position) / sampleRate));
        available -= n;
        return n;
    }
};

EqGraphEditor::Spec specWith(SineSource& source, int bands = 0)
{
    auto s = EqOwner::spec(bands);
    s.pullSamples = [&source](float* buffer, int capacity) { return source.pull(buffer, capacity); };
    s.getSampleRate = [&source] { return source.sampleRate; };
    return s;
}

int loudestBin(const std::vector<float>& db)
{
    return static_cast<int>(std::max_element(db.begin(), db.end()) - db.begin());
}

// Hann-windowed (sum of the window 1023.5) sine of amplitude a at a bin centre: a * 1023.5 / 2 / 1024.
double expectedPeakDb(double amplitude)
{
    return 20.0 * std::log10(amplitude * 1023.5 / 2.0 / 1024.0);
}

TEST(EqSpectrum, SinePeaksAtItsBinAtItsLevel)
{
    EqOwner owner{0};
    SineSource source;
    EqGraphEditor graph(owner.apvts, specWith(source));

    source.available = 2048;
    graph.pumpSpectrum();
    ASSERT_TRUE(graph.isSpectrumReady());
    const auto& db = graph.getSpectrumDb();
    ASSERT_EQ(db.size(), 1024u);
    EXPECT_EQ(loudestBin(db), 100);
    EXPECT_NEAR(db[100], expectedPeakDb(0.5), 0.01);
    EXPECT_LT(db[110], db[100] - 60.0f);
    EXPECT_EQ(source.calls, 2); // a full buffer asks again

    // Another frequency, in odd chunks over several ticks: the ring puts the samples in order, so
    // once the earlier partial frames have fallen away the level is that of one clean frame.
    SineSource chunked;
    chunked.hz = 37.0 * 48000.0 / 2048.0;
    chunked.amplitude = 0.25f;
    chunked.chunk = 700;
    EqGraphEditor other(owner.apvts, specWith(chunked));
    for (int tick = 0; tick < 5; ++tick)
    {
        chunked.available += 700;
        other.pumpSpectrum();
    }
    for (int tick = 0; tick < 70; ++tick)
        other.pumpSpectrum();
    EXPECT_EQ(loudestBin(other.getSpectrumDb()), 37);
    EXPECT_NEAR(other.getSpectrumDb()[37], expectedPeakDb(0.25), 0.01);
    EXPECT_LT(other.getSpectrumDb()[47], other.getSpectrumDb()[37] - 60.0f);
}

TEST(EqSpectrum, LevelsRiseAtOnceAndFallOneAndAHalfDbPerTick)
{
    EqOwner owner{0};
    SineSource source;
    EqGraphEditor graph(owner.apvts, specWith(source));

    source.available = 2048;
    graph.pumpSpectrum();
    const auto peak = graph.getSpectrumDb()[100];

    source.amplitude = 0.0f; // silence replaces the whole window
    source.available = 2048;
    graph.pumpSpectrum();
    EXPECT_NEAR(graph.getSpectrumDb()[100], peak - 1.5f, 1e-4);

    for (int tick = 2; tick <= 10; ++tick)
    {
        graph.pumpSpectrum(); // no new samples: the analysis still runs
        EXPECT_NEAR(graph.getSpectrumDb()[100], peak - 1.5f * static_cast<float>(tick), 1e-4) << tick;
    }

    for (int tick = 0; tick < 60; ++tick)
        graph.pumpSpectrum();
    EXPECT_EQ(graph.getSpectrumDb()[100], EqGraphEditor::spectrumFloor);

    source.amplitude = 0.5f;
    source.available = 2048;
    graph.pumpSpectrum();
    EXPECT_NEAR(graph.getSpectrumDb()[100], peak, 1e-3);
}

TEST(EqSpectrum, NothingIsDrawnBeforeTheFirstSample)
{
    EqOwner owner{2};
    SineSource source;
    EqGraphEditor waiting(owner.apvts, specWith(source, 2));
    EqGraphEditor sourceless(owner.apvts, EqOwner::spec(2));
    waiting.setSize(300, 150);
    sourceless.setSize(300, 150);

    for (int tick = 0; tick < 3; ++tick)
    {
        waiting.pumpSpectrum();
        sourceless.pumpSpectrum();
    }
    EXPECT_FALSE(waiting.isSpectrumReady());
    EXPECT_EQ(source.calls, 3);
    for (const auto level : waiting.getSpectrumDb())
        ASSERT_EQ(level, EqGraphEditor::spectrumFloor);

    const auto a = render(waiting);
    const auto b = render(sourceless);
    EXPECT_TRUE(waiting.getSpectrumPath().isEmpty());
    int differing = 0;
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 300; ++x)
            differing += a.getPixelAt(x, y) != b.getPixelAt(x, y) ? 1 : 0;
    EXPECT_EQ(differing, 0);
}

// The points of the spectrum outline between its two bottom corners.
std::vector<juce::Point<float>> spectrumPoints(const juce::Path& path)
{
    std::vector<juce::Point<float>> points;
    for (juce::Path::Iterator it(path); it.next();)
        if (it.elementType == juce::Path::Iterator::lineTo)
            points.emplace_back(it.x1, it.y1);
    if (!points.empty())
        points.pop_back(); // the bottom-right corner
    return points;
}

TEST(EqSpectrum, BinsDrawnAreThoseWithinTheAxis)
{
    const struct
    {
        double sampleRate;
        int first, last;
    } cases[] = {{48000.0, 1, 853}, {32000.0, 2, 1023}, {44100.0, 1, 928}, {96000.0, 1, 426}};

    for (const auto& c : cases)
    {
        EqOwner owner{0};
        SineSource source;
        source.sampleRate = c.sampleRate;
        source.hz = 1000.0;
        EqGraphEditor graph(owner.apvts, specWith(source));
        graph.setSize(602, 302);
        source.available = 2048;
        graph.pumpSpectrum();
        render(graph);

        const auto points = spectrumPoints(graph.getSpectrumPath());
        ASSERT_EQ(static_cast<int>(points.size()), c.last - c.first + 1) << c.sampleRate;
        EXPECT_NEAR(points.front().x, graph.xForFreq(c.sampleRate * c.first / 2048.0), 1e-3) << c.sampleRate;
        EXPECT_NEAR(points.back().x, graph.xForFreq(c.sampleRate * c.last / 2048.0), 1e-3) << c.sampleRate;
        EXPECT_LE(c.sampleRate * c.last / 2048.0, 20000.0);

        // Heights: -90 dB on the bottom edge, 0 dB on the top.
        const auto& db = graph.getSpectrumDb();
        const auto i = static_cast<size_t>(loudestBin(db));
        const auto drawn = points[i - static_cast<size_t>(c.first)];
        EXPECT_NEAR(drawn.y, 301.0f - 300.0f * (db[i] + 90.0f) / 90.0f, 1e-3);
    }
}

TEST(EqSpectrum, MisbehavingSourcesAreContained)
{
    EqOwner owner{0};
    int calls = 0;
    auto spec = EqOwner::spec(0);
    // Always claims more than there is room for, and never runs dry.
    spec.pullSamples = [&calls](float* buffer, int capacity)
    {
        ++calls;
        for (int i = 0; i < capacity; ++i)
            buffer[i] = i % 3 == 0   ? std::numeric_limits<float>::quiet_NaN()
                        : i % 3 == 1 ? std::numeric_limits<float>::infinity()
                                     : 0.25f;
        return capacity + 500;
    };
    EqGraphEditor graph(owner.apvts, std::move(spec));
    graph.setSize(300, 150);

    graph.pumpSpectrum();
    EXPECT_EQ(calls, 64);
    EXPECT_TRUE(graph.isSpectrumReady());
    for (const auto level : graph.getSpectrumDb())
        ASSERT_TRUE(std::isfinite(level) && level >= EqGraphEditor::spectrumFloor && level <= 0.0f) << level;
    render(graph);
    EXPECT_FALSE(graph.getSpectrumPath().isEmpty());
}

TEST(EqSpectrum, TimerTickPumpsAndRepaintsOnlyWhatChanged)
{
    EqOwner owner{1};
    SineSource source;
    EqGraphEditor graph(owner.apvts, specWith(source, 1));
    graph.setSize(300, 150);
    test::RepaintCounter repaints(graph);

    graph.timerCallback();
    EXPECT_EQ(source.calls, 1);
    EXPECT_EQ(repaints.get(), 0); // nothing arrived and no band moved
    source.available = 100;
    graph.timerCallback();
    EXPECT_TRUE(graph.isSpectrumReady());
    EXPECT_EQ(repaints.get(), 1);
}

// Paint -------------------------------------------------------------------------------------------

// Red above the ground in one row: how much ink a horizontal line leaves in it.
int rowInk(const juce::Image& image, int x, int row, int groundRow)
{
    return image.getPixelAt(x, row).getRed() - image.getPixelAt(x, groundRow).getRed();
}

TEST(EqPaint, ZeroDbLineIsHeavierThanTheOthers)
{
    // Two steep low shelves at 20 kHz hold the curve against the top edge over the middle of the
    // axis, so its fill lies above the 0 dB line and nothing but the grid crosses the rows below.
    EqOwner owner{2};
    owner.setBand(0, EqOwner::lowShelf, 20000.0, 18.0, 0.7071);
    owner.setBand(1, EqOwner::lowShelf, 20000.0, 18.0, 0.7071);
    EqGraphEditor graph(owner.apvts, EqOwner::spec(2));
    graph.setSize(602, 302);
    const auto image = render(graph);
    test::saveRender(image, "eq_graph_grid_lines", 2);

    // The lines are centred on whole rows (0 dB at y 151, -6 dB at 201, -12 dB at 251), so the row
    // below each holds half its width: 0.75 px of the 0 dB line, 0.4 px of the others.
    int zero = 0, minusSix = 0, minusTwelve = 0;
    for (int x = 300; x < 320; ++x) // between the 500 Hz and 1 kHz lines
    {
        zero += rowInk(image, x, 151, 170);
        minusSix += rowInk(image, x, 201, 170);
        minusTwelve += rowInk(image, x, 251, 170);
        EXPECT_EQ(rowInk(image, x, 152, 170), 0);
    }

    EXPECT_GT(minusSix, 0);
    EXPECT_NEAR(minusSix, minusTwelve, 20);
    const auto ratio = static_cast<double>(zero) / minusSix;
    EXPECT_GT(ratio, 1.5);
    EXPECT_LT(ratio, 2.3);
}

TEST(EqPaint, NodesAreFilledWhenOnAndHollowWhenOff)
{
    // Band 0 (selected) a bell at 1 kHz +9 dB, band 1 a bell at 10 kHz -9 dB: the nodes sit on the
    // curve while on; switched off, band 1's node stays at -9 dB and the curve there goes flat.
    EqOwner owner{2};
    owner.setBand(0, EqOwner::bell, 1000.0, 9.0, 1.0);
    owner.setBand(1, EqOwner::bell, 10000.0, -9.0, 1.0);
    EqGraphEditor graph(owner.apvts, EqOwner::spec(2));
    graph.setSize(602, 302);

    const auto nodeBox = [&graph](int band)
    { return juce::Rectangle<int>(17, 17).withCentre(graph.nodeCentre(band).toInt()); };
    const auto near = [](juce::Colour target, int tolerance)
    { return [=](juce::Colour c) { return test::colourDistance(c, target) <= tolerance; }; };
    const auto partAmber = theme::amber.interpolatedWith(theme::bg, 0.25f); // alpha 0.75 over the halo

    auto image = render(graph);
    test::saveRender(image, "eq_graph_nodes_on", 2);
    EXPECT_GT(test::countPixels(image, nodeBox(0), near(theme::amber, 2)), 60);
    EXPECT_GT(test::countPixels(image, nodeBox(1), near(partAmber, 4)), 20);
    // Inside the node (the curve runs through it, but under its halo and fill), nothing at full alpha.
    const auto inside = juce::Rectangle<int>(9, 9).withCentre(graph.nodeCentre(1).toInt());
    EXPECT_EQ(test::countPixels(image, inside, near(theme::amber, 12)), 0);

    owner.setNorm(1, "on", 0.0);
    image = render(graph);
    test::saveRender(image, "eq_graph_node_off", 2);
    EXPECT_EQ(test::countPixels(image, nodeBox(1), test::isAmberish), 0);
    // A hollow ring in the dim label colour: grey, clearly above the ground, around a dark middle.
    EXPECT_GT(test::countPixels(image, nodeBox(1),
                                [](juce::Colour c)
                                { return test::colourDistance(c, theme::bg) > 40 && !test::isAmberish(c); }),
              12);
    EXPECT_GT(test::countPixels(image, nodeBox(1), near(theme::bg, 2)), 20);
    EXPECT_GT(test::countPixels(image, nodeBox(0), near(theme::amber, 2)), 60);
}

// The readout box's fill (faceTop at alpha 0.92 over the ground): the bounds of the pixels it
// covers fully, inside its 1 px outline.
juce::Rectangle<int> readoutFill(const juce::Image& image)
{
    const auto fill = theme::faceTop.withAlpha(0.92f);
    const auto expected = theme::bg.overlaidWith(fill);
    int left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (test::colourDistance(image.getPixelAt(x, y), expected) <= 1)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom(left, top, right + 1, bottom + 1);
}

TEST(EqPaint, ReadoutBoxIsPushedInsideNearTheEdges)
{
    EqOwner owner{2};
    owner.setBand(0, EqOwner::bell, 20000.0, 18.0, 2.0); // top-right corner
    owner.setBand(1, EqOwner::bell, 20.0, 18.0, 2.0);    // top-left corner
    EqGraphEditor graph(owner.apvts, EqOwner::spec(2));
    graph.setSize(602, 302);

    graph.mouseMove(mouseEvent(graph, graph.nodeCentre(0)));
    ASSERT_EQ(graph.getHoverBand(), 0);
    auto image = render(graph);
    test::saveRender(image, "eq_graph_readout_corner", 2);

    // The box spans y 5 .. 23 and ends at x 597 (4 px inside the area); its outline covers the
    // outer half pixel, so full fill runs over rows 6 .. 21 and up to column 595.
    auto box = readoutFill(image);
    EXPECT_NEAR(box.getY(), 6, 1);
    EXPECT_NEAR(box.getBottom(), 22, 1);
    EXPECT_NEAR(box.getRight(), 596, 1);
    EXPECT_GT(box.getWidth(), 60);

    graph.mouseMove(mouseEvent(graph, graph.nodeCentre(1)));
    ASSERT_EQ(graph.getHoverBand(), 1);
    box = readoutFill(render(graph));
    EXPECT_NEAR(box.getX(), 6, 1);
    EXPECT_NEAR(box.getY(), 6, 1);

    // Nothing hovered or dragged: no box.
    graph.mouseExit(mouseEvent(graph, {700.0f, 10.0f}));
    EXPECT_TRUE(readoutFill(render(graph)).isEmpty());
}

TEST(EqPaint, ReadoutTextShowsGainOnlyForShapesWithGain)
{
    // The box's width tells the texts apart: "1.00 kHz  +3.0 dB  Q 2.00" against "80 Hz  Q 0.50".
    // (Both curves stay below their nodes, so the box lies on the plain ground.)
    EqOwner owner{2};
    owner.setBand(0, EqOwner::bell, 1000.0, 3.0, 2.0);
    owner.setBand(1, EqOwner::highPass, 80.0, 3.0, 0.5);
    EqGraphEditor graph(owner.apvts, EqOwner::spec(2));
    graph.setSize(602, 302);
    const auto font = theme::mono(10.0f, false);

    const struct
    {
        int band;
        const char* text;
    } cases[] = {{0, "1.00 kHz  +3.0 dB  Q 2.00"}, {1, "80 Hz  Q 0.50"}};

    for (const auto& c : cases)
    {
        graph.mouseMove(mouseEvent(graph, graph.nodeCentre(c.band)));
        const auto box = readoutFill(render(graph));
        const auto width = juce::GlyphArrangement::getStringBounds(font, c.text).getWidth() + 16.0f;
        EXPECT_NEAR(box.getWidth(), width - 1.0f, 1.5f) << c.text;
        EXPECT_NEAR(box.getCentreX(), graph.nodeCentre(c.band).x, 1.5f) << c.text;
        EXPECT_NEAR(box.getY(), graph.nodeCentre(c.band).y - 31.0f + 1.0f, 1.0f) << c.text;
    }
    test::saveRender(render(graph), "eq_graph_readout_highpass", 2);
}

TEST(EqPaint, TooSmallAGraphPaintsNothing)
{
    EqOwner owner{1};
    EqGraphEditor graph(owner.apvts, EqOwner::spec(1));

    for (const auto& [w, h, painted] :
         {std::tuple{9, 40, false}, {40, 9, false}, {10, 10, true}, {2, 2, false}})
    {
        graph.setSize(w, h);
        const auto image = render(graph);
        EXPECT_EQ(test::countPixels(image, image.getBounds(), test::isPainted) > 0, painted) << w << "x" << h;
    }
}

// Pictures of the graph in use, for people to look at.
TEST(EqPaint, Renders)
{
    EqOwner owner{6};
    owner.setBand(0, EqOwner::highPass, 35.0, 0.0, 0.7071);
    owner.setBand(1, EqOwner::lowShelf, 120.0, 3.5, 0.7071);
    owner.setBand(2, EqOwner::bell, 450.0, -4.0, 2.5);
    owner.setBand(3, EqOwner::bell, 2800.0, 5.0, 1.2);
    owner.setBand(4, EqOwner::notch, 7200.0, 0.0, 6.0, false);
    owner.setBand(5, EqOwner::highShelf, 11000.0, -3.0, 0.7071);

    // Roughly pink noise with a hum and a tone in it.
    juce::Random random(7);
    double state = 0.0;
    long long n = 0;
    auto spec = EqOwner::spec(6);
    spec.pullSamples = [&](float* buffer, int capacity)
    {
        if (n >= 4096)
            return 0;
        for (int i = 0; i < capacity; ++i, ++n)
        {
            state = 0.97 * state + 0.03 * (random.nextDouble() * 2.0 - 1.0);
            const auto t = static_cast<double>(n) / 48000.0;
            buffer[i] = static_cast<float>(2.0 * state +
                                           0.3 * std::sin(juce::MathConstants<double>::twoPi * 60.0 * t) +
                                           0.05 * std::sin(juce::MathConstants<double>::twoPi * 3150.0 * t));
        }
        return capacity;
    };
    EqGraphEditor graph(owner.apvts, std::move(spec));
    graph.setSize(600, 300);
    graph.pumpSpectrum();
    graph.setSelectedBand(3);
    test::saveRender(render(graph), "eq_graph_six_bands_spectrum", 2);

    // Dragging band 2 with its readout up.
    graph.mouseDown(mouseEvent(graph, graph.nodeCentre(2), juce::ModifierKeys::leftButtonModifier));
    graph.mouseDrag(
        mouseEvent(graph, {250.0f, 180.0f}, juce::ModifierKeys::leftButtonModifier, graph.nodeCentre(2)));
    test::saveRender(render(graph), "eq_graph_dragging", 2);
    graph.mouseUp(mouseEvent(graph, {250.0f, 180.0f}));

    EqGraphEditor::Spec none;
    EqGraphEditor empty(owner.apvts, std::move(none));
    empty.setSize(600, 300);
    const auto blank = render(empty);
    test::saveRender(blank, "eq_graph_empty", 2);
    EXPECT_GT(test::countPixels(blank, blank.getBounds(), test::isAmberish), 500); // the flat curve
}

} // namespace
