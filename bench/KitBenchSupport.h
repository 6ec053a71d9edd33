#pragma once

#include <velmora_ui/velmora_ui.h>

namespace velmora::bench
{
// Components, fonts, images and timers need JUCE's GUI side set up, once per process.
inline void ensureJuce()
{
    static juce::ScopedJuceInitialiser_GUI juce;
}
} // namespace velmora::bench
