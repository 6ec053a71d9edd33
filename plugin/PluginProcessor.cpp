#include "PluginProcessor.h"
#include "PluginEditor.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

using velmora::analyzer::Profile;
using velmora::analyzer::Readout;

namespace
{
bool isMonoOrStereo(const juce::AudioChannelSet& set)
{
    return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
}
} // namespace

VelmoraSondrelProcessor::VelmoraSondrelProcessor()
    : juce::AudioProcessor(BusesProperties()
                               .withInput("Input", juce::AudioChannelSet::stereo(), true)
                               .withOutput("Output", juce::AudioChannelSet::stereo(), true))
    , apvts(*this, nullptr, "VelmoraAnalyzer", buildLayout())
{
    modeValue = apvts.getRawParameterValue(paramIDs()[0]);
    profileValue = apvts.getRawParameterValue(paramIDs()[1]);

    if (auto* resetParam = apvts.getParameter(paramIDs()[2]))
        resetParam->addListener(this);
}

VelmoraSondrelProcessor::~VelmoraSondrelProcessor()
{
    if (auto* resetParam = apvts.getParameter(paramIDs()[2]))
        resetParam->removeListener(this);
}

juce::AudioProcessorValueTreeState::ParameterLayout VelmoraSondrelProcessor::buildLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{paramIDs()[0], 1}, "Mode",
                                                            juce::StringArray{"Source", "Result"},
                                                            static_cast<int>(Mode::Source)));
    layout.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{paramIDs()[1], 1}, "Profile",
                                                            juce::StringArray{"Studio", "Reel"}, 0));
    layout.add(
        std::make_unique<juce::AudioParameterBool>(juce::ParameterID{paramIDs()[2], 1}, "Reset", false));
    return layout;
}

const char* const* VelmoraSondrelProcessor::paramIDs()
{
    static const char* const ids[] = {"mode", "profile", "reset"};
    return ids;
}

const juce::String VelmoraSondrelProcessor::getName() const
{
    return "Velmora Sondrel";
}

void VelmoraSondrelProcessor::prepareToPlay(double sampleRate, int maximumBlockSize)
{
    {
        const juce::SpinLock::ScopedLockType lock(coreLock);
        core.prepare(sampleRate);
        core.setSingleChannelLoudness(singleChannelLoudness && getMainBusNumInputChannels() == 1);
        syncedProfile = -1;
        ++engineChanges;
    }

    // At least one second of audio, in the precision the host will deliver. The host does not
    // call processBlock while preparing, so the audio-thread-only buffers may be resized here.
    // A rate or block size that is not a sensible positive number must neither overflow the
    // conversion nor ask for gigabytes: a bad rate counts as the engine's fallback, and the buffer
    // is capped; audio beyond it is counted as dropped if it ever has to wait.
    constexpr double fallbackRate = 48000.0;
    constexpr int maxDeferralFrames = 1 << 20;
    const double rate = std::isfinite(sampleRate) && sampleRate > 0.0 ? sampleRate : fallbackRate;
    const int oneSecond = static_cast<int>(std::min(std::ceil(rate), double(maxDeferralFrames)));
    const int capacity = juce::jlimit(1, maxDeferralFrames, juce::jmax(oneSecond, maximumBlockSize));
    const bool doubles = getProcessingPrecision() == doublePrecision;
    deferredFloat.samples.setSize(2, doubles ? 0 : capacity);
    deferredDouble.samples.setSize(2, doubles ? capacity : 0);
    clearDeferred();
    resetPending = false;
    // After a hold, each callback measures its own length plus 10 ms of the kept audio (or its own
    // length again, if longer, so large blocks catch up too): a second kept at 48 kHz is caught up
    // within 100 callbacks (133 ms of 64-frame ones), and no callback does more than twice its
    // usual work, or its own plus 10 ms.
    catchUpFrames = juce::jlimit(1, maxDeferralFrames, static_cast<int>(std::ceil(rate / 100.0)));

    setLatencySamples(0);
}

void VelmoraSondrelProcessor::releaseResources() {}

void VelmoraSondrelProcessor::reset()
{
    // Hosts may call this on the audio thread (a VST3 host's setProcessing(false) does), so it
    // never waits for a reader: when the engine is busy, the next measured block performs the
    // reset instead, exactly as a "reset" rise would.
    if (coreLock.tryEnter())
    {
        core.reset();
        ++engineChanges;
        // Audio kept back from before the host's reset belongs to the past it just cleared. The
        // request is stored before the lock is released: a block that takes the lock in between
        // must find it, or it would measure that past into the fresh engine.
        discardDeferred.store(true, std::memory_order_release);
        coreLock.exit();
        if (afterResetReleasedEngine != nullptr)
            afterResetReleasedEngine(*this);
    }
    else
    {
        resetRequested.store(true, std::memory_order_release);
    }
}

void VelmoraSondrelProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockT(buffer);
}

void VelmoraSondrelProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBlockT(buffer);
}

template <typename Sample> void VelmoraSondrelProcessor::processBlockT(juce::AudioBuffer<Sample>& buffer)
{
    juce::ScopedNoDenormals noDenormals;

    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();
    if (n < 1 || channels < 1)
        return;

    const auto* inputBus = getBusCount(true) > 0 ? getBus(true, 0) : nullptr;
    const bool stereoIn = channels != 1 && inputBus != nullptr && inputBus->getNumberOfChannels() >= 2;
    const Sample* left = buffer.getReadPointer(0);
    const Sample* right = stereoIn ? buffer.getReadPointer(1) : left;

    // The audio thread never waits: a block that finds the engine busy is kept for later.
    // A reset request drops whatever was kept before it was seen.
    const bool locked = coreLock.tryEnter();
    if (discardDeferred.exchange(false, std::memory_order_acq_rel))
        clearDeferred();
    if (resetRequested.exchange(false, std::memory_order_acq_rel))
    {
        clearDeferred();
        resetPending = true;
    }

    if (locked)
    {
        if (resetPending)
        {
            core.reset();
            resetPending = false;
        }
        const int budget = n > INT_MAX / 2 ? INT_MAX : n + juce::jmax(catchUpFrames, n);
        measureDeferred<float>(budget);
        measureDeferred<double>(budget);
        // While kept audio is left, this block queues behind it: measured in order, later.
        if (deferral<Sample>().fill > 0)
            defer(left, right, n);
        else
            core.process(left, right, n);
        ++engineChanges;
    }
    else
    {
        deferredFrames.fetch_add(defer(left, right, n), std::memory_order_relaxed);
    }

    if (!stereoIn && channels > 1)
        buffer.copyFrom(1, 0, buffer, 0, 0, n);

    if (locked)
        coreLock.exit();
}

void VelmoraSondrelProcessor::finishInput()
{
    const juce::SpinLock::ScopedLockType lock(coreLock);
    if (discardDeferred.exchange(false, std::memory_order_acq_rel))
        clearDeferred();
    if (resetRequested.exchange(false, std::memory_order_acq_rel))
    {
        clearDeferred();
        resetPending = true;
    }
    if (resetPending)
    {
        core.reset();
        resetPending = false;
    }
    measureDeferred<float>(std::numeric_limits<int>::max());
    measureDeferred<double>(std::numeric_limits<int>::max());
    core.finish();
    ++engineChanges;
}

template <typename Sample>
int VelmoraSondrelProcessor::defer(const Sample* left, const Sample* right, int n) noexcept
{
    auto& d = deferral<Sample>();
    const int capacity = d.samples.getNumSamples();
    const int kept = juce::jmin(capacity - d.fill, n);
    for (int done = 0; done < kept;)
    {
        // The free part of the ring, up to its end at most.
        const int end = (d.start + d.fill) % capacity;
        const int frames = juce::jmin(kept - done, capacity - end);
        d.samples.copyFrom(0, end, left + done, frames);
        d.samples.copyFrom(1, end, right + done, frames);
        d.fill += frames;
        done += frames;
    }
    if (kept < n)
        droppedFrames.fetch_add(n - kept, std::memory_order_relaxed);
    return kept;
}

template <typename Sample> void VelmoraSondrelProcessor::measureDeferred(int frames) noexcept
{
    auto& d = deferral<Sample>();
    const int capacity = d.samples.getNumSamples();
    while (frames > 0 && d.fill > 0)
    {
        const int count = juce::jmin(frames, d.fill, capacity - d.start);
        core.process(d.samples.getReadPointer(0, d.start), d.samples.getReadPointer(1, d.start), count);
        d.start = (d.start + count) % capacity;
        d.fill -= count;
        frames -= count;
    }
    if (d.fill == 0)
        d.start = 0;
}

void VelmoraSondrelProcessor::clearDeferred() noexcept
{
    deferredFloat.clear();
    deferredDouble.clear();
}

template void VelmoraSondrelProcessor::processBlockT<float>(juce::AudioBuffer<float>&);
template void VelmoraSondrelProcessor::processBlockT<double>(juce::AudioBuffer<double>&);

bool VelmoraSondrelProcessor::isBusesLayoutSupported(const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return isMonoOrStereo(in) && isMonoOrStereo(out) && out.size() >= in.size();
}

juce::AudioProcessorEditor* VelmoraSondrelProcessor::createEditor()
{
    return new VelmoraSondrelEditor(*this);
}

void VelmoraSondrelProcessor::getStateInformation(juce::MemoryBlock& destData)
{
    if (auto xml = apvts.copyState().createXml())
        copyXmlToBinary(*xml, destData);
}

void VelmoraSondrelProcessor::setStateInformation(const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    if (auto xml = getXmlFromBinary(data, sizeInBytes))
        if (xml->hasTagName(apvts.state.getType()))
            apvts.replaceState(restoredState(*xml));
}

// A saved state comes from a project file that may be old, hand-edited or damaged. Only what is
// well formed is taken: for each parameter the first "PARAM" entry with its id, if its value is a
// finite number within the parameter's range (snapped as the parameter would snap it); anything
// else, and a parameter with no entry, falls back to the parameter's default. Unknown entries and
// attributes are left behind, so a restored tree always holds exactly one valid entry per parameter.
juce::ValueTree VelmoraSondrelProcessor::restoredState(const juce::XmlElement& xml) const
{
    auto valueFrom = [](const juce::RangedAudioParameter& param, const juce::XmlElement* entry)
    {
        const float fallback = param.convertFrom0to1(param.getDefaultValue());
        if (entry == nullptr)
            return fallback;

        const auto text = entry->getStringAttribute("value").trim();
        auto cursor = text.getCharPointer();
        if (cursor.isEmpty())
            return fallback;
        const double value = juce::CharacterFunctions::readDoubleValue(cursor);
        const auto& range = param.getNormalisableRange();
        if (!cursor.isEmpty() || !std::isfinite(value) || value < range.start || value > range.end)
            return fallback;
        return param.convertFrom0to1(param.convertTo0to1(static_cast<float>(value)));
    };

    juce::ValueTree state(apvts.state.getType());
    for (auto* p : getParameters())
    {
        const auto* param = dynamic_cast<const juce::RangedAudioParameter*>(p);
        if (param == nullptr)
            continue;

        const juce::XmlElement* entry = nullptr;
        for (const auto* child : xml.getChildWithTagNameIterator("PARAM"))
            if (child->getStringAttribute("id") == param->getParameterID())
            {
                entry = child;
                break;
            }

        state.appendChild({"PARAM", {{"id", param->getParameterID()}, {"value", valueFrom(*param, entry)}}},
                          nullptr);
    }
    return state;
}

Readout VelmoraSondrelProcessor::readout()
{
    const juce::SpinLock::ScopedLockType lock(coreLock);
    syncProfile();
    if (lastReadoutAt != engineChanges)
    {
        lastReadout = core.readout();
        lastReadoutAt = engineChanges;
    }
    return lastReadout;
}

Profile VelmoraSondrelProcessor::activeProfile()
{
    const juce::SpinLock::ScopedLockType lock(coreLock);
    syncProfile();
    return core.profile;
}

VelmoraSondrelProcessor::Mode VelmoraSondrelProcessor::mode() const
{
    return modeValue != nullptr && modeValue->load() > 0.5f ? Mode::Result : Mode::Source;
}

void VelmoraSondrelProcessor::syncProfile()
{
    if (profileValue == nullptr)
    {
        if (syncedProfile != 0)
        {
            core.profile = velmora::analyzer::profileStudio();
            syncedProfile = 0;
            ++engineChanges;
        }
        return;
    }

    const int index = static_cast<int>(profileValue->load());
    if (index == syncedProfile)
        return;

    core.profile = index == 1 ? velmora::analyzer::profileReel() : velmora::analyzer::profileStudio();
    syncedProfile = index;
    ++engineChanges;
}

void VelmoraSondrelProcessor::parameterValueChanged(int, float newValue)
{
    if (newValue > 0.5f)
        resetRequested.store(true, std::memory_order_release);
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new VelmoraSondrelProcessor();
}
