#pragma once

#include <dlfcn.h>

namespace velmora::test
{
// A host process owns its X connection's error policy: JUCE leaves Xlib's default handler (which
// exits on any error, even harmless ones on a display without a window manager) to the host when
// it is not itself the application. Do what hosts do, before the first window opens.
inline void actAsAHostTowardsX11()
{
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using InitThreads = int (*)();
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (auto init = reinterpret_cast<InitThreads>(dlsym(x11, "XInitThreads")))
        init();
    if (auto setHandler = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler")))
        setHandler([](void*, void*) { return 0; });
}
} // namespace velmora::test
