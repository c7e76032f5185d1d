// A document whose pages another engine lays out and builds in memory (an
// EPUB book keeps its chapters' pages as pages of a VELM document), beside
// what IXEKDoc and its editor (IXEKDocEditor) offer: the lock of the fonts a
// layout run makes and measures, and the page list as built pages go. A
// document answers it to QueryInterface(IXEKBuiltPages::kInterfaceID).
#pragma once

#include <cstdint>

#include "Engine/Base/RWLock.h"

class CXEKPage;

class IXEKBuiltPages {
public:
    static constexpr int kInterfaceID = 163;
    virtual ~IXEKBuiltPages() = default;
    // The lock of the document's font cache, which a layout run holds for
    // writing while it makes and measures fonts; a null lock without a font
    // cache.
    virtual CRWLock GetFontCacheLock() const = 0;
    // The page in slot index when one is loaded, without loading or holding
    // it; null otherwise.
    virtual CXEKPage* GetLoadedPage(uint32_t index) const = 0;
    // The slot of a built page that is gone leaves the page list and the
    // page map: later pages move down by one and learn their new index.
    virtual void RemovePageSlot(uint32_t index) = 0;
};
