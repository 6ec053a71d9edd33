/*******************************************************************************
 BEGIN_JUCE_MODULE_DECLARATION

  ID:                 velmora_ui
  vendor:             velmora
  version:            0.1.0
  name:               Velmora widget kit
  description:        Theme and display widgets shared by Velmora plug-in editors.
  license:            MIT
  minimumCppStandard: 17

  dependencies:       juce_gui_basics juce_audio_processors

 END_JUCE_MODULE_DECLARATION
*******************************************************************************/

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <juce_audio_processors/juce_audio_processors.h>
// The EQ graph is the one widget that needs juce_dsp; an editor built without that module (the
// shipped plug-in places no EQ graph) gets the kit without it.
#if JUCE_MODULE_AVAILABLE_juce_dsp
#include <juce_dsp/juce_dsp.h>
#endif

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "theme/VelmoraTheme.h"
#include "detail/LayerCache.h"
#include "detail/CachedText.h"
#include "widgets/ChassisPanel.h"
#include "widgets/HeaderBar.h"
#include "widgets/MeterStrip.h"
#include "widgets/VerdictChips.h"
#include "widgets/TargetList.h"
#include "widgets/VelmoraToggle.h"
#include "widgets/knob/KnobRotary.h"
#include "widgets/knob/KnobValueEditor.h"
#include "widgets/VelmoraKnob.h"
#include "widgets/NeedleMeter.h"
#include "widgets/ModuleCard.h"
#include "widgets/LearnButton.h"
#include "widgets/Biquad.h"
#if JUCE_MODULE_AVAILABLE_juce_dsp
#include "widgets/eqgraph/EqGraphMapping.h"
#include "widgets/eqgraph/EqGraphModel.h"
#include "widgets/eqgraph/EqGraphInteraction.h"
#include "widgets/eqgraph/EqGraphSpectrum.h"
#include "widgets/eqgraph/EqGraphPainter.h"
#include "widgets/EqGraphEditor.h"
#endif
