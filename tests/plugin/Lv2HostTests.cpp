// The built LV2 bundle as LV2 hosts see it. Debian's lv2info (lilv-utils) reads its description:
// the plug-in, its audio ports and its three parameters. The audio and the state go through a
// small host built on lilv, the LV2 reference host library that lv2info and most Linux hosts use.
// lilv-utils' own lv2apply cannot run this plug-in: it instantiates plug-ins without any host
// feature, and JUCE's LV2 client needs the URID map, the options (maximum block length) and the
// bounded block length that real hosts provide.
#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include "../common/RunCommand.h"

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/atom/util.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/options/options.h>
#include <lv2/patch/patch.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
const juce::String bundlePath = VELMORA_LV2_BUNDLE;
const juce::String pluginUri = VELMORA_LV2_URI;

// Runs Debian's LV2 tools with the build's bundle as the place to look for plug-ins, beside the LV2
// vocabularies Debian installs (lv2-dev), which define the plug-in classes hosts show.
CommandResult runLv2Tool(const juce::StringArray& toolAndArgs)
{
    juce::StringArray command{
        "env", "LV2_PATH=" + juce::File(bundlePath).getParentDirectory().getFullPathName() + ":/usr/lib/lv2"};
    command.addArray(toolAndArgs);
    return runCommand(command);
}

// The host side of LV2's URID feature: URIs numbered from 1 in order of first use.
class UridMap
{
public:
    LV2_URID map(const char* uri)
    {
        const auto [it, added] = ids.emplace(uri, static_cast<LV2_URID>(uris.size() + 1));
        if (added)
            uris.emplace_back(uri);
        return it->second;
    }

    const char* unmap(LV2_URID id) const
    {
        return id >= 1 && id <= uris.size() ? uris[id - 1].c_str() : nullptr;
    }

    LV2_URID_Map mapFeatureData{this, [](LV2_URID_Map_Handle h, const char* uri)
                                { return static_cast<UridMap*>(h)->map(uri); }};
    LV2_URID_Unmap unmapFeatureData{this, [](LV2_URID_Unmap_Handle h, LV2_URID id)
                                    { return static_cast<UridMap*>(h)->unmap(id); }};

private:
    std::map<std::string, LV2_URID> ids;
    std::vector<std::string> uris;
};

// One instance of the plug-in, with every port connected the way a host connects them.
class Lv2Host
{
public:
    static constexpr int maxBlock = 512;

    explicit Lv2Host(double sampleRate)
        : world(lilv_world_new(), &lilv_world_free)
        , rate(static_cast<float>(sampleRate))
    {
        auto* bundle = lilv_new_file_uri(world.get(), nullptr, (bundlePath + "/").toRawUTF8());
        lilv_world_load_bundle(world.get(), bundle);
        lilv_node_free(bundle);

        auto* uri = lilv_new_uri(world.get(), pluginUri.toRawUTF8());
        plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world.get()), uri);
        lilv_node_free(uri);
        if (plugin == nullptr)
            return;
        keepLibraryLoaded();

        const auto intType = urids.map(LV2_ATOM__Int);
        options = {{LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t),
                    intType, &maxBlockValue},
                   {LV2_OPTIONS_INSTANCE, 0, urids.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t),
                    intType, &minBlockValue},
                   {LV2_OPTIONS_INSTANCE, 0, urids.map("http://lv2plug.in/ns/lv2core#sampleRate"),
                    sizeof(float), urids.map(LV2_ATOM__Float), &rate},
                   {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
        mapFeature = {LV2_URID__map, &urids.mapFeatureData};
        unmapFeature = {LV2_URID__unmap, &urids.unmapFeatureData};
        optionsFeature = {LV2_OPTIONS__options, options.data()};
        boundedFeature = {LV2_BUF_SIZE__boundedBlockLength, nullptr};
        const LV2_Feature* features[] = {&mapFeature, &unmapFeature, &optionsFeature, &boundedFeature,
                                         nullptr};

        instance = lilv_plugin_instantiate(plugin, sampleRate, features);
        if (instance != nullptr)
            connectPorts();
    }

    ~Lv2Host()
    {
        if (instance != nullptr)
        {
            if (active)
                lilv_instance_deactivate(instance);
            lilv_instance_free(instance);
        }
    }

    bool loaded() const { return instance != nullptr; }
    int audioInputs() const { return static_cast<int>(audioIn.size()); }
    int audioOutputs() const { return static_cast<int>(audioOut.size()); }

    // Runs the whole buffer through the plug-in in host blocks of at most `block` frames.
    juce::AudioBuffer<float> process(const juce::AudioBuffer<float>& input, int block)
    {
        if (!active)
        {
            lilv_instance_activate(instance);
            active = true;
        }
        juce::AudioBuffer<float> output(static_cast<int>(audioOut.size()), input.getNumSamples());
        for (int start = 0; start < input.getNumSamples(); start += block)
        {
            const int count = std::min(block, input.getNumSamples() - start);
            for (size_t c = 0; c < audioIn.size(); ++c)
                lilv_instance_connect_port(
                    instance, audioIn[c],
                    const_cast<float*>(input.getReadPointer(static_cast<int>(c), start)));
            for (size_t c = 0; c < audioOut.size(); ++c)
                lilv_instance_connect_port(instance, audioOut[c],
                                           output.getWritePointer(static_cast<int>(c), start));
            resetAtomBuffers();
            lilv_instance_run(instance, static_cast<uint32_t>(count));
        }
        return output;
    }

    // The parameter values the plug-in told the host during the last run, as patch:Set messages
    // on its event output (property URI -> value); this is how an LV2 host learns values the
    // plug-in changed itself, as after restoring a session.
    std::map<std::string, double> valuesSentToHost()
    {
        std::map<std::string, double> sent;
        const auto setType = urids.map(LV2_PATCH__Set);
        const auto propertyKey = urids.map(LV2_PATCH__property);
        const auto valueKey = urids.map(LV2_PATCH__value);
        const auto objectType = urids.map(LV2_ATOM__Object);
        for (const auto i : atomOut)
        {
            const auto* seq = reinterpret_cast<const LV2_Atom_Sequence*>(atoms[i].data());
            if (seq->atom.type != urids.map(LV2_ATOM__Sequence))
                continue;
            LV2_ATOM_SEQUENCE_FOREACH(seq, event)
            {
                if (event->body.type != objectType)
                    continue;
                const auto* object = reinterpret_cast<const LV2_Atom_Object*>(&event->body);
                if (object->body.otype != setType)
                    continue;
                const LV2_Atom* property = nullptr;
                const LV2_Atom* value = nullptr;
                lv2_atom_object_get(object, propertyKey, &property, valueKey, &value, 0);
                if (property == nullptr || value == nullptr || property->type != urids.map(LV2_ATOM__URID))
                    continue;
                const auto* uri = urids.unmap(reinterpret_cast<const LV2_Atom_URID*>(property)->body);
                if (uri != nullptr)
                    sent[uri] = numberIn(*value);
            }
        }
        return sent;
    }

    // The plug-in's state as it saves it, property by property (key URI -> value bytes).
    std::map<std::string, juce::MemoryBlock> saveState()
    {
        std::map<std::string, juce::MemoryBlock> saved;
        const auto* iface = stateInterface();
        if (iface == nullptr)
            return saved;
        struct Store
        {
            UridMap* urids;
            std::map<std::string, juce::MemoryBlock>* saved;
        } store{&urids, &saved};
        iface->save(
            lilv_instance_get_handle(instance),
            [](LV2_State_Handle h, uint32_t key, const void* value, size_t size, uint32_t, uint32_t)
            {
                auto* s = static_cast<Store*>(h);
                (*s->saved)[s->urids->unmap(key)] = juce::MemoryBlock(value, size);
                return LV2_STATE_SUCCESS;
            },
            &store, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
        return saved;
    }

    void restoreState(const std::map<std::string, juce::MemoryBlock>& properties)
    {
        const auto* iface = stateInterface();
        if (iface == nullptr)
            return;
        struct Retrieve
        {
            UridMap* urids;
            const std::map<std::string, juce::MemoryBlock>* properties;
            LV2_URID stringType;
        } retrieve{&urids, &properties, urids.map(LV2_ATOM__String)};
        iface->restore(
            lilv_instance_get_handle(instance),
            [](LV2_State_Handle h, uint32_t key, size_t* size, uint32_t* type, uint32_t* flags) -> const void*
            {
                auto* r = static_cast<Retrieve*>(h);
                const auto it = r->properties->find(r->urids->unmap(key));
                if (it == r->properties->end())
                    return nullptr;
                *size = it->second.getSize();
                *type = r->stringType;
                *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
                return it->second.getData();
            },
            &retrieve, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, nullptr);
    }

private:
    // Hosts keep a plug-in's library loaded once they have opened it, as this test does across
    // its instances and worlds; it also keeps the library's memory reachable for the leak check of
    // the sanitizer run.
    void keepLibraryLoaded() const
    {
        if (char* path = lilv_file_uri_parse(lilv_node_as_uri(lilv_plugin_get_library_uri(plugin)), nullptr))
        {
            dlopen(path, RTLD_NOW | RTLD_NODELETE);
            lilv_free(path);
        }
    }

    double numberIn(const LV2_Atom& atom)
    {
        const auto* body = reinterpret_cast<const char*>(&atom + 1);
        const auto read = [body](auto value)
        {
            std::memcpy(&value, body, sizeof value);
            return static_cast<double>(value);
        };
        if (atom.type == urids.map(LV2_ATOM__Float))
            return read(float{});
        if (atom.type == urids.map(LV2_ATOM__Double))
            return read(double{});
        if (atom.type == urids.map(LV2_ATOM__Int) || atom.type == urids.map(LV2_ATOM__Bool))
            return read(int32_t{});
        if (atom.type == urids.map(LV2_ATOM__Long))
            return read(int64_t{});
        return std::numeric_limits<double>::quiet_NaN();
    }

    const LV2_State_Interface* stateInterface() const
    {
        return static_cast<const LV2_State_Interface*>(
            lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    }

    bool portIs(const LilvPort* port, const char* classUri) const
    {
        auto* node = lilv_new_uri(world.get(), classUri);
        const bool is = lilv_port_is_a(plugin, port, node);
        lilv_node_free(node);
        return is;
    }

    void connectPorts()
    {
        const auto ports = lilv_plugin_get_num_ports(plugin);
        controls.resize(ports, 0.0f);
        atoms.resize(ports);
        for (uint32_t i = 0; i < ports; ++i)
        {
            const auto* port = lilv_plugin_get_port_by_index(plugin, i);
            const bool input = portIs(port, LILV_URI_INPUT_PORT);
            if (portIs(port, LILV_URI_AUDIO_PORT))
            {
                (input ? audioIn : audioOut).push_back(i);
            }
            else if (portIs(port, LILV_URI_CONTROL_PORT))
            {
                LilvNode* def = nullptr;
                lilv_port_get_range(plugin, port, &def, nullptr, nullptr);
                controls[i] = def != nullptr ? lilv_node_as_float(def) : 0.0f;
                lilv_node_free(def);
                lilv_instance_connect_port(instance, i, &controls[i]);
            }
            else if (portIs(port, LV2_ATOM__AtomPort))
            {
                atoms[i].resize(8192 / sizeof(uint64_t));
                (input ? atomIn : atomOut).push_back(i);
                lilv_instance_connect_port(instance, i, atoms[i].data());
            }
        }
    }

    // Before every run: an empty event sequence in, the whole buffer offered for events out.
    void resetAtomBuffers()
    {
        for (const auto i : atomIn)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[i].data());
            seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
            seq->atom.type = urids.map(LV2_ATOM__Sequence);
            seq->body = {0, 0};
        }
        for (const auto i : atomOut)
        {
            auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[i].data());
            seq->atom.size = static_cast<uint32_t>(atoms[i].size() * sizeof(uint64_t) - sizeof(LV2_Atom));
            seq->atom.type = urids.map(LV2_ATOM__Chunk);
        }
    }

    std::unique_ptr<LilvWorld, decltype(&lilv_world_free)> world;
    const LilvPlugin* plugin = nullptr;
    LilvInstance* instance = nullptr;
    bool active = false;
    UridMap urids;
    float rate;
    int32_t maxBlockValue = maxBlock;
    int32_t minBlockValue = 1;
    std::vector<LV2_Options_Option> options;
    LV2_Feature mapFeature{}, unmapFeature{}, optionsFeature{}, boundedFeature{};
    std::vector<uint32_t> audioIn, audioOut, atomIn, atomOut;
    std::vector<float> controls;
    std::vector<std::vector<uint64_t>> atoms;
};

// A stereo programme written to and read back from a real 32-bit float WAV file.
class Lv2Plugin : public testing::Test
{
protected:
    void SetUp() override
    {
        dir = juce::File::createTempFile("sondrel-lv2");
        ASSERT_TRUE(dir.createDirectory());
    }

    void TearDown() override { dir.deleteRecursively(); }

    juce::File writeWav(const juce::String& name, const juce::AudioBuffer<float>& audio, double rate)
    {
        const auto file = dir.getChildFile(name);
        file.deleteFile();
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::OutputStream> stream(file.createOutputStream().release());
        // 32 bits per sample in WAV means IEEE float: the samples are stored exactly.
        std::unique_ptr<juce::AudioFormatWriter> writer(wav.createWriterFor(
            stream.get(), rate, static_cast<unsigned>(audio.getNumChannels()), 32, {}, 0));
        EXPECT_NE(writer, nullptr);
        if (writer != nullptr)
        {
            stream.release(); // the writer owns the stream now
            EXPECT_TRUE(writer->writeFromAudioSampleBuffer(audio, 0, audio.getNumSamples()));
        }
        return file;
    }

    static juce::AudioBuffer<float> readWav(const juce::File& file, double& rate)
    {
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> reader(
            wav.createReaderFor(file.createInputStream().release(), true));
        if (reader == nullptr)
            return {};
        rate = reader->sampleRate;
        juce::AudioBuffer<float> audio(static_cast<int>(reader->numChannels),
                                       static_cast<int>(reader->lengthInSamples));
        reader->read(&audio, 0, audio.getNumSamples(), 0, true, true);
        return audio;
    }

    juce::File dir;
};

juce::AudioBuffer<float> programme(int frames, juce::int64 seed)
{
    // Noise over the full scale and beyond it, silence, and denormal-sized values: every kind of
    // sample a pass-through must not touch.
    juce::Random random(seed);
    juce::AudioBuffer<float> audio(2, frames);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < frames; ++i)
        {
            const auto region = (i / 4096) % 4;
            const float v = region == 0   ? random.nextFloat() * 2.0f - 1.0f
                            : region == 1 ? (random.nextFloat() * 2.0f - 1.0f) * 1.5f
                            : region == 2 ? 0.0f
                                          : (random.nextFloat() - 0.5f) * 1.0e-38f;
            audio.setSample(c, i, v);
        }
    return audio;
}

// Compares samples by their bits, so that -0.0, denormals and values beyond full scale count too.
uint32_t bits(float v)
{
    uint32_t b = 0;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

juce::MemoryBlock processorState(int mode, int profile)
{
    juce::XmlElement state("VelmoraAnalyzer");
    const std::pair<const char*, int> params[] = {{"mode", mode}, {"profile", profile}, {"reset", 0}};
    for (const auto& [id, value] : params)
    {
        auto* p = state.createNewChildElement("PARAM");
        p->setAttribute("id", id);
        p->setAttribute("value", value);
    }
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary(state, block);
    return block;
}
} // namespace

TEST_F(Lv2Plugin, Lv2infoShowsThePluginItsAudioPortsAndThreeParameters)
{
    // lv2info prints the ports; with -p it also writes the plug-in's description as lilv read it,
    // where the parameters a host may set and read are listed.
    const auto info = runLv2Tool({"lv2info", pluginUri});
    ASSERT_EQ(info.exitCode, 0) << info.output;
    EXPECT_TRUE(info.output.startsWith(pluginUri)) << info.output;
    EXPECT_TRUE(info.output.contains("Name:              Velmora Sondrel")) << info.output;
    // An analyser (hosts sort their plug-in lists by class), by Velmora, with no e-mail address:
    // an empty one would resolve to the description file's own path.
    EXPECT_TRUE(info.output.contains("Class:             Analyser Plugin")) << info.output;
    EXPECT_TRUE(info.output.contains("Author:            Velmora")) << info.output;
    EXPECT_FALSE(info.output.contains("Author Email:")) << info.output;

    // One block per port, each starting with "\tPort N:"; count the audio ports by direction.
    int audioIn = 0, audioOut = 0;
    auto rest = info.output.fromFirstOccurrenceOf("\tPort 0:", true, false);
    while (rest.isNotEmpty())
    {
        const auto next = rest.indexOf(1, "\tPort ");
        const auto port = next < 0 ? rest : rest.substring(0, next);
        if (port.contains("lv2core#AudioPort"))
            (port.contains("lv2core#InputPort") ? audioIn : audioOut)++;
        rest = next < 0 ? juce::String() : rest.substring(next);
    }
    EXPECT_EQ(audioIn, 2) << info.output;
    EXPECT_EQ(audioOut, 2) << info.output;

    const auto description = dir.getChildFile("description.ttl");
    const auto written = runLv2Tool({"lv2info", "-p", description.getFullPathName(), pluginUri});
    ASSERT_EQ(written.exitCode, 0) << written.output;
    // "<...patch#writable> <uri:mode> ,\n <uri:profile> ,\n <uri:reset> ;"
    const auto turtle = description.loadFileAsString();
    const auto writable = turtle.fromFirstOccurrenceOf("patch#writable>", false, false)
                              .upToFirstOccurrenceOf(";", false, false);
    juce::StringArray params;
    for (auto token : juce::StringArray::fromTokens(writable, " ,\t\n", ""))
        if (token.isNotEmpty())
            params.add(token);
    EXPECT_EQ(params.joinIntoString(" "),
              "<" + pluginUri + ":mode> <" + pluginUri + ":profile> <" + pluginUri + ":reset>")
        << turtle;
}

TEST_F(Lv2Plugin, ParametersCarryTheProcessorsNamesChoicesAndDefaults)
{
    // What a host shows for each parameter: its label and the labels of its choices.
    std::unique_ptr<LilvWorld, decltype(&lilv_world_free)> world(lilv_world_new(), &lilv_world_free);
    auto* bundle = lilv_new_file_uri(world.get(), nullptr, (bundlePath + "/").toRawUTF8());
    lilv_world_load_bundle(world.get(), bundle);
    lilv_node_free(bundle);
    // lilv reads a plug-in's data files on first use.
    auto* uri = lilv_new_uri(world.get(), pluginUri.toRawUTF8());
    const auto* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world.get()), uri);
    lilv_node_free(uri);
    ASSERT_NE(plugin, nullptr);
    auto* pluginName = lilv_plugin_get_name(plugin);
    EXPECT_STREQ(lilv_node_as_string(pluginName), "Velmora Sondrel");
    lilv_node_free(pluginName);

    const auto node = [&](const juce::String& uri) { return lilv_new_uri(world.get(), uri.toRawUTF8()); };
    const auto text = [](const LilvNode* n)
    { return n != nullptr ? juce::String(lilv_node_as_string(n)) : "-"; };
    auto* label = node("http://www.w3.org/2000/01/rdf-schema#label");
    auto* scalePoint = node("http://lv2plug.in/ns/lv2core#scalePoint");
    auto* value = node("http://www.w3.org/1999/02/22-rdf-syntax-ns#value");
    auto* defaultValue = node("http://lv2plug.in/ns/lv2core#default");

    const struct
    {
        const char* id;
        const char* label;
        const char* choices; // "label=value ..." in value order
    } cases[] = {{"mode", "Mode", "Source=0 Result=1"},
                 {"profile", "Profile", "Studio=0 Reel=1"},
                 {"reset", "Reset", "Off=0 On=1"}};
    for (const auto& c : cases)
    {
        auto* param = node(pluginUri + ":" + c.id);
        auto* name = lilv_world_get(world.get(), param, label, nullptr);
        EXPECT_EQ(text(name), c.label) << c.id;
        auto* def = lilv_world_get(world.get(), param, defaultValue, nullptr);
        EXPECT_EQ(text(def), "0") << c.id;

        std::map<double, juce::String> choices;
        auto* points = lilv_world_find_nodes(world.get(), param, scalePoint, nullptr);
        LILV_FOREACH(nodes, i, points)
        {
            const auto* point = lilv_nodes_get(points, i);
            auto* pointLabel = lilv_world_get(world.get(), point, label, nullptr);
            auto* pointValue = lilv_world_get(world.get(), point, value, nullptr);
            if (pointValue != nullptr)
                choices[lilv_node_as_float(pointValue)] = text(pointLabel);
            lilv_node_free(pointLabel);
            lilv_node_free(pointValue);
        }
        juce::StringArray listed;
        for (const auto& [v, l] : choices)
            listed.add(l + "=" + juce::String(v));
        EXPECT_EQ(listed.joinIntoString(" "), c.choices) << c.id;

        lilv_nodes_free(points);
        lilv_node_free(def);
        lilv_node_free(name);
        lilv_node_free(param);
    }
    for (auto* n : {label, scalePoint, value, defaultValue})
        lilv_node_free(n);
}

TEST_F(Lv2Plugin, PassesAStereoFileThroughBitExactly)
{
    const struct
    {
        double rate;
        int frames;
        int block;
    } cases[] = {{48000.0, 48000 * 2 + 123, Lv2Host::maxBlock}, {44100.0, 44100 + 7, 100}};

    for (const auto& c : cases)
    {
        const auto source = writeWav("in.wav", programme(c.frames, c.frames), c.rate);
        double rate = 0.0;
        const auto input = readWav(source, rate);
        ASSERT_EQ(input.getNumChannels(), 2);
        ASSERT_EQ(input.getNumSamples(), c.frames);

        Lv2Host host(rate);
        ASSERT_TRUE(host.loaded()) << "no instance of " << pluginUri << " from " << bundlePath;
        ASSERT_EQ(host.audioInputs(), 2);
        ASSERT_EQ(host.audioOutputs(), 2);

        const auto result = writeWav("out.wav", host.process(input, c.block), rate);
        double outRate = 0.0;
        const auto output = readWav(result, outRate);
        EXPECT_EQ(outRate, c.rate);
        ASSERT_EQ(output.getNumSamples(), c.frames);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < c.frames; ++i)
                ASSERT_EQ(bits(output.getSample(ch, i)), bits(input.getSample(ch, i)))
                    << "rate " << c.rate << " channel " << ch << " frame " << i;
    }
}

TEST_F(Lv2Plugin, CarriesTheProcessorsOwnStateBothWays)
{
    const auto stateKey = (pluginUri + ":StateString").toStdString();

    Lv2Host fresh(48000.0);
    ASSERT_TRUE(fresh.loaded());
    const auto saved = fresh.saveState();
    ASSERT_EQ(saved.count(stateKey), 1u) << "state keys: " << saved.size();

    const auto decode = [](const juce::MemoryBlock& text)
    {
        juce::MemoryBlock binary;
        binary.fromBase64Encoding(text.toString());
        return juce::AudioProcessor::getXmlFromBinary(binary.getData(), static_cast<int>(binary.getSize()));
    };
    const auto paramValue = [](const juce::XmlElement& xml, const char* id)
    {
        for (auto* p : xml.getChildWithTagNameIterator("PARAM"))
            if (p->getStringAttribute("id") == id)
                return p->getDoubleAttribute("value", -1.0);
        return -1.0;
    };

    const auto defaults = decode(saved.at(stateKey));
    ASSERT_NE(defaults, nullptr);
    EXPECT_TRUE(defaults->hasTagName("VelmoraAnalyzer"));
    EXPECT_EQ(paramValue(*defaults, "mode"), 0.0);
    EXPECT_EQ(paramValue(*defaults, "profile"), 0.0);

    // A session saved by another host of the same processor (Result mode, Reel profile) restores
    // into the LV2 plug-in and is saved back unchanged.
    const auto session = processorState(1, 1);
    const auto text = session.toBase64Encoding();
    Lv2Host restored(48000.0);
    ASSERT_TRUE(restored.loaded());
    restored.restoreState({{stateKey, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1)}});
    const auto resaved = restored.saveState();
    ASSERT_EQ(resaved.count(stateKey), 1u);
    const auto xml = decode(resaved.at(stateKey));
    ASSERT_NE(xml, nullptr);
    EXPECT_EQ(paramValue(*xml, "mode"), 1.0);
    EXPECT_EQ(paramValue(*xml, "profile"), 1.0);
    EXPECT_EQ(paramValue(*xml, "reset"), 0.0);
}

// A host shows a parameter's value from what the plug-in tells it: after a session is restored, the
// plug-in's next runs report every parameter the restore changed on its event output (patch:Set),
// so hosts that follow LV2's patch messages update their controls. Without it, their controls would
// keep showing the old values while the plug-in runs with the restored ones.
TEST_F(Lv2Plugin, TellsTheHostTheValuesARestoredSessionSet)
{
    const auto stateKey = (pluginUri + ":StateString").toStdString();
    const auto mode = (pluginUri + ":mode").toStdString();
    const auto profile = (pluginUri + ":profile").toStdString();
    juce::AudioBuffer<float> silence(2, 256);
    silence.clear();

    Lv2Host host(48000.0);
    ASSERT_TRUE(host.loaded());
    // What the host's controls show: the defaults from the plug-in's description, then whatever the
    // plug-in tells it.
    std::map<std::string, double> shown{{mode, 0.0}, {profile, 0.0}};
    const auto runAndListen = [&]
    {
        for (int run = 0; run < 4; ++run) // the report may come in any of the next few runs
        {
            host.process(silence, 256);
            for (const auto& [uri, value] : host.valuesSentToHost())
                shown[uri] = value;
        }
    };
    runAndListen();

    // Sessions restored one after another into the same instance, as when a host reopens a
    // session or loads presets: each changes one or both parameters, or neither.
    const std::pair<int, int> sessions[] = {{1, 1}, {0, 1}, {0, 1}, {1, 0}, {0, 0}};
    for (const auto& [savedMode, savedProfile] : sessions)
    {
        SCOPED_TRACE(testing::Message() << "restored mode " << savedMode << ", profile " << savedProfile);
        const auto text = processorState(savedMode, savedProfile).toBase64Encoding();
        host.restoreState({{stateKey, juce::MemoryBlock(text.toRawUTF8(), text.getNumBytesAsUTF8() + 1)}});
        runAndListen();
        EXPECT_EQ(shown.at(mode), savedMode);
        EXPECT_EQ(shown.at(profile), savedProfile);
    }
}
