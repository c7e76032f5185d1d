// What the document context asks of its document's pages. The document
// stands above the binding, so it registers itself as the page source when
// it becomes the context's document and leaves with it.
#pragma once

#include <cstdint>

class CXEKNode;

class IXEKPageSource {
public:
    // The index of the page with the ID; 0 when no page has it.
    virtual uint32_t PageIndexOfId(int32_t pageID) const = 0;
    // The ID of the page at the index; 0 past the last page.
    virtual int32_t PageIdAt(uint32_t index) const = 0;
    // The 1-based place of one of the document's pages, as security
    // segments count pages (0 while unknown).
    virtual uint32_t PageNumberOf(const CXEKNode* page) const = 0;

protected:
    ~IXEKPageSource() = default;
};
