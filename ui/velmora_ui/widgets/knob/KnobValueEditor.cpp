#include "../../velmora_ui.h"

namespace velmora
{

bool KnobValueEditor::keyPressed(const juce::KeyPress& key)
{
    // Shift+Tab moves forward as well: entry runs one way round the window.
    if (key.isKeyCode(juce::KeyPress::tabKey) && onTab)
        return onTab();

    return juce::TextEditor::keyPressed(key);
}

} // namespace velmora
