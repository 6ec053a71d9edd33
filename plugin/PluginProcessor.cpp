#include "PluginProcessor.h"
#include "PluginEditor.h"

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
    layout.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{paramIDs()[2], 1}, "Reset", false));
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

void VelmoraSondrelProcessor::prepareToPlay(double sampleRate, int)
{
    {
        const juce::SpinLock::ScopedLockType lock(coreLock);
        core.prepare(sampleRate);
        syncedProfile = -1;
    }
    setLatencySamples(0);
}

void VelmoraSondrelProcessor::releaseResources() {}

void VelmoraSondrelProcessor::reset()
{
    const juce::SpinLock::ScopedLockType lock(coreLock);
    core.reset();
}

void VelmoraSondrelProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    processBlockT(buffer);
}

void VelmoraSondrelProcessor::processBlock(juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    processBlockT(buffer);
}

template <typename Sample>
void VelmoraSondrelProcessor::processBlockT(juce::AudioBuffer<Sample>& buffer)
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

    // The audio thread never waits: a block that finds the engine busy passes unmeasured.
    const bool locked = coreLock.tryEnter();
    if (locked)
    {
        if (resetRequested.exchange(false, std::memory_order_acq_rel))
            core.reset();
        core.process(left, right, n);
    }

    if (!stereoIn && channels > 1)
        buffer.copyFrom(1, 0, buffer, 0, 0, n);

    if (locked)
        coreLock.exit();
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
            apvts.replaceState(juce::ValueTree::fromXml(*xml));
}

Readout VelmoraSondrelProcessor::readout()
{
    const juce::SpinLock::ScopedLockType lock(coreLock);
    syncProfile();
    return core.readout();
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
        }
        return;
    }

    const int index = static_cast<int>(profileValue->load());
    if (index == syncedProfile)
        return;

    core.profile = index == 1 ? velmora::analyzer::profileReel() : velmora::analyzer::profileStudio();
    syncedProfile = index;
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
