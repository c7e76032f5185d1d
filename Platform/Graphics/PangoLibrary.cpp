#include "Platform/Graphics/PangoLibrary.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pf {

namespace {

// libpangocairo brings libpango, GLib and GObject with it; a process that
// linked them already gets the same objects back.
constexpr const char* kPangoCairoObject = "libpangocairo-1.0.so.0";

std::atomic<bool> g_pangoLoaded{false};

[[noreturn]] void PangoMissing(const char* what)
{
    const char* why = dlerror();
    std::fprintf(stderr, "cannot load %s: %s\n", what, why != nullptr ? why : "not found");
    std::abort();
}

CPangoLibrary LoadPango()
{
    void* handle = dlopen(kPangoCairoObject, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        PangoMissing(kPangoCairoObject);
    }
    CPangoLibrary library;
#define ORVIA_PANGO_RESOLVE(name)                                                                                      \
    library.name = reinterpret_cast<decltype(library.name)>(dlsym(handle, #name));                                     \
    if (library.name == nullptr) {                                                                                     \
        PangoMissing(#name);                                                                                           \
    }
    ORVIA_PANGO_FUNCTIONS(ORVIA_PANGO_RESOLVE)
#undef ORVIA_PANGO_RESOLVE
    // The handle stays open for the life of the process: Pango's font map
    // and types outlive any caller.
    g_pangoLoaded.store(true, std::memory_order_release);
    return library;
}

} // namespace

const CPangoLibrary& PangoLibrary()
{
    static const CPangoLibrary library = LoadPango();
    return library;
}

bool IsPangoLoaded() { return g_pangoLoaded.load(std::memory_order_acquire); }

} // namespace pf
