// What a single page object is drawn into a bitmap with: the device kind
// and target, the part of the document shown, the zoom and the origin, the
// device's render flags and the text gamma.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineRecords.h"

// The text gamma of a render request.
struct __EK_RENDERGAMMA {
    double gamma = 1.0;
};

struct XEKRenderParams {
    int32_t deviceKind = 1;
    void* target = nullptr;
    // In document units, before the matrix.
    __EK_BOX clipBox;
    double zoomX = 1;
    double zoomY = 1;
    // In document units.
    double originX = 0;
    double originY = 0;
    int32_t renderFlags = 0;
    __EK_RENDERGAMMA gamma;
};
