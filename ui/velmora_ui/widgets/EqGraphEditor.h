#pragma once

namespace velmora
{

/** The kit's interactive equaliser display: the summed magnitude response of a set of biquad bands
    over 20 Hz to 20 kHz and +-18 dB, with draggable band nodes and a live spectrum behind the curve.

    It owns no audio processing. Every band setting lives in the owner's parameter tree, which the
    graph reads on every paint and writes inside change gestures; what the parameter values mean is
    supplied by the owner in a Spec.

    The graph composes four parts, each in a file of its own: the band model and its response
    (EqGraphModel), the mouse and the band menu (EqGraphInteraction), the live spectrum
    (EqGraphSpectrum) and the drawing (EqGraphPainter); the coordinates come from EqGraphMapping. */
class EqGraphEditor : public juce::Component, private juce::Timer
{
public:
    using Spec = EqGraphModel::Spec;
    using BandParams = EqGraphModel::BandParams;
    using BandState = EqGraphModel::BandState;

    /** The floor of the spectrum display, dB. */
    static constexpr float spectrumFloor = EqGraphSpectrum::floorDb;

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
    int getNumBands() const noexcept { return model.getNumBands(); }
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

    int getSelectedBand() const noexcept { return interaction.getSelectedBand(); }
    int getHoverBand() const noexcept { return interaction.getHoverBand(); }
    int getDragBand() const noexcept { return interaction.getDragBand(); }

    // Response ------------------------------------------------------------------------------------
    /** Redesigns every band's section from the parameters; run before each curve paint. */
    void updateResponse();

    /** The summed response of the enabled bands at the last updateResponse, dB. */
    double responseDbAt(double hz) const noexcept;

    const Biquad& getBiquad(int band) const { return model.getBiquad(band); }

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
    /** Drains the spectrum source, analyses the last 2048 samples when new ones arrived and lets
        the levels fall; repaints the part of the spectrum that changed. Called by the timer. */
    void pumpSpectrum();

    bool isSpectrumReady() const noexcept { return spectrum.isReady(); }
    const std::vector<float>& getSpectrumDb() const noexcept { return spectrum.levels(); }

    /** The outline of the spectrum layer as last painted (empty until something was drawn). */
    const juce::Path& getSpectrumPath() const noexcept { return painter.getSpectrumPath(); }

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
    void resized() override;

    /** 30 times a second: pumps the spectrum and repaints what moved since the last tick, the
        spectrum's changed part and the curve and nodes of bands whose parameters changed (the
        graph registers no parameter listeners). A still picture invalidates nothing. */
    void timerCallback() override;

private:
    EqGraphMapping mapping() const noexcept { return {getWidth(), getHeight()}; }
    juce::Rectangle<int> spectrumRegion(const EqGraphSpectrum::Change& change) const;
    void repaintMovedBands();

    // The model first: the interaction holds a reference to it.
    EqGraphModel model;
    EqGraphInteraction interaction{*this, model};
    EqGraphSpectrum spectrum;
    EqGraphPainter painter;

    // What the picture shows once the regions invalidated so far are painted.
    std::vector<BandState> shownBands;
    double shownSampleRate = 0.0;
    juce::Rectangle<float> shownCurve; // empty when not known for this size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(EqGraphEditor)
};

} // namespace velmora
