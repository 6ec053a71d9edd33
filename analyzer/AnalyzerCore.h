#pragma once

#include "analyzer/GatingHistory.h"
#include "analyzer/Profile.h"
#include "analyzer/RadixTwoFft.h"
#include "analyzer/Readout.h"
#include "analyzer/TruePeakMeter.h"

#include <cstdint>
#include <vector>

namespace velmora::analyzer
{
// The measurement engine: turns stereo sample blocks into running statistics and reduces them to
// a Readout on request. It has no locks; its owner serialises every call.
class AnalyzerCore
{
public:
    // K-weighting of ITU-R BS.1770: a high shelf followed by a high-pass, designed for any rate.
    struct KLane
    {
        // One second-order section in transposed direct form II; a0 is 1.
        struct Section
        {
            double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
            double s1 = 0.0, s2 = 0.0;

            double process(double x) noexcept
            {
                const double y = b0 * x + s1;
                s1 = s2 + b1 * x - a1 * y;
                s2 = b2 * x - a2 * y;
                return y;
            }

            void clear() noexcept { s1 = s2 = 0.0; }
        };

        Section shelf;
        Section highPass;

        // Sets the coefficients for the rate and clears the state.
        void design(double rate) noexcept;
        double process(double x) noexcept { return highPass.process(shelf.process(x)); }
        void clear() noexcept
        {
            shelf.clear();
            highPass.clear();
        }
    };

    static constexpr int ringSize = 30;                        // 100 ms blocks in the short-term window
    static constexpr int tpTaps = TruePeakMeter::taps;         // taps per true-peak phase
    static constexpr int tpPhaseCount = TruePeakMeter::phases; // 4-times oversampling
    static constexpr int chunkFrames = 256;                    // frames measured per pass of the sample path
    static constexpr int fftSize = 8192;                       // spectrum frame length
    static constexpr int fftHop = fftSize / 2;                 // 50 % overlap
    static constexpr int spectrumBins = fftSize / 2 + 1;

    AnalyzerCore() = default;

    // Sizes and computes everything for the rate, then empties all measurements. A rate that is not
    // a positive number falls back to 48 kHz. Allocates; call it off the audio path.
    void prepare(double newSampleRate);
    // Forgets everything measured; rate, filters, window and profile stay.
    void reset() noexcept;

    // `left` and `right` may point to the same samples. Non-finite samples count as 0. Calls before
    // the first prepare(), with a null channel or with no samples change nothing.
    void process(const float* left, const float* right, int numSamples) noexcept;
    void process(const double* left, const double* right, int numSamples) noexcept;

    Readout readout() const noexcept;

private:
    friend struct AnalyzerCoreProbe;

    template <typename Sample>
    void processT(const Sample* left, const Sample* right, int numSamples) noexcept;
    template <typename Sample>
    void measureChunk(const Sample* left, const Sample* right, int frames) noexcept;
    // K-weighting, block sums, peak and clips of sanitised samples, frame by frame in time order.
    void measureFrames(const double* left, const double* right, const double* mid, int frames) noexcept;
    void pushHop() noexcept;
    void accumulateSpectrum() noexcept;
    bool windowedEnergyAbove(double energy, double threshold) const noexcept;

    KLane laneLeft, laneRight, laneMid;
    double sampleRate = 48000.0;
    int blockSamples = 4800;

    // The 100 ms block in progress
    int blockFill = 0;
    double blockSumK = 0.0;
    double blockSumMono = 0.0;
    double blockPeak = 0.0;
    double blockSumRaw = 0.0;
    double blockTruePeak = 0.0;

    GatingHistory history; // mean square of each 400 ms gating block, oldest first

    // The last 30 finished blocks
    std::vector<double> ringK, ringMono, ringPeak, ringRaw, ringTruePeak;
    int ringPos = 0;
    int blockCount = 0;

    TruePeakMeter truePeak;

    double truePeakMax = 0.0;
    double samplePeakMax = 0.0;
    std::int64_t clipCount = 0;

    std::vector<double> specBuffer;
    std::vector<double> fftReal, fftImag; // the transform's work area
    RadixTwoFft fft;
    int specFill = 0;
    std::vector<double> specSum;
    int specFrames = 0;
    std::vector<double> window;

public:
    Profile profile = profileStudio();
};
} // namespace velmora::analyzer
