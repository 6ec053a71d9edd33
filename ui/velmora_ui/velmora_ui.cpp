// The kit is compiled as this one unit; each widget keeps its own source file.
#include "velmora_ui.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "detail/TextBuffer.h"
#include "detail/FramedFace.h"

#include "theme/VelmoraTheme.cpp"
#include "widgets/ChassisPanel.cpp"
#include "widgets/HeaderBar.cpp"
#include "widgets/MeterStrip.cpp"
#include "widgets/VerdictChips.cpp"
#include "widgets/TargetList.cpp"
#include "widgets/VelmoraToggle.cpp"
#include "widgets/VelmoraKnob.cpp"
#include "widgets/NeedleMeter.cpp"
#include "widgets/ModuleCard.cpp"
#include "widgets/LearnButton.cpp"
#include "widgets/Biquad.cpp"
#if JUCE_MODULE_AVAILABLE_juce_dsp
#include "widgets/EqGraphEditor.cpp"
#endif
