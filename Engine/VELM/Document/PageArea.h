// The boxes of a page area (physical, application, content and bleed box),
// each made only when written.
#pragma once

#include "Engine/Base/DoubleRect.h"

struct XEKPageArea {
    XEKPageArea() = default;
    ~XEKPageArea()
    {
        delete physicalBox;
        delete applicationBox;
        delete contentBox;
        delete bleedBox;
    }
    XEKPageArea(const XEKPageArea&) = delete;
    XEKPageArea& operator=(const XEKPageArea&) = delete;

    CDoubleRect* physicalBox = nullptr;
    CDoubleRect* applicationBox = nullptr;
    CDoubleRect* contentBox = nullptr;
    CDoubleRect* bleedBox = nullptr;
};
