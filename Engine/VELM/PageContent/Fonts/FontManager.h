// The font manager of a document context is its font cache.
#pragma once

#include "Engine/VELM/PageContent/Fonts/FontCache.h"
