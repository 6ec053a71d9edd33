// The built VST3 module opened the way a host's scanner opens it: loaded, entered and asked for its
// factory through the VST3 interfaces alone, with no framework in between.
#pragma once

#include "pluginterfaces/base/ipluginbase.h"

#include <dlfcn.h>

struct Vst3Module
{
    Vst3Module()
    {
        handle = dlopen(VELMORA_VST3_BINARY, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using EntryFn = bool (*)(void*);
        using FactoryFn = Steinberg::IPluginFactory* (*)();
        entry = reinterpret_cast<EntryFn>(dlsym(handle, "ModuleEntry"));
        exitFn = reinterpret_cast<bool (*)()>(dlsym(handle, "ModuleExit"));
        auto getFactory = reinterpret_cast<FactoryFn>(dlsym(handle, "GetPluginFactory"));
        if (entry != nullptr && entry(handle) && getFactory != nullptr)
            factory = getFactory();
    }

    ~Vst3Module()
    {
        if (factory != nullptr)
            factory->release();
        if (exitFn != nullptr)
            exitFn();
        if (handle != nullptr)
            dlclose(handle);
    }

    Vst3Module(const Vst3Module&) = delete;
    Vst3Module& operator=(const Vst3Module&) = delete;

    void* handle = nullptr;
    bool (*entry)(void*) = nullptr;
    bool (*exitFn)() = nullptr;
    Steinberg::IPluginFactory* factory = nullptr;
};
