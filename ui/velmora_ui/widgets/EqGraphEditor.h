#pragma once

namespace velmora
{

/** The kit's interactive equaliser display: the summed magnitude response of a set of biquad bands
    over 20 Hz to 20 kHz and +-18 dB, with draggable band nodes and a live spectrum behind the curve.

    It owns no audio processing. Every band setting lives in the owner's parameter tree, which the
    graph reads on every paint and writes inside change gestures; what the parameter values mean is
    supplied by the owner in a Spec. */
class EqGraphEditor : public juce::Component, private juce::Timer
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
    };

    /** The floor of the spectrum display, dB. */
    static constexpr float spectrumFloor = -90.0f;

    /** The tree must outlive the graph. Parameters are looked up once, here. */
    EqGraphEditor(juce::AudioProcessorValueTreeState& state, Spec spec);
    ~EqGraphEditor() override;

    /** Called with the new index whenever the selected band changes. */
    std::function<void(int)> onBandSelected;

    // Coordinates ---------------------------------------------------------------------------------
    juce::Rectangle<float> graphArea() const noexcept;
    float xForFreq(double hz) const noexcept;
    double freqForX(float x) const noexcept;
    float yForDb(double db) const noexcept;
    double dbForY(float y) const noexcept;

    // Band model ----------------------------------------------------------------------------------
    int getNumBands() const noexcept { return static_cast<int>(bandParams.size()); }
    const BandParams& getBandParams(int band) const;
    bool typeHasGain(int type) const noexcept;
    BandState bandState(int band) const;
    juce::Point<float> nodeCentre(const BandState& s) const noexcept;
    juce::Point<float> nodeCentre(int band) const;

    /** The band whose node centre is nearest and strictly within the hit radius; the lower index wins
        a tie; -1 for none. */
    int bandAt(juce::Point<float> position) const;

    static double rawValue(const juce::RangedAudioParameter* p);
    double sampleRate() const;

    // Edits (each a complete change gesture) -------------------------------------------------------
    void setType(int band, int type);
    void toggleBand(int band);
    void resetBand(int band);
    void setSelectedBand(int band);

    int getSelectedBand() const noexcept { return selectedBand; }
    int getHoverBand() const noexcept { return hoverBand; }
    int getDragBand() const noexcept { return dragBand; }

    // Response ------------------------------------------------------------------------------------
    /** Redesigns every band's section from the parameters; run before each curve paint. */
    void updateResponse();

    /** The summed response of the enabled bands at the last updateResponse, dB. */
    double responseDbAt(double hz) const noexcept;

    const Biquad& getBiquad(int band) const { return biquads.at(static_cast<size_t>(band)); }

    /** The normalised position in [0, 1] at which a monotonic (rising or falling) mapping reaches
        target, by 24 bisection steps; an empty mapping gives the target clamped to [0, 1]. */
    static double invertMonotonic(const std::function<double(double)>& f, double target);

    // Band menu -----------------------------------------------------------------------------------
    /** The menu of one band: a "Type" submenu (IDs 1 .. numTypes), "Disable band"/"Enable band"
        (1001) and "Reset band" (1002). */
    juce::PopupMenu bandMenu(int band) const;

    /** Opens bandMenu asynchronously; a result arriving after the graph was deleted is ignored. */
    void showBandMenu(int band);

    // Spectrum ------------------------------------------------------------------------------------
    /** Drains the spectrum source and analyses the last 2048 samples; called by the timer. */
    void pumpSpectrum();

    bool isSpectrumReady() const noexcept { return spectrumReady; }
    const std::vector<float>& getSpectrumDb() const noexcept { return spectrumDb; }

    /** The outline of the spectrum layer as last painted (empty until something was drawn). */
    const juce::Path& getSpectrumPath() const noexcept { return spectrumPath; }

    /** "100 Hz", "1.00 kHz", "10.0 kHz". */
    static juce::String formatHz(double hz);

    // Component and timer -------------------------------------------------------------------------
    void mouseMove(const juce::MouseEvent& e) override;
    void mouseExit(const juce::MouseEvent& e) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    void paint(juce::Graphics& g) override;

    /** Pumps the spectrum and repaints, 30 times a second. */
    void timerCallback() override;

private:
    bool inRange(int band) const noexcept { return band >= 0 && band < getNumBands(); }
    /** Applies action to the band's frequency, gain and Q parameters, in that order, skipping
        missing ones: the controls a drag holds in one gesture. */
    void forDragControls(int band, void (juce::AudioProcessorParameter::*action)());
    void beginGesture(int band);
    void endGesture(int band);
    void endDrag();
    static void setNorm(juce::RangedAudioParameter* p, double normalised);
    static void setInGesture(juce::RangedAudioParameter* p, double normalised);
    void handleMenuResult(int band, int result);

    void paintSpectrum(juce::Graphics& g, juce::Rectangle<float> area);
    void paintGrid(juce::Graphics& g, juce::Rectangle<float> area);
    void paintCurve(juce::Graphics& g, juce::Rectangle<float> area);
    void paintNodes(juce::Graphics& g);
    void paintReadout(juce::Graphics& g, juce::Rectangle<float> area);

    juce::AudioProcessorValueTreeState& apvts;
    Spec spec;
    std::vector<BandParams> bandParams;

    int selectedBand = 0;
    int hoverBand = -1;
    int dragBand = -1;
    double dragStartQValue = 0.5;

    std::vector<Biquad> biquads;
    std::vector<unsigned char> bandEnabled;
    double responseSampleRate = 48000.0;

    juce::dsp::FFT fft;
    juce::dsp::WindowingFunction<float> window;
    std::vector<float> ring;
    std::vector<float> scratch;
    std::vector<float> fftData;
    std::vector<float> spectrumDb;
    int ringWrite = 0;
    bool spectrumReady = false;

    // Kept between paints so that their storage is reused.
    juce::Path spectrumPath;
    juce::Path curvePath;
    juce::Path curveFill;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqGraphEditor)
};

} // namespace velmora
