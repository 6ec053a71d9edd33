/*
 * Reads an EQ's per-band parameters from the tree as display values, writes user edits back as
 * host gestures, and computes the summed magnitude response the graph draws. The constructor looks
 * up each band's type, frequency, gain, Q and on parameters once, through the owner's ID function.
 * A failed lookup stays null, and every reader and writer here skips null parameters. bandState
 * converts raw values through the Spec's mapping functions. updateResponse designs one biquad per
 * band from those states, and responseDbAt reads only what the last updateResponse stored.
 */
#include "../../velmora_ui.h"

#include <cstring>

namespace velmora
{

namespace
{
// Bit for bit: a NaN from an owner's mapping then equals itself, or a band holding one would never
// look still.
bool same(double a, double b) noexcept
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}
} // namespace

bool EqGraphModel::BandState::operator==(const BandState& other) const noexcept
{
    // Q is compared both as its normalised value and as its mapped value, so an edit that maps to
    // the same Q still counts as a change.
    return type == other.type && same(freqHz, other.freqHz) && same(gainDb, other.gainDb) &&
           same(q, other.q) && same(qValue, other.qValue) && on == other.on;
}

EqGraphModel::EqGraphModel(juce::AudioProcessorValueTreeState& state, Spec specToUse)
    : spec(std::move(specToUse))
{
    // A negative band count is treated as none, so the reserve and resize calls below never get a
    // negative size.
    spec.numBands = std::max(spec.numBands, 0);
    bandParams.reserve(static_cast<size_t>(spec.numBands));

    for (int b = 0; b < spec.numBands; ++b)
    {
        BandParams p;

        if (spec.paramId)
        {
            // The owner's ID function is given the band index and each key; an ID the tree does
            // not hold leaves that pointer null.
            const auto find = [&](const char* key) { return state.getParameter(spec.paramId(b, key)); };
            p.type = find("type");
            p.freq = find("freq");
            p.gain = find("gain");
            p.q = find("q");
            p.on = find("on");
        }

        bandParams.push_back(p);
    }

    // biquads and bandEnabled are kept the same size as bandParams; updateResponse indexes all
    // three by band.
    biquads.resize(static_cast<size_t>(spec.numBands));
    bandEnabled.resize(static_cast<size_t>(spec.numBands), 0);
}

const EqGraphModel::BandParams& EqGraphModel::getBandParams(int band) const
{
    // An out-of-range band gets one shared set of null pointers, so callers can test members for
    // null without first checking the index.
    static const BandParams none;
    return inRange(band) ? bandParams[static_cast<size_t>(band)] : none;
}

bool EqGraphModel::typeHasGain(int type) const noexcept
{
    return type == spec.bellType || type == spec.lowShelfType || type == spec.highShelfType;
}

double EqGraphModel::rawValue(const juce::RangedAudioParameter* p)
{
    // convertFrom0to1 turns the normalised value into the parameter's own units; a null parameter
    // reads as 0.
    return p != nullptr ? static_cast<double>(p->convertFrom0to1(p->getValue())) : 0.0;
}

EqGraphModel::BandState EqGraphModel::bandState(int band) const
{
    BandState s;

    if (!inRange(band))
        return s;

    const auto& p = bandParams[static_cast<size_t>(band)];
    const auto typeValue = std::round(rawValue(p.type));
    // The rounded value is bounded to ±1e9 before the cast so it cannot overflow int; NaN and
    // infinity become type 0.
    s.type = std::isfinite(typeValue) ? static_cast<int>(juce::jlimit(-1.0e9, 1.0e9, typeValue)) : 0;
    // A band with no on parameter reads as off.
    s.on = p.on != nullptr && rawValue(p.on) >= 0.5;
    s.qValue = rawValue(p.q);
    // Without mapping functions the band shows defaults of 1 kHz, 0 dB and Q 1.
    s.freqHz = spec.freqFromValue ? spec.freqFromValue(rawValue(p.freq)) : 1000.0;
    s.gainDb = spec.gainFromValue ? spec.gainFromValue(rawValue(p.gain)) : 0.0;
    s.q = spec.qFromValue ? spec.qFromValue(s.qValue) : 1.0;
    return s;
}

double EqGraphModel::sampleRate() const
{
    const auto fs = spec.getSampleRate ? spec.getSampleRate() : 0.0;
    // A missing or non-positive rate falls back to 48 kHz, so the response maths never divides by
    // zero.
    return fs > 0.0 ? fs : 48000.0;
}

double EqGraphModel::invertMonotonic(const std::function<double(double)>& f, double target)
{
    // Without a function, the target is taken to be a normalised value already.
    if (!f)
        return juce::jlimit(0.0, 1.0, target);

    const auto top = f(1.0);
    const auto bottom = f(0.0);
    const auto rising = top >= bottom;
    double lo = 0.0;
    double hi = 1.0;

    // Bisection over 0..1 for a mapping that rises or falls. After 24 halvings the interval is
    // 2^-24 wide, about 6e-8, and its midpoint is returned. A target beyond f's range converges to
    // the nearer end.
    for (int step = 0; step < 24; ++step)
    {
        const auto m = (lo + hi) / 2.0;
        const auto v = f(m);

        // For a falling f the test flips: a value above the target means the answer lies further
        // right.
        if (rising ? v < target : v > target)
            lo = m;
        else
            hi = m;
    }

    return (lo + hi) / 2.0;
}

// Writes ------------------------------------------------------------------------------------------

void EqGraphModel::forDragControls(int band, void (juce::AudioProcessorParameter::*action)())
{
    if (!inRange(band))
        return;

    const auto& p = bandParams[static_cast<size_t>(band)];

    // Only the three controls a drag moves get gestures; type and on are left out.
    for (auto* param : {p.freq, p.gain, p.q})
        if (param != nullptr)
            (param->*action)();
}

void EqGraphModel::beginGesture(int band)
{
    forDragControls(band, &juce::AudioProcessorParameter::beginChangeGesture);
}

void EqGraphModel::endGesture(int band)
{
    forDragControls(band, &juce::AudioProcessorParameter::endChangeGesture);
}

void EqGraphModel::setNorm(juce::RangedAudioParameter* p, double normalised)
{
    // The value is clamped to 0..1 before it is narrowed to float.
    if (p != nullptr)
        p->setValueNotifyingHost(static_cast<float>(juce::jlimit(0.0, 1.0, normalised)));
}

void EqGraphModel::setInGesture(juce::RangedAudioParameter* p, double normalised)
{
    if (p == nullptr)
        return;

    p->beginChangeGesture();
    setNorm(p, normalised);
    p->endChangeGesture();
}

bool EqGraphModel::setType(int band, int type)
{
    if (!inRange(band) || spec.numTypes < 2)
        return false;

    // Types are spread evenly over 0..1, so with 5 types, type 2 is written as 2 / 4 = 0.5; a type
    // outside the range is clamped by setNorm.
    setInGesture(bandParams[static_cast<size_t>(band)].type,
                 static_cast<double>(type) / static_cast<double>(spec.numTypes - 1));
    return true;
}

bool EqGraphModel::toggleBand(int band)
{
    if (!inRange(band))
        return false;

    if (auto* on = bandParams[static_cast<size_t>(band)].on)
        setInGesture(on, on->getValue() >= 0.5f ? 0.0 : 1.0);

    return true;
}

bool EqGraphModel::resetBand(int band)
{
    if (!inRange(band))
        return false;

    const auto& p = bandParams[static_cast<size_t>(band)];

    // Each parameter is returned to its default inside its own gesture.
    for (auto* param : {p.type, p.freq, p.gain, p.q, p.on})
        if (param != nullptr)
            setInGesture(param, static_cast<double>(param->getDefaultValue()));

    return true;
}

// Response ----------------------------------------------------------------------------------------

void EqGraphModel::updateResponse()
{
    const auto fs = sampleRate();
    // The rate is stored so that responseDbAt evaluates the filters at the rate they were designed
    // for.
    responseSampleRate = fs;

    for (size_t b = 0; b < bandParams.size(); ++b)
    {
        const auto s = bandState(static_cast<int>(b));
        bandEnabled[b] = s.on ? 1 : 0;

        const auto shape = [&]
        {
            using Shape = Biquad::Shape;
            // Type indices are matched in this order, so if two shapes share an index the earlier
            // one wins; a type that matches none is drawn flat.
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

        // The centre frequency is kept between 20 Hz and 0.49 of the sample rate, just under
        // Nyquist; at 48 kHz a 30 kHz band is designed at 23.52 kHz.
        const auto f0 = std::max(std::min(s.freqHz, 0.49 * fs), EqGraphMapping::minHz);
        biquads[b] = Biquad::design(shape, f0, s.q, s.gainDb, fs);
    }
}

double EqGraphModel::responseDbAt(double hz) const noexcept
{
    // The cosines and sines of θ and 2θ are computed once per frequency and shared by every band's
    // biquad.
    const auto theta = -juce::MathConstants<double>::twoPi * hz / responseSampleRate;
    const auto c1 = std::cos(theta);
    const auto s1 = std::sin(theta);
    const auto c2 = std::cos(2.0 * theta);
    const auto s2 = std::sin(2.0 * theta);
    double sum = 0.0;

    // Only bands that were on at the last update count; their dB responses add because cascaded
    // filters multiply their gains.
    for (size_t b = 0; b < biquads.size(); ++b)
        if (bandEnabled[b] != 0)
            sum += biquads[b].responseDb(c1, s1, c2, s2);

    return sum;
}

} // namespace velmora
