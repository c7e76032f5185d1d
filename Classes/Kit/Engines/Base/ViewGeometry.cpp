#include "Classes/Kit/Engines/Base/ViewGeometry.h"

#include <atomic>

namespace {

// Installed before main; read by the engines on any thread.
constinit std::atomic<const CMKViewGeometry*> gViewGeometry{nullptr};

} // namespace

const CMKViewGeometry* CMKViewGeometry::installed() { return gViewGeometry.load(std::memory_order_acquire); }

void CMKViewGeometry::install(const CMKViewGeometry* geometry)
{
    gViewGeometry.store(geometry, std::memory_order_release);
}
