// How hosts' generic controls and automation lanes learn what each parameter is: the built module's
// audio component and edit controller created, initialised and connected the way a host does it,
// and every parameter's description and value texts read through the VST3 interfaces alone.
#include "Vst3Module.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/smartpointer.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstmessage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace
{
using namespace Steinberg;

std::string toAscii(const Vst::String128 text)
{
    std::string ascii;
    for (size_t i = 0; i < 128 && text[i] != 0; ++i)
        ascii += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return ascii;
}

// The plug-in as a host holds it. Hosts connect the two halves before asking the controller for
// its parameters (JUCE's controller publishes them only once it reaches the component).
struct HostedPlugin
{
    explicit HostedPlugin(IPluginFactory& factory)
    {
        for (int32 i = 0; i < factory.countClasses() && !component; ++i)
        {
            PClassInfo info{};
            void* made = nullptr;
            if (factory.getClassInfo(i, &info) == kResultOk &&
                std::strcmp(info.category, "Audio Module Class") == 0 &&
                factory.createInstance(info.cid, Vst::IComponent::iid, &made) == kResultOk)
                component = owned(static_cast<Vst::IComponent*>(made));
        }
        if (!component || component->initialize(nullptr) != kResultOk)
            return;
        componentInitialised = true;

        TUID controllerCid{};
        void* made = nullptr;
        if (component->getControllerClassId(controllerCid) != kResultOk ||
            factory.createInstance(controllerCid, Vst::IEditController::iid, &made) != kResultOk)
            return;
        controller = owned(static_cast<Vst::IEditController*>(made));
        if (controller->initialize(nullptr) != kResultOk)
            return;
        controllerInitialised = true;

        componentPoint = FUnknownPtr<Vst::IConnectionPoint>(component.get());
        controllerPoint = FUnknownPtr<Vst::IConnectionPoint>(controller.get());
        connected = componentPoint && controllerPoint &&
                    componentPoint->connect(controllerPoint) == kResultOk &&
                    controllerPoint->connect(componentPoint) == kResultOk;
    }

    ~HostedPlugin()
    {
        if (connected)
        {
            controllerPoint->disconnect(componentPoint);
            componentPoint->disconnect(controllerPoint);
        }
        if (controllerInitialised)
            controller->terminate();
        if (componentInitialised)
            component->terminate();
    }

    IPtr<Vst::IComponent> component;
    IPtr<Vst::IEditController> controller;
    IPtr<Vst::IConnectionPoint> componentPoint;
    IPtr<Vst::IConnectionPoint> controllerPoint;
    bool componentInitialised = false;
    bool controllerInitialised = false;
    bool connected = false;
};
} // namespace

// A parameter with one step and no list flag is an on/off switch to a host; Mode and Profile are
// choices between two named settings and must be offered by those names. The switches (Reset, the
// host's Bypass) and any continuous parameter must not turn into lists.
TEST(Vst3Parameters, NamedChoicesAreListsAndSwitchesStaySwitches)
{
    Vst3Module module;
    ASSERT_NE(module.factory, nullptr) << dlerror();
    HostedPlugin plugin(*module.factory);
    ASSERT_TRUE(plugin.componentInitialised);
    ASSERT_TRUE(plugin.controllerInitialised);
    ASSERT_TRUE(plugin.connected);

    std::map<std::string, Vst::ParameterInfo> byTitle;
    const Vst::ParameterInfo* bypass = nullptr;
    const int32 count = plugin.controller->getParameterCount();
    for (int32 i = 0; i < count; ++i)
    {
        Vst::ParameterInfo info{};
        ASSERT_EQ(plugin.controller->getParameterInfo(i, info), kResultOk);
        auto& stored = byTitle[toAscii(info.title)] = info;
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
            bypass = &stored;
    }

    struct Choice
    {
        const char* title;
        const char* names[2];
    };
    const Choice choices[] = {{"Mode", {"Source", "Result"}}, {"Profile", {"Studio", "Reel"}}};
    for (const auto& choice : choices)
    {
        SCOPED_TRACE(choice.title);
        const auto found = byTitle.find(choice.title);
        ASSERT_NE(found, byTitle.end());
        const auto& info = found->second;
        EXPECT_NE(info.flags & Vst::ParameterInfo::kIsList, 0) << "offered as an on/off switch";
        EXPECT_NE(info.flags & Vst::ParameterInfo::kCanAutomate, 0);
        ASSERT_EQ(info.stepCount, 1);
        // A host names each entry of the list by the text of its step's normalised value.
        for (int32 step = 0; step <= info.stepCount; ++step)
        {
            Vst::String128 text{};
            ASSERT_EQ(plugin.controller->getParamStringByValue(info.id, step / double(info.stepCount), text),
                      kResultOk);
            EXPECT_EQ(toAscii(text), choice.names[step]);
        }
        byTitle.erase(found);
    }

    ASSERT_NE(bypass, nullptr) << "no bypass parameter for the host";
    const auto reset = byTitle.find("Reset");
    ASSERT_NE(reset, byTitle.end());
    EXPECT_EQ(reset->second.stepCount, 1);
    EXPECT_EQ(bypass->stepCount, 1);
    for (const auto& [title, info] : byTitle)
        EXPECT_EQ(info.flags & Vst::ParameterInfo::kIsList, 0) << title << " is offered as a list";
}
