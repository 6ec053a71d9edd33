#pragma once

#include <juce_events/juce_events.h>

namespace juce::detail
{
// JUCE's own single-step dispatcher; the build forbids modal loops, so the tests pump with this.
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace velmora::test
{
// Delivers pending messages (asynchronous attachment updates, repaints, text-field callbacks,
// window-system events) for about ms milliseconds.
inline void pumpMessages(int ms = 50)
{
    const auto end = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(ms);
    while (juce::Time::getMillisecondCounter() < end)
        if (!juce::detail::dispatchNextMessageOnSystemQueue(true))
            juce::Thread::sleep(1);
}
} // namespace velmora::test
