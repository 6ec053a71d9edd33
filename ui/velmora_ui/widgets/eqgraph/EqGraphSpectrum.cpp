#include "../../velmora_ui.h"

namespace velmora
{

namespace
{
constexpr float fallDbPerTick = 1.5f;

// A source that always has samples waiting must not hold the message thread forever; this is far
// more than any live source delivers in one tick.
constexpr int maxPullsPerTick = 64;
} // namespace

EqGraphSpectrum::EqGraphSpectrum()
    : fft(fftOrder)
    , window(static_cast<size_t>(fftSize), juce::dsp::WindowingFunction<float>::hann, false)
    , ring(fftSize, 0.0f)
    , scratch(fftSize, 0.0f)
    , fftData(2 * fftSize, 0.0f)
    , frameDb(binsShown, floorDb)
    , levelsDb(binsShown, floorDb)
{
}

EqGraphSpectrum::Change
EqGraphSpectrum::pump(const std::function<int(float* buffer, int capacity)>& pullSamples)
{
    Change change;

    if (!pullSamples)
        return change;

    const auto capacity = static_cast<int>(scratch.size());
    bool fresh = false;

    for (int pulls = 1;; ++pulls)
    {
        // A source that claims more than it was given room for has not written the rest.
        const auto n = std::min(pullSamples(scratch.data(), capacity), capacity);

        if (n < 1)
            break;

        for (int i = 0; i < n; ++i)
        {
            const auto sample = scratch[static_cast<size_t>(i)];
            const auto kept = std::isfinite(sample) ? sample : 0.0f;
            ring[static_cast<size_t>(ringWrite)] = kept;
            ringWrite = (ringWrite + 1) % fftSize;
            zeroRun = std::fpclassify(kept) == FP_ZERO ? std::min(zeroRun + 1, fftSize) : 0;
        }

        fresh = true;
        ready = true;

        if (n < capacity || pulls >= maxPullsPerTick)
            break;
    }

    if (fresh)
        analyse();
    else if (!falling)
        return change; // nothing new, and the shown levels already rest on the last analysis

    falling = false;
    bool previousChanged = false;

    for (size_t i = 0; i < static_cast<size_t>(binsShown); ++i)
    {
        const auto was = levelsDb[i];
        const auto now = std::max(frameDb[i], was - fallDbPerTick);
        const auto changed = now < was || now > was;
        levelsDb[i] = now;
        falling = falling || now > frameDb[i];

        if (changed)
        {
            if (change.firstBin < 0)
                change.firstBin = static_cast<int>(i);

            change.lastBin = static_cast<int>(i);
            change.highestDb = std::max({change.highestDb, was, now, i > 0 ? levelsDb[i - 1] : floorDb});
        }
        else if (previousChanged)
        {
            change.highestDb = std::max(change.highestDb, now);
        }

        previousChanged = changed;
    }

    return change;
}

void EqGraphSpectrum::analyse()
{
    // A ring of nothing but zeros analyses to the floor in every bin: a host that keeps sending
    // silence then costs no transform at all.
    if (zeroRun >= fftSize)
    {
        if (!frameSilent)
            std::fill(frameDb.begin(), frameDb.end(), floorDb);

        frameSilent = true;
        return;
    }

    const auto oldest = static_cast<size_t>(ringWrite);
    std::copy(ring.begin() + static_cast<std::ptrdiff_t>(oldest), ring.end(), fftData.begin());
    std::copy(ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(oldest),
              fftData.begin() + static_cast<std::ptrdiff_t>(fftSize - static_cast<int>(oldest)));
    std::fill(fftData.begin() + fftSize, fftData.end(), 0.0f);

    window.multiplyWithWindowingTable(fftData.data(), static_cast<size_t>(fftSize));
    fft.performFrequencyOnlyForwardTransform(fftData.data(), false);

    for (size_t i = 0; i < static_cast<size_t>(binsShown); ++i)
    {
        const auto m = fftData[i] / static_cast<float>(binsShown);
        frameDb[i] = m > 0.0f ? std::max(20.0f * std::log10(m), floorDb) : floorDb;
    }

    frameSilent = false;
}

} // namespace velmora
