// The security segments of a protected VELM document: groups of pages, each
// enciphered with a key of its own, that cover either some kinds of page
// content (text, paths, images, media, tables, attachments, forms) or some
// named package parts, and the description that names the key provider
// deriving their keys.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Security/SegmentInfo.h"

class CXMLWriter;

// The component bits of the kind words ("Media" is both Audio and Video).
enum XEKComponentBit {
    kXEKComponentText = 1,
    kXEKComponentPath = 2,
    kXEKComponentImage = 4,
    kXEKComponentAudio = 8,
    kXEKComponentVideo = 16,
    kXEKComponentMedia = 24,
    kXEKComponentTable = 32,
    kXEKComponentAttachment = 64,
    kXEKComponentForm = 128,
};

class CXEKSegment final : public CXEKNode {
public:
    CXEKSegment() = default;
    ~CXEKSegment() override;
    int GetTypeCode() const override { return 55; }

    // End hook: the PageRange items become ranges ("7-3" the range 3-7; items
    // that begin or end with '-', and numbers beyond 32 bits, are skipped);
    // a segment that fails Validate is logged with 3054 and kept. A location
    // code without PageRange.
    int OnRead();
    // Every range starts at page 1 or later; a segment with components is
    // a single page or names a kind of page content: 0 or a location code.
    int Validate() const;
    // Kind words set their bits; every other component becomes the part
    // path it names from the folder.
    void ResolveComponents(const CWideString& folder);

    // 3067 for a range overlapping one of the segment's own, a location code
    // for a first page 0.
    int AddPageRange(uint32_t a, uint32_t b);
    // The segment's ranges become the pairs given (each in either order),
    // checked as AddPageRange checks them; on failure the old ranges stay.
    int SetPageRanges(const XEKPageRange* ranges, int count);
    // An equal name (case ignored) is already there: 0. A part name is taken
    // by a single-page segment only (else a location code).
    int AddComponent(const CWideString& name);
    // 1 when the segment names no kind of content, else by the unit kind's
    // bit (composite units always 1).
    int IsComponentEncrypted(int unitKind) const;
    int GetPageRanges(const XEKPageRange** ranges, int* count) const;
    int GetInfo(XEKSegmentInfo** out) const;

    bool IsSinglePage() const;
    // Whether a component is one of the kind words.
    bool HoldsPageObjectKind() const;
    bool HasComponents() const { return component != nullptr && !component->empty(); }
    bool CoversPage(uint32_t page) const;
    bool HasComponentNamed(const CWideString& name) const;

    // A copy of SegID, cipher name, components and ranges (no key); null
    // when memory runs out.
    CXEKSegment* Clone() const;
    // The Segment element; 0, a 305x code, a location code.
    int Write(CXMLWriter* writer) const;

    const std::vector<XEKPageRange>& GetRanges() const { return m_ranges; }
    const std::vector<unsigned char>& GetKey() const { return m_key; }
    void SetKey(const unsigned char* key, int length) { m_key.assign(key, key + length); }
    int GetComponentBits() const { return m_componentBits; }

    // Bound from the part.
    int32_t segID = 0;
    CBracketList* pageRange = nullptr; // freed once read
    CWideString* encryptMethod = nullptr;
    std::vector<CWideString>* component = nullptr;

private:
    int ParseRanges();

    std::vector<XEKPageRange> m_ranges;
    std::vector<unsigned char> m_key;
    int m_componentBits = 0;
    uint8_t m_hasKindComponents = 0;
};

// Two segments may share pages only where the shared pages stay decidable:
// both list components, a segment of several pages names kinds of content,
// and no component is in both. 0 or a location code.
int CheckSegmentOverlap(const CXEKSegment& a, const CXEKSegment& b);

class CXEKSegmentTable final : public CXEKNode {
public:
    ~CXEKSegmentTable() override { XEKDeleteOwnedList(segment); }
    int GetTypeCode() const override { return 54; }

    // End hook: the first conflict between segments is logged with 3054;
    // always 0.
    int OnRead();
    // The overlap rules over every pair of segments that share a page: 0 or
    // the code of a failing rule. One sorted pass, so a table of thousands
    // of segments is not checked pair by pair.
    int CheckOverlaps() const;

    // A new array of the SegIDs in list order, kept until the next call.
    int GetSegmentIDs(const int32_t** ids, int* count);
    // The first segment in list order that covers the page and holds page
    // content (a segment that names only parts is passed over): 0, or 1.
    int FindSegmentOfPage(uint32_t page, int32_t* segID) const;
    // The first segment with a component equal to the name, case ignored:
    // 0, or 1.
    int FindSegmentOfPartName(const CWideString& name, int32_t* segID) const;
    CXEKSegment* FindSegment(int32_t segID) const;
    // A new one-range segment with the next SegID.
    int AddSegment(uint32_t first, uint32_t last, int32_t* segID);
    // 1 when no segment has the SegID.
    int RemoveSegment(int32_t segID);
    void RemoveAllSegments();
    int Write(CXMLWriter* writer) const;

    std::vector<CXEKSegment*>* segment = nullptr;

private:
    std::vector<int32_t> m_ids;
};

class CXEKSegmentDescription final : public CXEKNode {
public:
    int GetTypeCode() const override { return 56; }
    int SetParent(CXEKNode* parent) override;

    // A part path ('/' or '\' first; '\' read as '/') to the SegID of the
    // segment that names it: 0 or a location code.
    int FindSegmentOfPartPath(const CWideString& path, int32_t* segID) const;
    // The cached key (null and 0 when none) and the segment's cipher name:
    // 0, or 1 for an unknown SegID.
    int GetSegmentKey(int32_t segID, const unsigned char** key, int* length, CWideString* method) const;
    int SetSegmentKey(int32_t segID, const unsigned char* key, int length);

    // The SegmentDescription element.
    int Write(CXMLWriter* writer) const;
    // A copy without cached keys; null when memory runs out.
    CXEKSegmentDescription* Clone() const;

    CWideString segmentMethod;
    CXEKSegmentTable segmentTable;
};
