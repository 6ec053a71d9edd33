#pragma once

namespace velmora
{

/** The EQ graph's bands as the owner's parameter tree holds them: the binding of each band's
    controls, the band state read from them, the gesture-wrapped writes, and the summed response of
    the biquad sections designed from them. It keeps no copy of a band setting: every read goes to
    the parameters, so host and automation changes are seen at the next read. */
class EqGraphModel
{
public:
    struct Spec
    {
        /** Number of bands; negative counts as 0. */
        int numBands = 0;

        /** The parameter ID of one band control; key is "type", "freq", "gain", "q" or "on". */
        std::function<juce::String(int band, const char* key)> paramId;

        /** Hz, dB and Q for a value of a band's frequency, gain and Q parameter (declared 0 to 1). */
        std::function<double(double)> freqFromValue;
        std::function<double(double)> gainFromValue;
        std::function<double(double)> qFromValue;

        /** The processing sample rate; missing or not above 0 means 48 kHz. */
        std::function<double()> getSampleRate;

        /** Which value of the type parameter is which shape. */
        int bellType = 0;
        int lowShelfType = 1;
        int highShelfType = 2;
        int highPassType = 3;
        int lowPassType = 4;
        int notchType = 5;

        /** Type choices offered in the band menu, 0 .. numTypes - 1. */
        int numTypes = 6;

        /** Menu text of a type; missing shows the index. */
        std::function<juce::String(int)> typeName;

        /** Spectrum source, called on the message thread: writes up to capacity new samples into
            buffer and returns how many it wrote (0 when none are waiting). */
        std::function<int(float* buffer, int capacity)> pullSamples;
    };

    /** A band's controls in the owner's tree; null where the tree has no such parameter. */
    struct BandParams
    {
        juce::RangedAudioParameter* type = nullptr;
        juce::RangedAudioParameter* freq = nullptr;
        juce::RangedAudioParameter* gain = nullptr;
        juce::RangedAudioParameter* q = nullptr;
        juce::RangedAudioParameter* on = nullptr;
    };

    /** A band as the graph sees it; the defaults are also the state of a band out of range. */
    struct BandState
    {
        int type = 0;
        double freqHz = 1000.0;
        double gainDb = 0.0;
        double q = 1.0;
        double qValue = 0.5; // the Q parameter's own value, before qFromValue
        bool on = true;

        bool operator==(const BandState& other) const noexcept;
        bool operator!=(const BandState& other) const noexcept { return !(*this == other); }
    };

    /** Parameters are looked up once, here; the tree must outlive the model. */
    EqGraphModel(juce::AudioProcessorValueTreeState& state, Spec spec);

    const Spec& getSpec() const noexcept { return spec; }
    int getNumBands() const noexcept { return static_cast<int>(bandParams.size()); }
    bool inRange(int band) const noexcept { return band >= 0 && band < getNumBands(); }
    const BandParams& getBandParams(int band) const;
    bool typeHasGain(int type) const noexcept;
    BandState bandState(int band) const;
    double sampleRate() const;

    static double rawValue(const juce::RangedAudioParameter* p);

    /** The normalised position in [0, 1] at which a monotonic (rising or falling) mapping reaches
        target, by 24 bisection steps; an empty mapping gives the target clamped to [0, 1]. */
    static double invertMonotonic(const std::function<double(double)>& f, double target);

    // Writes ---------------------------------------------------------------------------------------
    /** Opens (or closes) the change gestures of a band's frequency, gain and Q parameters, in that
        order, skipping missing ones: the controls a drag holds in one gesture. */
    void beginGesture(int band);
    void endGesture(int band);

    /** setValueNotifyingHost with the value clamped to [0, 1]; nothing for a missing parameter. */
    static void setNorm(juce::RangedAudioParameter* p, double normalised);

    /** setNorm inside a gesture of its own. */
    static void setInGesture(juce::RangedAudioParameter* p, double normalised);

    /** Each is one complete change gesture per parameter written and returns whether it applied to
        the band (in range; for setType also at least two types), so that the graph repaints. */
    bool setType(int band, int type);
    bool toggleBand(int band);
    bool resetBand(int band);

    // Response -------------------------------------------------------------------------------------
    /** Redesigns every band's section from the parameters. */
    void updateResponse();

    /** The summed response of the enabled bands at the last updateResponse, dB. */
    double responseDbAt(double hz) const noexcept;

    const Biquad& getBiquad(int band) const { return biquads.at(static_cast<size_t>(band)); }

private:
    void forDragControls(int band, void (juce::AudioProcessorParameter::*action)());

    Spec spec;
    std::vector<BandParams> bandParams;

    std::vector<Biquad> biquads;
    std::vector<unsigned char> bandEnabled;
    double responseSampleRate = 48000.0;
};

} // namespace velmora
