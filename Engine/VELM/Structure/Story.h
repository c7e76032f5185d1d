// The reflowable structure of a book as its story part gives it: stories of
// sections, sections of paragraphs and nested sub-sections, paragraphs of
// fragments that tie text to a page, and in each fragment the pieces that
// refer to the page content, the markers (spaces, tabs, breaks) and the ruby
// groups, in document order.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/IXEKFragment.h"
#include "Engine/VELM/Structure/IXEKReflowParagraph.h"
#include "Engine/VELM/Structure/StoryObject.h"

class CXMLWriter;
class CXEKFragmentElement;
class CXEKIDMap;
class CXEKPieceStyle;
class CXEKSection;

// A style and the page objects of one reference, by their IDs.
struct XEKReferenceObj {
    int32_t styleID = 0;
    std::vector<int> refIDList;
};

class CXEKReference final : public CXEKNode {
public:
    int GetTypeCode() const override { return 48; }
    ~CXEKReference() override { XEKDeleteOwnedList(referenceObj); }

    // True when some reference object names at least one page object.
    bool HasObjects() const;

    std::vector<XEKReferenceObj*>* referenceObj = nullptr;
};

struct XEKCombineLines {
    int32_t lineCount = 2;
};

struct XEKHorizontalInVertical {
    bool fitLine = false;
};

struct XEKAdvAttr {
    XEKAdvAttr() = default;
    ~XEKAdvAttr()
    {
        delete combineLines;
        delete horizontalInVertical;
    }
    XEKAdvAttr(const XEKAdvAttr&) = delete;
    XEKAdvAttr& operator=(const XEKAdvAttr&) = delete;

    int32_t wrapping = 1; // 0 around, 1 alone, 2 follow
    int32_t ascent = 1000;
    XEKCombineLines* combineLines = nullptr;
    XEKHorizontalInVertical* horizontalInVertical = nullptr;
};

class CXEKPiece final : public CXEKNode {
public:
    ~CXEKPiece() override;
    int GetTypeCode() const override { return 47; }
    // End hook: 1190 (logged with the name) when the piece names no block
    // and no page object; a CombineLines other than 2 or 3 lines is logged
    // with 1193 and dropped.
    int FinishLoad();

    CWideString* name = nullptr;
    int32_t type = 0;
    int32_t styleID = 0;
    bool visible = true;
    int32_t align = 0; // 0 left, 1 right, 2 center
    int32_t alternative = 0;
    CWideString* alternativeText = nullptr;
    XEKAdvAttr* advAttr = nullptr;
    CXEKReference* referenceObjList = nullptr;
    std::unique_ptr<std::vector<int>> referenceBlockList;
};

class CXEKMarkerElement;

// A layout mark between runs of story text: a space, a tab or a break.
class CXEKMarker final : public CXEKStoryObjectBase {
public:
    enum MarkerType { kSpace = 1, kTab, kNewLine, kNewParagraph, kNewPage };

    int GetKind() const override { return kXEKStoryMarker; }
    // At most one item: the spaces, a tab, a line break, a paragraph end or
    // a page break.
    void CollectItems(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                      XEKStoryPositions* positions) override;
    CXEKElement* GetElement() override;
    CXEKMarkerElement* EnsureElement();
    // End hook: 1 for an unknown kind; a value that does not fit its kind
    // is corrected and logged with 1192.
    int FinishLoad();

    int GetType() const { return type; }
    int GetValue() const { return value; }

    int32_t type = 0;
    int32_t value = 0;
};

// The companion of a marker: its edits and the attributes of its element.
class CXEKMarkerElement final : public CXEKElement {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKMarker;
    static constexpr int kBadType = EngineResult::Location(kFile, 1);
    static constexpr int kWriteType = EngineResult::Location(kFile, 2);
    static constexpr int kWriteValue = EngineResult::Location(kFile, 3);
    // A value its kind cannot have; the writer does not log it.
    static constexpr int kBadValue = 1192;

    using CXEKElement::CXEKElement;

    void SetType(int value);
    void SetValue(int value);
    // "Type" and "Value" of the "Marker" element the fragment writer has
    // opened: 5 without a writer, the location code for an unknown type,
    // 1192 for a value the type cannot have (a negative space or tab, a
    // break other than 0 or 1).
    int Save(CXMLWriter* writer);
    // A new marker in the context with the same type and value; null
    // without memory.
    CXEKMarker* Clone(CXEKDocContext* context) const;

private:
    CXEKMarker& Marker() const { return *static_cast<CXEKMarker*>(m_owner); }
};

// One ruby of a group: the guide text over its base, each as references.
class CXEKRubyPart final : public CXEKNode {
public:
    int GetTypeCode() const override { return 49; }
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&guideText, &base}); }

    CXEKReference guideText;
    CXEKReference base;
};

class CXEKRuby final : public CXEKNode {
public:
    ~CXEKRuby() override { XEKDeleteOwnedList(ruby); }
    int GetTypeCode() const override { return 47; }

    int32_t align = 0;    // 0 center, 1 left, 2 right, 3 distribute letter, 4 distribute space
    int32_t position = 0; // 0 before, 1 after
    std::vector<CXEKRubyPart*>* ruby = nullptr;
};

// The stretch of a paragraph that lies on one page. The page is never kept:
// whoever walks the story holds its pages through a page holder, so a page
// the cache drops leaves nothing pointing at it here.
class CXEKFragment final : public CXEKNode, public IXEKFragment {
public:
    ~CXEKFragment() override;
    int GetTypeCode() const override { return 46; }
    CXEKElement* GetElement() override;
    CXEKFragmentElement* EnsureElement();

    void* QueryInterface(int interfaceId) override;
    const wchar_t* GetName() const override;
    int32_t GetPageID() const override { return pageID; }
    int GetChildCount() const override { return items != nullptr ? static_cast<int>(items->size()) : 0; }
    CXEKNode* GetChild(int n) const override;

    // The children's collected counts added up.
    int32_t GetLength() const;
    // Every child's Collect, in order.
    void CollectChildren(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode);
    // The fragment's page through the holder; null without one.
    CXEKPage* GetPage(CXEKPageHolder* pages) const;
    // Ends the list with a line feed for the last child, unless the list
    // already ends with a page break or an image standing as a block.
    void AppendNewline(XEKHtmlItemList& list);
    // A copy for another context with copies of the children it knows; null
    // when nothing would be left or a copy fails.
    CXEKFragment* Clone(CXEKDocContext* context) const;
    // The page ID through the map.
    void RemapIDs(const CXEKIDMap& map);

    CWideString* name = nullptr;
    int32_t pageID = 0;
    // Pieces, markers and ruby groups, in document order.
    std::vector<CXEKNode*>* items = nullptr;
};

class CXEKStructItem final : public CXEKNode, public IXEKReflowParagraph {
public:
    static constexpr int kParagraphInterfaceId = 54;
    static constexpr int kMemberInterfaceId = 70;

    ~CXEKStructItem() override;
    int GetTypeCode() const override { return 50; }
    // End hook: the paragraph joins the paragraph list of its context's
    // structure document; a location code when the context has none.
    int FinishLoad();
    int RegisterParagraph() { return FinishLoad(); }
    // 0 and 54 the item, 70 its group-member face; null otherwise.
    void* QueryInterface(int interfaceId);
    bool IsParagraph() const { return true; }

    const wchar_t* GetName() const;
    int32_t GetStyleID() const { return styleID; }
    int GetFragmentCount() const { return fragment != nullptr ? static_cast<int>(fragment->size()) : 0; }
    // Null beyond the list.
    CXEKFragment* GetFragment(int n) const;

    void BuildItems(CXEKPageHolder* pages, int mode) override;
    XEKHtmlItemList* GetItems() override { return m_items; }
    int FreeItems() override;
    int32_t GetTotalLength() const override { return m_totalLength; }
    bool FirstFragmentOnPage(int32_t pageID) const override;
    bool HasFragmentOnPage(int32_t pageID) const override;
    bool OffsetAtPoint(int32_t pageID, double x, double y, double* distance, int32_t* offset) const override;
    bool PieceHitAt(int mode, int32_t pageID, int32_t character, const CDoubleVector& point,
                    int32_t* offset) override;
    bool OffsetOfPage(int32_t pageID, int32_t* offset) const override;
    int PointOfOffset(uint32_t offset, int32_t* pageID, CDoubleVector* point) const override;
    int PieceActionAt(CXEKPageHolder* pages, uint32_t offset, int32_t* pageID, int flag) override;
    bool EndsWithBreak() const override;
    CXEKNode* PieceAtOffset(uint32_t offset) const override;
    // The item lengths before item from, and up to item to, as begin and
    // end: 0, or 1 without items.
    int RangeOfItems(int32_t from, int32_t to, int32_t* begin, int32_t* end) const;

    CWideString* name = nullptr;
    int32_t styleID = 0;
    std::vector<CXEKFragment*>* fragment = nullptr;

private:
    // Calls visit(fragment, child, character start, character length) for
    // every child in order, over the items the child left in the list;
    // stops when visit answers true.
    template <class Visit>
    void WalkChildren(Visit visit) const;

    XEKHtmlItemList* m_items = nullptr;
    int32_t m_totalLength = 0;
    // The mode of the last build, which the children act in.
    int m_mode = 0;
};

// Every paragraph of the stories, depth first in document order.
void XEKCollectParagraphs(const std::vector<CXEKSection*>* story, std::vector<CXEKStructItem*>& out);

// A section or sub-section: paragraphs and sub-sections in document order.
class CXEKStructGroup final : public CXEKNode {
public:
    ~CXEKStructGroup() override;
    int GetTypeCode() const override { return 50; }

    CWideString name;
    int32_t type = 0;
    std::vector<CXEKNode*>* items = nullptr;
};

// A story: its sections in document order.
class CXEKSection final : public CXEKNode {
public:
    ~CXEKSection() override { XEKDeleteOwnedList(section); }
    int GetTypeCode() const override { return 51; }

    CWideString name;
    std::vector<CXEKStructGroup*>* section = nullptr;
};
