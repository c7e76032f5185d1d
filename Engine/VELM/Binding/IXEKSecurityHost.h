// What the document context asks of its document's password security. The
// security part stands above the binding, so it is registered as the host
// when it becomes the context's security part and leaves with it.
#pragma once

#include <cstdint>

#include "Engine/Base/WideString.h"

class CXEKSecurityPart;
struct CXEKPartKey;

class IXEKSecurityHost {
public:
    // The security part itself, which the context hands on to the model.
    virtual CXEKSecurityPart* SecurityPartObject() = 0;
    // The security the parts are enciphered with now: while the document is
    // written into another package, the editing copy there; else this one.
    virtual IXEKSecurityHost* ActiveSecurity() = 0;
    // The content key, and the key of a page's content (empty part path) or
    // of a part; an empty key without one.
    virtual int GetBaseKeyRecord(CXEKPartKey* key) = 0;
    virtual int GetPartKeyRecord(int page, const wchar_t* partPath, int fallbackSegID, CXEKPartKey* key) = 0;
    virtual bool IsEncrypted() const = 0;
    // The security segment of the page at its 1-based place (0 for none),
    // and of the part with the name.
    virtual int32_t GetSegmentOfPage(uint32_t page) const = 0;
    virtual int32_t FindSegmentOfPartName(const CWideString& name) const = 0;
    // 1 for segment 0 and an unknown segment, else the segment's answer.
    virtual int IsComponentEncrypted(int32_t segID, int unitKind) const = 0;
    // Whether the segment's component list takes in a unit of the named
    // kind (null for a kind with no name).
    virtual bool SegmentListsComponent(int32_t segID, const wchar_t* unitName) const = 0;

protected:
    ~IXEKSecurityHost() = default;
};
