// The maker of form controls that a document registers in its context for
// the resource factories of its parts and sets.
#pragma once

#include "Engine/VELM/PageContent/Resources/IXEKControlMaker.h"

// The one maker, stateless and process-wide.
IXEKControlMaker* XEKFormControlMaker();
