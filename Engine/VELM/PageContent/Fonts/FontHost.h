// The font host of document contexts: it makes their font caches.
#pragma once

#include "Engine/VELM/Binding/IXEKFontHost.h"

// The one host, stateless and process-wide: whoever opens a document
// context registers it (CXEKDocContext::SetFontHost) before the context's
// font manager is made.
IXEKFontHost* XEKFontCacheHost();
