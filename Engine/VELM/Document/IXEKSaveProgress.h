// What a caller hears while a package or one of its documents is written,
// and where it can stop a document save. Supplied by the caller, which keeps
// it; every operation may be left as the default that does nothing.
#pragma once

#include <cstdint>

class IXEKSaveProgress {
public:
    virtual ~IXEKSaveProgress() = default;
    virtual void DocumentBegin(int /*count*/, int /*index*/) {}
    virtual void DocumentEnd(int /*count*/, int /*index*/) {}
    virtual void PageBegin(uint32_t /*count*/, uint32_t /*index*/) {}
    virtual void PageEnd(uint32_t /*count*/, uint32_t /*index*/) {}
    virtual void PackageBegin(int /*index*/) {}
    virtual void PackageEnd(int /*index*/) {}
    // Nonzero stops the document save after the page just written, with 11.
    virtual int IsCancelled() { return 0; }
};
