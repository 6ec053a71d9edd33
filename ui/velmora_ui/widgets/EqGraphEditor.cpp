namespace velmora
{

// The graph's fixed numbers, in a namespace of their own: the kit is compiled as one unit.
namespace eqgraph
{
constexpr int fftOrder = 11;
constexpr int fftSize = 1 << fftOrder;
constexpr int binsShown = fftSize / 2;
constexpr double minHz = 20.0;
constexpr double maxHz = 20000.0;
constexpr double decades = 6.907755278982137; // ln 1000: the three decades from 20 Hz to 20 kHz
constexpr double dbRange = 18.0;
constexpr float hitRadius = 12.0f;
constexpr float nodeDiameter = 11.0f;
constexpr float activeNodeDiameter = 15.95f;
constexpr double qDragPixels = 200.0;
constexpr double wheelStep = 0.25;
constexpr float spectrumFallDb = 1.5f;
constexpr int timerHz = 30;
constexpr float cornerRadius = 6.0f;
constexpr int menuToggle = 1001;
constexpr int menuReset = 1002;

// A source that always has samples waiting must not hold the message thread forever; this is far
// more than any live source delivers in one tick.
constexpr int maxPullsPerTick = 64;

constexpr double freqTicks[] = {20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000};
} // namespace eqgraph

EqGraphEditor::EqGraphEditor(juce::AudioProcessorValueTreeState& state, Spec specToUse)
    : apvts(state)
    , spec(std::move(specToUse))
    , fft(eqgraph::fftOrder)
    , window(static_cast<size_t>(eqgraph::fftSize), juce::dsp::WindowingFunction<float>::hann, false)
{
    spec.numBands = std::max(spec.numBands, 0);
    bandParams.reserve(static_cast<size_t>(spec.numBands));

    for (int b = 0; b < spec.numBands; ++b)
    {
        BandParams p;

        if (spec.paramId)
        {
            const auto find = [&](const char* key) { return apvts.getParameter(spec.paramId(b, key)); };
            p.type = find("type");
            p.freq = find("freq");
            p.gain = find("gain");
            p.q = find("q");
            p.on = find("on");
        }

        bandParams.push_back(p);
    }

    biquads.resize(static_cast<size_t>(spec.numBands));
    bandEnabled.resize(static_cast<size_t>(spec.numBands), 0);
    ring.assign(eqgraph::fftSize, 0.0f);
    scratch.assign(eqgraph::fftSize, 0.0f);
    fftData.assign(2 * eqgraph::fftSize, 0.0f);
    spectrumDb.assign(eqgraph::binsShown, spectrumFloor);

    setWantsKeyboardFocus(false);
    startTimerHz(eqgraph::timerHz);
}

EqGraphEditor::~EqGraphEditor()
{
    // A host must see every gesture closed, also when the graph goes away in the middle of a drag.
    endDrag();
}

// Coordinates -------------------------------------------------------------------------------------

juce::Rectangle<float> EqGraphEditor::graphArea() const noexcept
{
    return {1.0f, 1.0f, static_cast<float>(std::max(getWidth() - 2, 0)),
            static_cast<float>(std::max(getHeight() - 2, 0))};
}

float EqGraphEditor::xForFreq(double hz) const noexcept
{
    const auto area = graphArea();
    // Written so that NaN lands on the left edge instead of spreading into paths.
    const auto t = hz >= eqgraph::minHz
                       ? std::log(std::min(hz, eqgraph::maxHz) / eqgraph::minHz) / eqgraph::decades
                       : 0.0;
    return area.getX() + area.getWidth() * static_cast<float>(t);
}

double EqGraphEditor::freqForX(float x) const noexcept
{
    const auto span = static_cast<double>(getWidth() - 2);
    const auto left = static_cast<double>(graphArea().getX());
    const auto t = span > 0.0 ? juce::jlimit(0.0, 1.0, (static_cast<double>(x) - left) / span) : 0.0;
    return eqgraph::minHz * std::pow(1000.0, t);
}

float EqGraphEditor::yForDb(double db) const noexcept
{
    const auto area = graphArea();
    const auto u = db >= -eqgraph::dbRange
                       ? (eqgraph::dbRange - std::min(db, eqgraph::dbRange)) / (2.0 * eqgraph::dbRange)
                       : 1.0;
    return area.getY() + area.getHeight() * static_cast<float>(u);
}

double EqGraphEditor::dbForY(float y) const noexcept
{
    const auto span = static_cast<double>(getHeight() - 2);
    const auto top = static_cast<double>(graphArea().getY());
    const auto k = span > 0.0 ? 2.0 * juce::jlimit(0.0, 1.0, (static_cast<double>(y) - top) / span) : 1.0;
    return eqgraph::dbRange - eqgraph::dbRange * k;
}

// Band model --------------------------------------------------------------------------------------

const EqGraphEditor::BandParams& EqGraphEditor::getBandParams(int band) const
{
    static const BandParams none;
    return inRange(band) ? bandParams[static_cast<size_t>(band)] : none;
}

bool EqGraphEditor::typeHasGain(int type) const noexcept
{
    return type == spec.bellType || type == spec.lowShelfType || type == spec.highShelfType;
}

double EqGraphEditor::rawValue(const juce::RangedAudioParameter* p)
{
    return p != nullptr ? static_cast<double>(p->convertFrom0to1(p->getValue())) : 0.0;
}

EqGraphEditor::BandState EqGraphEditor::bandState(int band) const
{
    BandState s;

    if (!inRange(band))
        return s;

    const auto& p = bandParams[static_cast<size_t>(band)];
    const auto typeValue = std::round(rawValue(p.type));
    s.type = std::isfinite(typeValue) ? static_cast<int>(juce::jlimit(-1.0e9, 1.0e9, typeValue)) : 0;
    s.on = p.on != nullptr && rawValue(p.on) >= 0.5;
    s.qValue = rawValue(p.q);
    s.freqHz = spec.freqFromValue ? spec.freqFromValue(rawValue(p.freq)) : 1000.0;
    s.gainDb = spec.gainFromValue ? spec.gainFromValue(rawValue(p.gain)) : 0.0;
    s.q = spec.qFromValue ? spec.qFromValue(s.qValue) : 1.0;
    return s;
}

juce::Point<float> EqGraphEditor::nodeCentre(const BandState& s) const noexcept
{
    return {xForFreq(s.freqHz), yForDb(typeHasGain(s.type) ? s.gainDb : 0.0)};
}

juce::Point<float> EqGraphEditor::nodeCentre(int band) const
{
    return nodeCentre(bandState(band));
}

int EqGraphEditor::bandAt(juce::Point<float> position) const
{
    int best = -1;
    auto bestDistance = eqgraph::hitRadius;

    for (int b = 0; b < getNumBands(); ++b)
    {
        const auto distance = nodeCentre(b).getDistanceFrom(position);

        if (distance < bestDistance)
        {
            best = b;
            bestDistance = distance;
        }
    }

    return best;
}

double EqGraphEditor::sampleRate() const
{
    const auto fs = spec.getSampleRate ? spec.getSampleRate() : 0.0;
    return fs > 0.0 ? fs : 48000.0;
}

// Edits -------------------------------------------------------------------------------------------

void EqGraphEditor::forDragControls(int band, void (juce::AudioProcessorParameter::*action)())
{
    if (!inRange(band))
        return;

    const auto& p = bandParams[static_cast<size_t>(band)];

    for (auto* param : {p.freq, p.gain, p.q})
        if (param != nullptr)
            (param->*action)();
}

void EqGraphEditor::beginGesture(int band)
{
    forDragControls(band, &juce::AudioProcessorParameter::beginChangeGesture);
}

void EqGraphEditor::endGesture(int band)
{
    forDragControls(band, &juce::AudioProcessorParameter::endChangeGesture);
}

void EqGraphEditor::endDrag()
{
    if (dragBand < 0)
        return;

    endGesture(dragBand);
    dragBand = -1;
}

void EqGraphEditor::setNorm(juce::RangedAudioParameter* p, double normalised)
{
    if (p != nullptr)
        p->setValueNotifyingHost(static_cast<float>(juce::jlimit(0.0, 1.0, normalised)));
}

void EqGraphEditor::setInGesture(juce::RangedAudioParameter* p, double normalised)
{
    if (p == nullptr)
        return;

    p->beginChangeGesture();
    setNorm(p, normalised);
    p->endChangeGesture();
}

void EqGraphEditor::setType(int band, int type)
{
    if (!inRange(band) || spec.numTypes < 2)
        return;

    setInGesture(bandParams[static_cast<size_t>(band)].type,
                 static_cast<double>(type) / static_cast<double>(spec.numTypes - 1));
    repaint();
}

void EqGraphEditor::toggleBand(int band)
{
    if (!inRange(band))
        return;

    if (auto* on = bandParams[static_cast<size_t>(band)].on)
        setInGesture(on, on->getValue() >= 0.5f ? 0.0 : 1.0);

    repaint();
}

void EqGraphEditor::resetBand(int band)
{
    if (!inRange(band))
        return;

    const auto& p = bandParams[static_cast<size_t>(band)];

    for (auto* param : {p.type, p.freq, p.gain, p.q, p.on})
        if (param != nullptr)
            setInGesture(param, static_cast<double>(param->getDefaultValue()));

    repaint();
}

void EqGraphEditor::setSelectedBand(int band)
{
    band = juce::jlimit(0, std::max(spec.numBands - 1, 0), band);

    if (band == selectedBand)
        return;

    selectedBand = band;
    repaint();

    if (onBandSelected)
        onBandSelected(band);
}

// Response ----------------------------------------------------------------------------------------

double EqGraphEditor::invertMonotonic(const std::function<double(double)>& f, double target)
{
    if (!f)
        return juce::jlimit(0.0, 1.0, target);

    const auto top = f(1.0);
    const auto bottom = f(0.0);
    const auto rising = top >= bottom;
    double lo = 0.0;
    double hi = 1.0;

    for (int step = 0; step < 24; ++step)
    {
        const auto m = (lo + hi) / 2.0;
        const auto v = f(m);

        if (rising ? v < target : v > target)
            lo = m;
        else
            hi = m;
    }

    return (lo + hi) / 2.0;
}

void EqGraphEditor::updateResponse()
{
    const auto fs = sampleRate();
    responseSampleRate = fs;

    for (size_t b = 0; b < bandParams.size(); ++b)
    {
        const auto s = bandState(static_cast<int>(b));
        bandEnabled[b] = s.on ? 1 : 0;

        const auto shape = [&]
        {
            using Shape = Biquad::Shape;
            const std::pair<int, Shape> order[] = {
                {spec.bellType, Shape::bell},           {spec.lowShelfType, Shape::lowShelf},
                {spec.highShelfType, Shape::highShelf}, {spec.highPassType, Shape::highPass},
                {spec.lowPassType, Shape::lowPass},     {spec.notchType, Shape::notch},
            };

            for (const auto& [index, candidate] : order)
                if (s.type == index)
                    return candidate;

            return Shape::flat;
        }();

        const auto f0 = std::max(std::min(s.freqHz, 0.49 * fs), eqgraph::minHz);
        biquads[b] = Biquad::design(shape, f0, s.q, s.gainDb, fs);
    }
}

double EqGraphEditor::responseDbAt(double hz) const noexcept
{
    const auto theta = -juce::MathConstants<double>::twoPi * hz / responseSampleRate;
    const auto c1 = std::cos(theta);
    const auto s1 = std::sin(theta);
    const auto c2 = std::cos(2.0 * theta);
    const auto s2 = std::sin(2.0 * theta);
    double sum = 0.0;

    for (size_t b = 0; b < biquads.size(); ++b)
        if (bandEnabled[b] != 0)
            sum += biquads[b].responseDb(c1, s1, c2, s2);

    return sum;
}

// Band menu ---------------------------------------------------------------------------------------

juce::PopupMenu EqGraphEditor::bandMenu(int band) const
{
    juce::PopupMenu menu;

    if (!inRange(band))
        return menu;

    const auto s = bandState(band);
    juce::PopupMenu types;

    for (int t = 0; t < spec.numTypes; ++t)
        types.addItem(t + 1, spec.typeName ? spec.typeName(t) : juce::String(t), true, t == s.type);

    menu.addSectionHeader("Band " + juce::String(band + 1));
    menu.addSubMenu("Type", types, true);
    menu.addSeparator();
    menu.addItem(eqgraph::menuToggle, s.on ? "Disable band" : "Enable band");
    menu.addItem(eqgraph::menuReset, "Reset band");
    return menu;
}

void EqGraphEditor::showBandMenu(int band)
{
    if (!inRange(band))
        return;

    bandMenu(band).showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this),
                                 [safe = juce::Component::SafePointer<EqGraphEditor>(this), band](int result)
                                 {
                                     if (safe != nullptr)
                                         safe->handleMenuResult(band, result);
                                 });
}

void EqGraphEditor::handleMenuResult(int band, int result)
{
    if (result >= 1 && result <= spec.numTypes)
        setType(band, result - 1);
    else if (result == eqgraph::menuReset)
        resetBand(band);
    else if (result == eqgraph::menuToggle)
        toggleBand(band);
}

// Mouse -------------------------------------------------------------------------------------------

void EqGraphEditor::mouseMove(const juce::MouseEvent& e)
{
    const auto band = bandAt(e.position);

    if (band != hoverBand)
    {
        hoverBand = band;
        repaint();
    }
}

void EqGraphEditor::mouseExit(const juce::MouseEvent&)
{
    if (hoverBand != -1)
    {
        hoverBand = -1;
        repaint();
    }
}

void EqGraphEditor::mouseDown(const juce::MouseEvent& e)
{
    if (getNumBands() == 0)
        return;

    const auto band = bandAt(e.position);

    if (e.mods.isPopupMenu())
    {
        if (band >= 0)
        {
            setSelectedBand(band);
            showBandMenu(band);
        }
        return;
    }

    if (band < 0)
        return;

    // A press that arrives while a drag is still open (another button, a lost release) must not
    // leave that drag's gestures open for ever.
    endDrag();

    setSelectedBand(band);
    dragBand = band;
    dragStartQValue = bandState(band).qValue;
    beginGesture(band);
}

void EqGraphEditor::mouseDrag(const juce::MouseEvent& e)
{
    if (!inRange(dragBand))
        return;

    const auto& p = bandParams[static_cast<size_t>(dragBand)];

    if (e.mods.isCommandDown())
    {
        const auto dy = static_cast<double>(e.position.y - e.mouseDownPosition.y);

        if (p.q != nullptr)
            setNorm(p.q, dragStartQValue - dy / eqgraph::qDragPixels);
    }
    else
    {
        if (p.freq != nullptr)
            setNorm(p.freq, invertMonotonic(spec.freqFromValue, freqForX(e.position.x)));

        if (typeHasGain(bandState(dragBand).type) && p.gain != nullptr)
            setNorm(p.gain, invertMonotonic(spec.gainFromValue, dbForY(e.position.y)));
    }

    repaint();
}

void EqGraphEditor::mouseUp(const juce::MouseEvent&)
{
    if (dragBand < 0)
        return;

    endDrag();
    repaint();
}

void EqGraphEditor::mouseDoubleClick(const juce::MouseEvent& e)
{
    const auto band = bandAt(e.position);

    if (inRange(band))
        toggleBand(band);
}

void EqGraphEditor::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto band = bandAt(e.position);

    if (!inRange(band))
        return;

    auto* q = bandParams[static_cast<size_t>(band)].q;

    if (q == nullptr)
        return;

    const auto v =
        static_cast<double>(q->getValue()) + eqgraph::wheelStep * static_cast<double>(wheel.deltaY);

    // The dragged band's gesture is already open; a second one would nest inside it.
    if (band == dragBand)
        setNorm(q, v);
    else
        setInGesture(q, v);

    repaint();
}

// Spectrum ----------------------------------------------------------------------------------------

void EqGraphEditor::pumpSpectrum()
{
    if (!spec.pullSamples)
        return;

    const auto capacity = static_cast<int>(scratch.size());

    for (int pulls = 1;; ++pulls)
    {
        // A source that claims more than it was given room for has not written the rest.
        const auto n = std::min(spec.pullSamples(scratch.data(), capacity), capacity);

        if (n < 1)
        {
            if (!spectrumReady)
                return;
            break;
        }

        for (int i = 0; i < n; ++i)
        {
            const auto sample = scratch[static_cast<size_t>(i)];
            ring[static_cast<size_t>(ringWrite)] = std::isfinite(sample) ? sample : 0.0f;
            ringWrite = (ringWrite + 1) % eqgraph::fftSize;
        }

        spectrumReady = true;

        if (n < capacity || pulls >= eqgraph::maxPullsPerTick)
            break;
    }

    const auto oldest = static_cast<size_t>(ringWrite);
    std::copy(ring.begin() + static_cast<std::ptrdiff_t>(oldest), ring.end(), fftData.begin());
    std::copy(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(oldest),
              fftData.begin() + static_cast<std::ptrdiff_t>(eqgraph::fftSize - static_cast<int>(oldest)));
    std::fill(fftData.begin() + eqgraph::fftSize, fftData.end(), 0.0f);

    window.multiplyWithWindowingTable(fftData.data(), static_cast<size_t>(eqgraph::fftSize));
    fft.performFrequencyOnlyForwardTransform(fftData.data(), false);

    for (size_t i = 0; i < static_cast<size_t>(eqgraph::binsShown); ++i)
    {
        const auto m = fftData[i] / static_cast<float>(eqgraph::binsShown);
        const auto level = m > 0.0f ? std::max(20.0f * std::log10(m), spectrumFloor) : spectrumFloor;
        spectrumDb[i] = std::max(level, spectrumDb[i] - eqgraph::spectrumFallDb);
    }
}

void EqGraphEditor::timerCallback()
{
    pumpSpectrum();
    repaint();
}

juce::String EqGraphEditor::formatHz(double hz)
{
    if (hz >= 1000.0)
        return juce::String(hz / 1000.0, hz < 10000.0 ? 2 : 1) + " kHz";

    // Halves round away from zero; the limit keeps the conversion defined for any input.
    const auto rounded = std::round(hz);
    return juce::String(static_cast<juce::int64>(std::isfinite(rounded) ? std::max(rounded, -1.0e15) : 0.0)) +
           " Hz";
}

// Painting ----------------------------------------------------------------------------------------

void EqGraphEditor::paint(juce::Graphics& g)
{
    const auto area = graphArea();

    if (area.getWidth() < 8.0f || area.getHeight() < 8.0f)
        return;

    g.setColour(theme::bg);
    g.fillRoundedRectangle(area, eqgraph::cornerRadius);

    {
        juce::Graphics::ScopedSaveState saved(g);
        juce::Path clip;
        clip.addRoundedRectangle(area, eqgraph::cornerRadius);
        g.reduceClipRegion(clip);

        paintSpectrum(g, area);
        paintGrid(g, area);
        paintCurve(g, area);
        paintNodes(g);
    }

    paintReadout(g, area);

    g.setColour(theme::faceEdge);
    g.drawRoundedRectangle({area.getX() + 0.5f, area.getY() + 0.5f, std::max(area.getWidth() - 1.0f, 0.0f),
                            std::max(area.getHeight() - 1.0f, 0.0f)},
                           eqgraph::cornerRadius, 1.5f);
}

void EqGraphEditor::paintSpectrum(juce::Graphics& g, juce::Rectangle<float> area)
{
    spectrumPath.clear();

    if (!spectrumReady)
        return;

    const auto fs = sampleRate();
    const auto bottom = area.getBottom();
    spectrumPath.startNewSubPath(area.getX(), bottom);
    bool any = false;

    for (size_t i = 1; i < static_cast<size_t>(eqgraph::binsShown); ++i)
    {
        const auto f = fs * static_cast<double>(i) / eqgraph::fftSize;

        if (f < eqgraph::minHz)
            continue;
        if (f > eqgraph::maxHz)
            break;

        const auto v = juce::jlimit(0.0f, 1.0f, (spectrumDb[i] - spectrumFloor) / -spectrumFloor);
        spectrumPath.lineTo(xForFreq(f), bottom - area.getHeight() * v);
        any = true;
    }

    if (!any)
    {
        spectrumPath.clear();
        return;
    }

    spectrumPath.lineTo(area.getRight(), bottom);
    spectrumPath.closeSubPath();

    const auto midX = area.getCentreX();
    g.setGradientFill(juce::ColourGradient(theme::amber.withAlpha(0.2f), midX, area.getY(),
                                           theme::faceEdge.withAlpha(0.2f), midX, bottom, false));
    g.fillPath(spectrumPath);
}

void EqGraphEditor::paintGrid(juce::Graphics& g, juce::Rectangle<float> area)
{
    g.setColour(theme::faceEdge);

    for (const auto f : eqgraph::freqTicks)
    {
        const auto x = xForFreq(f);
        g.drawLine(x, area.getY(), x, area.getBottom(), 0.8f);
    }

    for (int step = 0; step <= 6; ++step)
    {
        const auto y = area.getY() + area.getHeight() * static_cast<float>(step) / 6.0f;
        g.drawLine(area.getX(), y, area.getRight(), y, step == 3 ? 1.5f : 0.8f);
    }

    g.setColour(theme::labelDim);
    g.setFont(theme::mono(9.0f, false));

    for (const auto f : {100.0, 1000.0, 10000.0})
        g.drawText(formatHz(f),
                   juce::Rectangle<float>(xForFreq(f) - 23.0f, area.getBottom() - 13.5f, 46.0f, 11.0f),
                   juce::Justification::centred);

    for (const auto db : {-12, 12})
        g.drawText(db > 0 ? "+" + juce::String(db) : juce::String(db),
                   juce::Rectangle<float>(area.getX() + 4.0f, yForDb(db) - 5.5f, 28.0f, 11.0f),
                   juce::Justification::centred);
}

void EqGraphEditor::paintCurve(juce::Graphics& g, juce::Rectangle<float> area)
{
    updateResponse();

    const auto n = std::max(static_cast<int>(area.getWidth()), 2);
    curvePath.clear();

    for (int i = 0; i < n; ++i)
    {
        const auto f = eqgraph::minHz * std::pow(1000.0, static_cast<double>(i) / (n - 1));
        const juce::Point<float> point(area.getX() + static_cast<float>(i), yForDb(responseDbAt(f)));

        if (i == 0)
            curvePath.startNewSubPath(point);
        else
            curvePath.lineTo(point);
    }

    curveFill = curvePath;
    curveFill.lineTo(area.getRight(), area.getCentreY());
    curveFill.lineTo(area.getX(), area.getCentreY());
    curveFill.closeSubPath();
    g.setColour(theme::amber.withAlpha(0.12f));
    g.fillPath(curveFill);

    g.setColour(theme::amber);
    g.strokePath(curvePath,
                 juce::PathStrokeType(2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

void EqGraphEditor::paintNodes(juce::Graphics& g)
{
    g.setFont(theme::mono(8.5f, true));

    for (int i = 0; i < getNumBands(); ++i)
    {
        const auto s = bandState(i);
        const auto centre = nodeCentre(s);
        const auto active = i == dragBand || i == hoverBand || i == selectedBand;
        const auto d = active ? eqgraph::activeNodeDiameter : eqgraph::nodeDiameter;
        const auto box = juce::Rectangle<float>(d, d).withCentre(centre);

        g.setColour(theme::bg.withAlpha(0.75f));
        g.fillEllipse(juce::Rectangle<float>(d + 3.0f, d + 3.0f).withCentre(centre));

        if (s.on)
        {
            g.setColour(theme::amber.withAlpha(i == selectedBand ? 1.0f : 0.75f));
            g.fillEllipse(box);
            g.setColour(theme::faceEdge);
            g.drawEllipse(box, 1.0f);
        }
        else
        {
            g.setColour(theme::labelDim);
            g.drawEllipse(box, 1.5f);
        }

        g.setColour(s.on ? theme::faceEdge : theme::labelDim);
        g.drawText(juce::String(i + 1), box, juce::Justification::centred);
    }
}

void EqGraphEditor::paintReadout(juce::Graphics& g, juce::Rectangle<float> area)
{
    const auto band = dragBand >= 0 ? dragBand : hoverBand;

    if (band < 0)
        return;

    const auto s = bandState(band);
    auto text = formatHz(s.freqHz);

    if (typeHasGain(s.type))
        text << (s.gainDb >= 0.0 ? "  +" : "  ") << juce::String(s.gainDb, 1) << " dB";

    text << "  Q " << juce::String(s.q, 2);

    const auto font = theme::mono(10.0f, false);
    const auto bw = juce::GlyphArrangement::getStringBounds(font, text).getWidth() + 16.0f;
    const auto bh = 18.0f;
    const auto innerW = std::max(area.getWidth() - 8.0f, 0.0f);
    const auto innerH = std::max(area.getHeight() - 8.0f, 0.0f);
    const auto centre = nodeCentre(s);
    const auto left = area.getX() + 4.0f;
    const auto top = area.getY() + 4.0f;
    const auto x = juce::jlimit(left, left + std::max(innerW - bw, 0.0f), centre.x - bw / 2.0f);
    const auto y = juce::jlimit(top, top + std::max(innerH - bh, 0.0f), centre.y - 31.0f);
    const juce::Rectangle<float> box(x, y, std::min(innerW, bw), std::min(innerH, bh));

    g.setColour(theme::faceTop.withAlpha(0.92f));
    g.fillRoundedRectangle(box, 3.0f);
    g.setColour(theme::woodDark);
    g.drawRoundedRectangle(box, 3.0f, 1.0f);
    g.setColour(theme::amber);
    g.setFont(font);
    g.drawText(text, box, juce::Justification::centred);
}

} // namespace velmora
