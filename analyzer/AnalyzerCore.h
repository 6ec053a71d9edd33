#pragma once

#include "analyzer/GatingHistory.h"
#include "analyzer/Profile.h"
#include "analyzer/RadixTwoFft.h"
#include "analyzer/Readout.h"
#include "analyzer/TruePeakMeter.h"

#include <array>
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

    // The measurements beyond loudness, peaks and clipped frames, each of which a caller may do
    // without: without the true peak the interpolator never runs and the true-peak figures read the
    // sample peak; without the spectrum no transform runs and the spectrum stays invalid. What is
    // measured reads the same whichever of these run.
    struct Measures
    {
        bool truePeak = true;
        bool spectrum = true;
    };

    AnalyzerCore() = default;

    // Sizes and computes everything for the rate, then empties all measurements. A rate that is not
    // a positive number falls back to 48 kHz. Allocates; call it off the audio path.
    void prepare(double newSampleRate);
    // Forgets everything measured; rate, filters, window and profile stay.
    void reset() noexcept;
    // Chooses what the next samples measure and forgets everything measured, so that no figure
    // covers only part of the material.
    void setMeasures(Measures newMeasures) noexcept;
    Measures measures() const noexcept { return enabled; }

    // `left` and `right` may point to the same samples. Samples that are not finite or lie beyond
    // +-1e6 count as 0, and their frames are counted (Readout::nonFiniteFrames). Calls before
    // the first prepare(), with a null channel or with no samples change nothing.
    void process(const float* left, const float* right, int numSamples) noexcept;
    void process(const double* left, const double* right, int numSamples) noexcept;

    // The input has ended (the end of a file): measures the true peak between the last samples and
    // the silence a player outputs after them, which the interpolator would otherwise only reach with
    // later input. Call it once after the last block; the readout then holds every sample's peaks. A
    // later process() continues the session, with this flush's peak kept in the maxima.
    void finish() noexcept;

    // Everything measured so far, the block in progress included (its peaks count at once), without
    // changing anything.
    Readout readout() const noexcept;
    // The 400 ms gating blocks measured so far (for gating several signals as one programme).
    const GatingHistory& gatingHistory() const noexcept { return history; }

    // K-weighted mean squares (summed over the channels) of the first and the last three 100 ms
    // blocks, oldest first; `count` is how many blocks there are (only min(count, 3) are filled).
    // With them, the gating blocks that would straddle two signals played back to back can be
    // formed without measuring the two together.
    struct EdgeBlocks
    {
        int count = 0;
        std::array<double, 3> first{}, last{};
    };
    EdgeBlocks edgeBlocks() const noexcept;

    // A one-channel input arrives as left == right and is counted on both channels (dual mono).
    // Counted once instead, as BS.1770 weights a single channel, its loudness reads 3.01 LU lower.
    // The weight applies to each block's energy before gating, so the gates see the same levels a
    // single-channel meter sees; peaks, spectrum and mono loss are unaffected. Takes effect from
    // the next block.
    void setSingleChannelLoudness(bool single) noexcept { loudnessWeight = single ? 0.5 : 1.0; }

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
    double loudnessWeight = 1.0; // 0.5: a mono input counted once (setSingleChannelLoudness)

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
    std::array<double, 3> firstBlocksK{}; // the first three blocks' ringK values

    TruePeakMeter truePeak;

    double truePeakMax = 0.0;
    double samplePeakMax = 0.0;
    std::int64_t clipCount = 0;
    std::int64_t nonFiniteFrames = 0; // frames with a sample measured as 0 (see sanitiseFrames)

    std::vector<double> specBuffer;
    std::vector<double> fftReal, fftImag; // the transform's work area
    RadixTwoFft fft;
    int specFill = 0;
    std::vector<double> specSum;
    int specFrames = 0;
    std::vector<double> window;

    Measures enabled;

public:
    Profile profile = profileStudio();
};
} // namespace velmora::analyzer
