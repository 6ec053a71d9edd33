#include "Analysis.h"

#include "policy/Translate.h"

namespace sondrel
{
bool analyse(Source& source, VelmoraSondrelProcessor& processor, int blockSize, const BlockHook& afterBlock,
             Analysis& result, std::string& reason)
{
    const int channels = source.channels();
    const auto set = channels == 1 ? juce::AudioChannelSet::mono() : juce::AudioChannelSet::stereo();
    juce::AudioProcessor::BusesLayout layout;
    layout.inputBuses.add(set);
    layout.outputBuses.add(set);
    if (!processor.setBusesLayout(layout))
    {
        reason = "the plug-in refused a " + std::to_string(channels) + "-channel layout";
        return false;
    }

    processor.setRateAndBufferSizeDetails(source.sampleRate(), blockSize);
    processor.prepareToPlay(source.sampleRate(), blockSize);

    juce::AudioBuffer<float> buffer(channels, blockSize);
    juce::MidiBuffer midi;
    const juce::int64 total = source.frames();
    for (juce::int64 done = 0; done < total;)
    {
        const int count = static_cast<int>(std::min<juce::int64>(blockSize, total - done));
        buffer.setSize(channels, count, false, false, true);
        if (!source.read(buffer, done, count))
        {
            reason = "read error at frame " + std::to_string(done);
            processor.releaseResources();
            return false;
        }
        processor.processBlock(buffer, midi);
        done += count;
        if (afterBlock)
            afterBlock(done);
    }

    result.readout = processor.readout();
    result.profile = processor.activeProfile();
    result.chain = velmora::policy::translate(result.readout, result.profile);
    processor.releaseResources();
    return true;
}
} // namespace sondrel
