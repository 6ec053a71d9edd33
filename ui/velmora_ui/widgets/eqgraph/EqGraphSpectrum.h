#pragma once

namespace velmora
{

/** The EQ graph's live spectrum: the last 2048 samples of the owner's signal in a ring, analysed by
    a Hann-windowed FFT into 1024 bin levels that rise at once and fall 1.5 dB per tick. */
class EqGraphSpectrum
{
public:
    static constexpr int fftOrder = 11;
    static constexpr int fftSize = 1 << fftOrder;
    static constexpr int binsShown = fftSize / 2;

    /** The lowest level shown, dB. */
    static constexpr float floorDb = -90.0f;

    /** The bins whose shown level a pump changed, and the highest level among them and their
        neighbours before or after (the outline between them moved below that level). */
    struct Change
    {
        int firstBin = -1;
        int lastBin = -1;
        float highestDb = floorDb;

        bool any() const noexcept { return firstBin >= 0; }
    };

    EqGraphSpectrum();

    /** Drains the source; analyses the last 2048 samples when new ones arrived, and lets the shown
        levels fall toward the last analysis while they are above it. Once they rest on it and no
        sample arrives, a pump does nothing. Nothing happens before the first sample. */
    Change pump(const std::function<int(float* buffer, int capacity)>& pullSamples);

    /** At least one sample has arrived (it never returns to false). */
    bool isReady() const noexcept { return ready; }

    /** The shown level per bin, dB. */
    const std::vector<float>& levels() const noexcept { return levelsDb; }

private:
    void analyse();

    juce::dsp::FFT fft;
    juce::dsp::WindowingFunction<float> window;
    std::vector<float> ring;
    std::vector<float> scratch;
    std::vector<float> fftData;
    std::vector<float> frameDb;  // the last analysis, per bin
    std::vector<float> levelsDb; // what is shown: the analysis, or above it while falling
    int ringWrite = 0;
    int zeroRun = 0;         // exact zeros written last, up to a whole ring of them
    bool frameSilent = true; // frameDb is the floor everywhere
    bool falling = false;    // some shown level is still above the analysis
    bool ready = false;
};

} // namespace velmora
