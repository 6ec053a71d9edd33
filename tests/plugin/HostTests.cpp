// Loads the built VST3 bundle through JUCE's own VST3 hosting, as a host would, and checks
// what a host sees: identity, parameters, layouts, bit-exact pass-through, state, latency.
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "../common/X11Host.h"

#include <memory>

namespace
{
// Scans the bundle once for the whole suite; each test creates its own instance through load(), so
// parameter changes in one test never reach another.
class HostedPlugin : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        juce::OwnedArray<juce::PluginDescription> types;
        format = std::make_unique<juce::VST3PluginFormat>();
        format->findAllTypesForFile(types, VELMORA_VST3_BUNDLE);
        // Exactly one type is required, since every test reads types[0] through description.
        ASSERT_EQ(types.size(), 1) << "bundle: " << VELMORA_VST3_BUNDLE;
        // A copy is kept because types, which owns the scanned descriptions, is destroyed when
        // setup returns.
        description = std::make_unique<juce::PluginDescription>(*types[0]);
    }

    static void TearDownTestSuite()
    {
        description.reset();
        format.reset();
    }

    // Returns nullptr when the host cannot create the instance, after recording the error, so each
    // caller must ASSERT on the result before using it. The instance starts at 48 kHz with
    // 512-frame blocks.
    std::unique_ptr<juce::AudioPluginInstance> load()
    {
        juce::String error;
        auto instance = format->createInstanceFromDescription(*description, 48000.0, 512, error);
        EXPECT_NE(instance, nullptr) << error;
        return instance;
    }

    // Linear search by name, truncated to 64 characters; returns the first match, or nullptr when
    // none has that name.
    static juce::AudioProcessorParameter* findParameter(juce::AudioPluginInstance& p,
                                                        const juce::String& name)
    {
        for (auto* param : p.getParameters())
            if (param->getName(64) == name)
                return param;
        return nullptr;
    }

    static inline std::unique_ptr<juce::VST3PluginFormat> format;
    static inline std::unique_ptr<juce::PluginDescription> description;
};

using velmora::test::actAsAHostTowardsX11;

using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout(const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add(in);
    layout.outputBuses.add(out);
    return layout;
}

// Uniform values in [-1, 1), generated channel by channel. Equal seeds give equal sequences, so
// channel 0 of noise(2, 512, 7) holds the same samples as noise(1, 512, 7).
template <typename Sample> juce::AudioBuffer<Sample> noise(int channels, int frames, juce::int64 seed)
{
    juce::Random random(seed);
    juce::AudioBuffer<Sample> buffer(channels, frames);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < frames; ++i)
            buffer.setSample(c, i, static_cast<Sample>(random.nextDouble() * 2.0 - 1.0));
    return buffer;
}

// Each of the 40 blocks has its own seed (1000 to 1039), and the comparison is exact equality on
// every sample. An ASSERT leaves only this helper, at the first sample that differs.
template <typename Sample> void expectBitExactPassThrough(juce::AudioPluginInstance& plugin)
{
    juce::MidiBuffer midi;
    for (int block = 0; block < 40; ++block)
    {
        auto buffer = noise<Sample>(2, 512, 1000 + block);
        const auto reference = buffer;
        plugin.processBlock(buffer, midi);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                ASSERT_EQ(buffer.getSample(c, i), reference.getSample(c, i))
                    << "channel " << c << " frame " << i << " block " << block;
    }
}
} // namespace

TEST_F(HostedPlugin, PresentsItsIdentity)
{
    EXPECT_EQ(description->name, "Velmora Sondrel");
    EXPECT_EQ(description->manufacturerName, "Velmora");
    EXPECT_EQ(description->version, "0.1.0");
    EXPECT_EQ(description->category, "Fx");
    EXPECT_FALSE(description->isInstrument);
    EXPECT_EQ(description->pluginFormatName, "VST3");

    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->getName(), "Velmora Sondrel");
    EXPECT_FALSE(plugin->acceptsMidi());
    EXPECT_FALSE(plugin->producesMidi());
    EXPECT_TRUE(plugin->hasEditor());
}

TEST_F(HostedPlugin, ExposesThreeParametersPlusBypass)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    const auto& params = plugin->getParameters();
    ASSERT_EQ(params.size(), 4);

    struct Expected
    {
        const char* name;
        float value;
        const char* text;
    };
    // Each choice parameter is checked at both ends of its normalised range: 0 gives the first
    // choice and 1 the second.
    const Expected cases[] = {{"Mode", 0.0f, "Source"},    {"Mode", 1.0f, "Result"},
                              {"Profile", 0.0f, "Studio"}, {"Profile", 1.0f, "Reel"},
                              {"Reset", 0.0f, "Off"},      {"Reset", 1.0f, "On"}};
    for (const auto& c : cases)
    {
        auto* param = findParameter(*plugin, c.name);
        ASSERT_NE(param, nullptr) << c.name;
        EXPECT_TRUE(param->isAutomatable()) << c.name;
        EXPECT_EQ(param->getText(c.value, 64), c.text) << c.name;
    }

    EXPECT_EQ(params[0]->getName(64), "Mode");
    EXPECT_EQ(params[1]->getName(64), "Profile");
    EXPECT_EQ(params[2]->getName(64), "Reset");
    // The fourth parameter must be the one the host treats as bypass, not an ordinary control.
    EXPECT_EQ(plugin->getBypassParameter(), params[3]);
    EXPECT_EQ(params[0]->getDefaultValue(), 0.0f);
    EXPECT_EQ(params[1]->getDefaultValue(), 0.0f);
    EXPECT_EQ(params[2]->getDefaultValue(), 0.0f);
}

TEST_F(HostedPlugin, AcceptsMonoAndStereoButNeverNarrowsToMono)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();

    EXPECT_TRUE(plugin->checkBusesLayoutSupported(makeLayout(mono, mono)));
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(makeLayout(mono, stereo)));
    EXPECT_TRUE(plugin->checkBusesLayoutSupported(makeLayout(stereo, stereo)));
    // Stereo in with mono out is refused: the plug-in never drops a channel.
    EXPECT_FALSE(plugin->checkBusesLayoutSupported(makeLayout(stereo, mono)));
    EXPECT_FALSE(
        plugin->checkBusesLayoutSupported(makeLayout(juce::AudioChannelSet::create5point1(), stereo)));

    // With no layout requested, a freshly loaded instance runs stereo in and stereo out.
    const auto bus = plugin->getBusesLayout();
    EXPECT_EQ(bus.getMainInputChannelSet(), stereo);
    EXPECT_EQ(bus.getMainOutputChannelSet(), stereo);
}

// One fresh instance per precision, because precision is set before prepareToPlay.
TEST_F(HostedPlugin, PassesAudioBitExactlyInBothPrecisions)
{
    {
        auto plugin = load();
        ASSERT_NE(plugin, nullptr);
        plugin->setProcessingPrecision(juce::AudioProcessor::singlePrecision);
        plugin->prepareToPlay(48000.0, 512);
        expectBitExactPassThrough<float>(*plugin);
        plugin->releaseResources();
    }
    {
        auto plugin = load();
        ASSERT_NE(plugin, nullptr);
        ASSERT_TRUE(plugin->supportsDoublePrecisionProcessing());
        plugin->setProcessingPrecision(juce::AudioProcessor::doublePrecision);
        plugin->prepareToPlay(48000.0, 512);
        expectBitExactPassThrough<double>(*plugin);
        plugin->releaseResources();
    }
}

TEST_F(HostedPlugin, MonoInputReachesBothOutputs)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    ASSERT_TRUE(
        plugin->setBusesLayout(makeLayout(juce::AudioChannelSet::mono(), juce::AudioChannelSet::stereo())));
    plugin->prepareToPlay(48000.0, 512);

    juce::MidiBuffer midi;
    // Same seed as input, so channel 0 of buffer holds the mono input. Channel 1 holds unrelated
    // noise, which the plug-in must replace with a copy of channel 0.
    auto buffer = noise<float>(2, 512, 7);
    const auto input = noise<float>(1, 512, 7);
    plugin->processBlock(buffer, midi);
    for (int i = 0; i < 512; ++i)
    {
        ASSERT_EQ(buffer.getSample(0, i), input.getSample(0, i)) << i;
        ASSERT_EQ(buffer.getSample(1, i), input.getSample(0, i)) << i;
    }
    plugin->releaseResources();
}

TEST_F(HostedPlugin, StateRestoresModeAndProfileAndIgnoresForeignBytes)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    auto* mode = findParameter(*plugin, "Mode");
    auto* profile = findParameter(*plugin, "Profile");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(profile, nullptr);

    mode->setValueNotifyingHost(1.0f);
    profile->setValueNotifyingHost(1.0f);
    juce::MemoryBlock saved;
    plugin->getStateInformation(saved);
    ASSERT_GT(saved.getSize(), 0u);

    // Moving both parameters away from the saved values is what lets the restore below show an
    // effect.
    mode->setValueNotifyingHost(0.0f);
    profile->setValueNotifyingHost(0.0f);
    ASSERT_EQ(mode->getValue(), 0.0f);

    plugin->setStateInformation(saved.getData(), static_cast<int>(saved.getSize()));
    EXPECT_EQ(mode->getValue(), 1.0f);
    EXPECT_EQ(profile->getValue(), 1.0f);

    juce::MemoryBlock junk;
    juce::Random random(99);
    // Makes 300 bytes, which fillBitsRandomly then overwrites with seeded random bits; restoring
    // them must leave both parameters where the good state put them.
    for (int i = 0; i < 300; ++i)
        junk.append(&i, 1);
    random.fillBitsRandomly(junk.getData(), junk.getSize());
    plugin->setStateInformation(junk.getData(), static_cast<int>(junk.getSize()));
    EXPECT_EQ(mode->getValue(), 1.0f);
    EXPECT_EQ(profile->getValue(), 1.0f);
}

namespace
{
// A component state wrapped the way JUCE's VST3 hosting keeps a plug-in's state in a project.
juce::MemoryBlock hostStateFor(const juce::String& componentXml)
{
    // The processor's XML is turned into JUCE's binary XML, base64-encoded into an IComponent
    // child, and that wrapper is itself turned into binary XML. When parsing fails, an empty
    // component is still wrapped, so the caller always gets a block.
    juce::MemoryBlock component;
    auto xml = juce::parseXML(componentXml);
    EXPECT_NE(xml, nullptr) << componentXml;
    if (xml != nullptr)
        juce::AudioProcessor::copyXmlToBinary(*xml, component);

    juce::XmlElement head("VST3PluginState");
    head.createNewChildElement("IComponent")->addTextElement(component.toBase64Encoding());
    juce::MemoryBlock wrapped;
    juce::AudioProcessor::copyXmlToBinary(head, wrapped);
    return wrapped;
}

juce::String param(const char* id, const char* value)
{
    return juce::String("<PARAM id=\"") + id + "\" value=\"" + value + "\"/>";
}

struct StateCase
{
    const char* name;
    juce::String params;
    float mode, profile; // normalised values the host must read back
};

std::ostream& operator<<(std::ostream& os, const StateCase& c)
{
    return os << c.name;
}

// 20000 foreign PARAM and Junk elements ahead of the real entries: the real values must still be
// found, and none of the foreign ids may be saved back.
juce::String manyForeignEntries()
{
    juce::String entries;
    for (int i = 0; i < 20000; ++i)
        entries << "<PARAM id=\"x" << i << "\" value=\"" << i << "\"/><Junk a=\"" << i << "\">text</Junk>";
    return entries;
}

// Defaults are mode Source (0) and profile Studio (0); every case starts from Result and Reel.
const StateCase stateCases[] = {
    {"WellFormed", param("mode", "1") + param("profile", "1") + param("reset", "0"), 1.0f, 1.0f},
    {"NotANumber", param("mode", "nan") + param("profile", "1"), 0.0f, 1.0f},
    {"Infinite", param("mode", "1") + param("profile", "inf"), 1.0f, 0.0f},
    {"OutOfRange", param("mode", "7") + param("profile", "-1"), 0.0f, 0.0f},
    {"Huge", param("mode", "1e300") + param("profile", "1"), 0.0f, 1.0f},
    {"Text", param("mode", "Result") + param("profile", "1abc"), 0.0f, 0.0f},
    {"Empty", param("mode", "") + param("profile", " 1 "), 0.0f, 1.0f},
    {"BetweenChoices", param("mode", "0.6") + param("profile", "0.4"), 1.0f, 0.0f},
    {"Missing", param("profile", "1"), 0.0f, 1.0f},
    {"NoEntries", "", 0.0f, 0.0f},
    {"DuplicatedFirstWins", param("mode", "1") + param("mode", "0") + param("profile", "1"), 1.0f, 1.0f},
    {"ExtraAttributes",
     "<PARAM id=\"mode\" value=\"1\" colour=\"red\" value2=\"0\"/>" + param("profile", "1"), 1.0f, 1.0f},
    {"NoValueAttribute", "<PARAM id=\"mode\"/>" + param("profile", "1"), 0.0f, 1.0f},
    {"ForeignChildren", "<Other id=\"mode\" value=\"1\"/>" + param("profile", "1"), 0.0f, 1.0f},
    {"HugeDocument", manyForeignEntries() + param("mode", "1") + param("profile", "1"), 1.0f, 1.0f},
};

class HostedPluginState : public HostedPlugin, public testing::WithParamInterface<StateCase>
{
};
} // namespace

// Odd contents under the right root tag, through the host's own state call: nothing crashes,
// every parameter ends in range, and what is not a valid value falls back to the default.
TEST_P(HostedPluginState, RestoresOnlyWellFormedValues)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    auto* mode = findParameter(*plugin, "Mode");
    auto* profile = findParameter(*plugin, "Profile");
    auto* reset = findParameter(*plugin, "Reset");
    ASSERT_NE(mode, nullptr);
    ASSERT_NE(profile, nullptr);
    ASSERT_NE(reset, nullptr);
    // Starting at 1 for both means a fallback to the default (0) shows up as a change.
    mode->setValueNotifyingHost(1.0f);
    profile->setValueNotifyingHost(1.0f);

    // Each case's entries go under the processor's own root tag, so only their contents are odd.
    const auto state = hostStateFor("<VelmoraAnalyzer>" + GetParam().params + "</VelmoraAnalyzer>");
    plugin->setStateInformation(state.getData(), static_cast<int>(state.getSize()));

    EXPECT_EQ(mode->getValue(), GetParam().mode);
    EXPECT_EQ(profile->getValue(), GetParam().profile);
    // Reset is not restored from any case and always reads Off afterwards.
    EXPECT_EQ(reset->getValue(), 0.0f);

    // What the plug-in saves afterwards is its clean tree: one entry per parameter.
    juce::MemoryBlock saved;
    plugin->getStateInformation(saved);
    auto head = juce::AudioProcessor::getXmlFromBinary(saved.getData(), static_cast<int>(saved.getSize()));
    ASSERT_NE(head, nullptr);
    juce::MemoryBlock component;
    // Undoes hostStateFor's wrapping to get the component's own saved text.
    ASSERT_TRUE(component.fromBase64Encoding(head->getChildByName("IComponent")->getAllSubText()));
    juce::String text(static_cast<const char*>(component.getData()), component.getSize());
    // "colour" comes only from the ExtraAttributes case and "x19999" only from the last foreign
    // entry of HugeDocument; neither may survive into what the plug-in saves.
    EXPECT_EQ(text.indexOf("colour"), -1);
    EXPECT_EQ(text.indexOf("x19999"), -1);
}

// Each instantiation is named after its case, such as
// OddStates/HostedPluginState.RestoresOnlyWellFormedValues/NotANumber.
INSTANTIATE_TEST_SUITE_P(OddStates, HostedPluginState, testing::ValuesIn(stateCases),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(HostedPlugin, HasNoLatencyNoTailAndOneProgram)
{
    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    // A rate and block size different from load()'s, so latency and tail are checked after a real
    // re-prepare.
    plugin->prepareToPlay(44100.0, 256);
    EXPECT_EQ(plugin->getLatencySamples(), 0);
    EXPECT_EQ(plugin->getTailLengthSeconds(), 0.0);
    // The processor has a single program "Default". JUCE's VST3 client publishes a program list
    // only for more than one program, so a host sees none: no program to choose, nothing to name.
    EXPECT_EQ(plugin->getNumPrograms(), 0);
    EXPECT_EQ(plugin->getCurrentProgram(), 0);
    EXPECT_EQ(plugin->getProgramName(0), "");
    plugin->releaseResources();
}

TEST_F(HostedPlugin, OpensItsWindowAtItsFixedSize)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "opening a plug-in window needs a display (the test script starts Xvfb)";

    actAsAHostTowardsX11();

    // The host's own windowing is up before the plug-in's window arrives, as in any host.
    juce::Component hostWindow;
    hostWindow.setSize(100, 100);
    hostWindow.addToDesktop(juce::ComponentPeer::windowHasTitleBar);

    auto plugin = load();
    ASSERT_NE(plugin, nullptr);
    plugin->prepareToPlay(48000.0, 512);
    {
        // The editor lives only inside this block; once it is destroyed, the plug-in must report
        // no active editor.
        std::unique_ptr<juce::AudioProcessorEditor> editor(plugin->createEditorIfNeeded());
        ASSERT_NE(editor, nullptr);
        editor->addToDesktop(juce::ComponentPeer::windowHasTitleBar);
        editor->setVisible(true);
        EXPECT_TRUE(editor->isOnDesktop());
        EXPECT_EQ(editor->getWidth(), 920);
        EXPECT_EQ(editor->getHeight(), 470);
    }
    EXPECT_EQ(plugin->getActiveEditor(), nullptr);
    plugin->releaseResources();
}
