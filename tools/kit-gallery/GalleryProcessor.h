/*
 * Declares the gallery's parameter tree (drive, mix, output, bypass and four EQ bands) on a
 * processor without audio, and provides the mappings that turn a band's 0 to 1 values into
 * frequency, gain and Q. layout builds the tree and eqSpec hands the EQ graph the same id scheme
 * and mappings, so the graph and the tree agree on every band parameter.
 */
#pragma once

#include <velmora_ui/support/TreeOnlyProcessor.h>
#include <velmora_ui/velmora_ui.h>

#include <cmath>

namespace gallery
{
// The gallery's own parameter tree, held by a processor with no audio path: knobs, toggle and EQ
// graph bind to real parameters and attachments, exactly as they would in a plug-in.
struct GalleryProcessor : velmora::TreeOnlyProcessor
{
    static constexpr int numBands = 4;

    // EQ band controls are declared 0 to 1; these mappings give them meaning for the graph.
    static juce::String bandId(int band, const char* key) { return "band" + juce::String(band) + "_" + key; }
    // Logarithmic over 20 Hz to 20 kHz: 0 gives 20 Hz, 0.5 gives about 632 Hz, 1 gives 20 kHz.
    static double hzFromValue(double v) { return 20.0 * std::pow(1000.0, v); }
    // Linear: 0 gives -18 dB, 0.5 gives 0 dB, 1 gives +18 dB.
    static double dbFromValue(double v) { return -18.0 + 36.0 * v; }
    // Logarithmic: 0 gives 0.1, 0.5 gives 1, 1 gives 10.
    static double qFromValue(double v) { return 0.1 * std::pow(100.0, v); }
    // The inverses of the mappings above: 90 Hz gives ln(4.5) / ln(1000) ≈ 0.218. A value outside
    // 20 Hz to 20 kHz, -18 to +18 dB or 0.1 to 10 falls outside 0 to 1.
    static float valueForHz(double hz) { return static_cast<float>(std::log(hz / 20.0) / std::log(1000.0)); }
    static float valueForDb(double db) { return static_cast<float>((db + 18.0) / 36.0); }
    static float valueForQ(double q) { return static_cast<float>(std::log(q / 0.1) / std::log(100.0)); }

    static inline const juce::StringArray typeNames{"Bell",      "Low shelf", "High shelf",
                                                    "High-pass", "Low-pass",  "Notch"};

    GalleryProcessor()
        : TreeOnlyProcessor("KitGallery", layout())
    {
    }

    // The ids "drive", "mix", "output" and "bypass" are the strings GalleryComponent reads and
    // binds, so a rename must change both sides.
    static juce::AudioProcessorValueTreeState::ParameterLayout layout()
    {
        juce::AudioProcessorValueTreeState::ParameterLayout l;
        l.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{"drive", 1}, "Drive", juce::NormalisableRange<float>(0.0f, 24.0f, 0.1f), 9.5f));
        l.add(std::make_unique<juce::AudioParameterFloat>(
            juce::ParameterID{"mix", 1}, "Mix", juce::NormalisableRange<float>(0.0f, 100.0f, 1.0f), 70.0f));
        l.add(std::make_unique<juce::AudioParameterFloat>(juce::ParameterID{"output", 1}, "Output",
                                                          juce::NormalisableRange<float>(-12.0f, 12.0f, 0.1f),
                                                          -2.5f));
        l.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{"bypass", 1}, "Bypass", false));

        // A low shelf, two bells and a high-pass: a curve with some shape to look at.
        struct Band
        {
            int type;
            double hz, db, q;
        };
        // The type field indexes typeNames: 1 is Low shelf, 0 is Bell, 3 is High-pass.
        const Band bands[numBands] = {
            {1, 90.0, 4.0, 0.7}, {0, 450.0, -3.5, 1.4}, {0, 3200.0, 5.0, 2.0}, {3, 30.0, 0.0, 0.7}};
        for (int b = 0; b < numBands; ++b)
        {
            // Each band control is a plain 0 to 1 float whose default comes from the inverse
            // mapping of the band's real value.
            const auto unit = [b](const char* key, float def)
            {
                return std::make_unique<juce::AudioParameterFloat>(
                    juce::ParameterID{bandId(b, key), 1}, bandId(b, key),
                    juce::NormalisableRange<float>(0.0f, 1.0f), def);
            };
            const auto& band = bands[b];
            l.add(std::make_unique<juce::AudioParameterChoice>(juce::ParameterID{bandId(b, "type"), 1},
                                                               bandId(b, "type"), typeNames, band.type));
            l.add(unit("freq", valueForHz(band.hz)));
            l.add(unit("gain", valueForDb(band.db)));
            l.add(unit("q", valueForQ(band.q)));
            l.add(std::make_unique<juce::AudioParameterBool>(juce::ParameterID{bandId(b, "on"), 1},
                                                             bandId(b, "on"), true));
        }
        return l;
    }

    // typeName indexes typeNames directly, so it expects t in 0 to numTypes - 1.
    static velmora::EqGraphEditor::Spec eqSpec()
    {
        velmora::EqGraphEditor::Spec s;
        s.numBands = numBands;
        s.paramId = [](int band, const char* key) { return bandId(band, key); };
        s.freqFromValue = hzFromValue;
        s.gainFromValue = dbFromValue;
        s.qFromValue = qFromValue;
        s.numTypes = typeNames.size();
        s.typeName = [](int t) { return typeNames[t]; };
        return s;
    }
};
} // namespace gallery
