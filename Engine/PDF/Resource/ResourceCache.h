// CDPKResourceCache: what one open document keeps across pages and content
// streams, shared by every CDPKResources of the document: the colour spaces
// given by reference (one per object) and those named directly (device
// names, their abbreviations and Pattern), each map holding one reference.
// The document makes the cache with its parser, which resolves references and
// owns the name pool, and clears it when it closes.
#pragma once

#include <map>
#include <string>
#include <utility>

class CDPKColorSpace;
class CDPKParser;
class CDPKValue;

class CDPKResourceCache {
public:
    explicit CDPKResourceCache(CDPKParser* document) : m_document(document) {}
    ~CDPKResourceCache();
    CDPKResourceCache(const CDPKResourceCache&) = delete;
    CDPKResourceCache& operator=(const CDPKResourceCache&) = delete;

    CDPKParser* GetDocument() const { return m_document; }

    // The colour space of the object the reference names, made once and then
    // shared; one reference for the caller. Null (and nothing cached) when
    // the value is no reference or no colour space can be made from it.
    CDPKColorSpace* GetColorSpaceByRef(const CDPKValue& reference);
    // The colour space of a family name ("DeviceRGB", "G", "Pattern", ...),
    // made once and then shared; one reference for the caller. A name no
    // colour space answers to is tried again on every call.
    CDPKColorSpace* GetNamedColorSpace(const char* name);

    // Releases the colour spaces of both maps.
    void Clear();

    int GetColorSpaceCount() const { return static_cast<int>(m_colorSpacesByRef.size() + m_colorSpacesByName.size()); }

private:
    CDPKParser* m_document;
    std::map<std::pair<int, int>, CDPKColorSpace*> m_colorSpacesByRef;
    std::map<std::string, CDPKColorSpace*> m_colorSpacesByName;
};
