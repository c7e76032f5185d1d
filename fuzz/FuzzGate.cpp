#include "fuzz/FuzzTarget.h"

namespace {

// One input runs at a time in a fuzz process.
bool g_gatePassed = false;

} // namespace

void FuzzGatePassed()
{
    g_gatePassed = true;
}

bool TakeFuzzGatePassed()
{
    const bool passed = g_gatePassed;
    g_gatePassed = false;
    return passed;
}
