// The host through which graphic units reach their actions and annotation.
#pragma once

#include "Engine/VELM/PageContent/Units/IXEKUnitParts.h"

// The one host, stateless and process-wide. Making an action set or an
// annotation registers it, so that a unit holding one can free it; a
// document registers it at open, so that its units can be given one.
IXEKUnitParts* XEKInteractiveUnitParts();
// Registers the host (XEKSetUnitParts) when none is yet.
void XEKRegisterUnitParts();
