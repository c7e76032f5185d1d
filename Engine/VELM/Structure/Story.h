// The reflowable structure of a book as its story part gives it: stories of
// sections, sections of paragraphs and nested sub-sections, paragraphs of
// fragments that tie text to a page, and in each fragment the pieces that
// refer to the page content, the markers (spaces, tabs, breaks) and the ruby
// groups, in document order.
#pragma once

#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/Base/DoubleRect.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/IXEKFragment.h"
#include "Engine/VELM/Structure/IXEKReflowParagraph.h"
#include "Engine/VELM/Structure/IXEKStructItemEdit.h"
#include "Engine/VELM/Structure/StoryObject.h"
#include "Engine/VELM/Structure/FlowSectionEntry.h"

class CXEKHtmlItem;
class CXEKIDMap;
class CXEKPage;
class CXEKPageObject;
struct XEKCharMapEntry;
class CXEKPieceStyle;
class CXMLWriter;
class CXEKFragmentElement;
class CXEKSection;

// A style and the page objects of one reference, by their IDs.
struct XEKReferenceObj {
    int32_t styleID = 0;
    std::vector<int> refIDList;
};

// One entry as callers read and give it: ids is a new[] array owned by the
// record (FreeEntry releases what GetEntry made).
struct XEKReferenceEntry {
    int32_t styleId = 0;
    int32_t* ids = nullptr;
    int32_t count = 0;
};

// Where a reference finds the page objects it names: the page's lookup by ID.
class IXEKObjectLocator {
public:
    // The object with the ID, or null.
    virtual CXEKPageObject* FindObject(int32_t id) = 0;

protected:
    ~IXEKObjectLocator() = default;
};

class CXEKReferenceElement;

class CXEKReference final : public CXEKNode {
public:
    static constexpr int kInterfaceId = 62;
    static constexpr int kEditInterfaceId = 140;

    CXEKReference() = default;
    // A copy of source's entries in no context; an entry that cannot be
    // copied is left out (Clone reports that case).
    explicit CXEKReference(const CXEKReference* source);
    int GetTypeCode() const override { return 48; }
    ~CXEKReference() override { XEKDeleteOwnedList(referenceObj); }
    CXEKElement* GetElement() override;
    CXEKReferenceElement* EnsureElement();
    // 0 and 62 the reference, 140 the companion; others null.
    void* QueryInterface(int interfaceId);

    // True when some reference object names at least one page object.
    bool HasObjects() const;

    int GetEntryCount() const { return referenceObj != nullptr ? static_cast<int>(referenceObj->size()) : 0; }
    // 5 for an index out of range or no record, 8 without memory.
    int GetEntry(int index, XEKReferenceEntry* out) const;
    static int FreeEntry(XEKReferenceEntry* entry);
    bool ReferencesId(int32_t id) const;
    // The objects the entries name that the locator finds, in entry and ID
    // order, each with its entry's style (the context's style of styleID,
    // else defaultStyle), and the union of their boundaries (all 0 when
    // none is found).
    void CollectObjects(IXEKObjectLocator* locator, CXEKPieceStyle* defaultStyle,
                        std::vector<CXEKPageObject*>& objects, std::vector<CXEKPieceStyle*>& styles,
                        CDoubleRect& box) const;
    // Style and object IDs renumbered through the map of a copy.
    void RemapIds(const CXEKIDMap& map);
    // A copy for the context; null without memory.
    CXEKReference* Clone(CXEKDocContext* context) const;

    std::vector<XEKReferenceObj*>* referenceObj = nullptr;
};

// The companion of a reference: its edits and its ReferenceObj elements.
class CXEKReferenceElement final : public CXEKElement {
public:
    static const int kWriteEmpty;
    static const int kWriteEntry;
    static const int kWriteStyle;
    static const int kWriteIds;

    using CXEKElement::CXEKElement;

    // 140 the companion, 62 the reference; others as the reference's.
    void* QueryInterface(int interfaceId);
    // 5 for a record without IDs, 8 without memory; an index past the end
    // appends.
    int InsertEntry(int index, const XEKReferenceEntry* entry);
    int AppendEntry(const XEKReferenceEntry* entry);
    int RemoveEntry(int index);
    void Clear();
    // 5 for an index out of range or two equal indexes.
    int SwapEntries(int first, int second);
    // One "ReferenceObj" element per entry into the element the caller has
    // open: 5 without a writer; kWriteEmpty (nothing written) without
    // entries; a location code when the writer fails.
    int Write(CXMLWriter* writer);

private:
    CXEKReference& Reference() const { return *static_cast<CXEKReference*>(m_owner); }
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

// The advanced attributes as callers read and give them.
struct XEKPieceAdvAttr {
    int32_t wrapping = 1;
    int32_t ascent = 1000;
    uint8_t hasLineCount = 0;
    int32_t lineCount = 2;
    uint8_t hasFitLine = 0;
    uint8_t fitLine = 0;
};

class CXEKPieceElement;

class CXEKPiece final : public CXEKNode {
public:
    static constexpr int kItemInterfaceId = 42;
    static constexpr int kInterfaceId = 57;
    static constexpr int kEditInterfaceId = 135;

    ~CXEKPiece() override;
    int GetTypeCode() const override { return 47; }
    CXEKElement* GetElement() override;
    CXEKPieceElement* EnsureElement();
    // 0, 42 and 57 the piece, 135 the companion; others null.
    void* QueryInterface(int interfaceId);
    // End hook: 1190 (logged with the name) when the piece names no block
    // and no page object; a CombineLines other than 2 or 3 lines is logged
    // with 1193 and dropped.
    int FinishLoad();

    int GetItemKind() const { return 0; }
    // Null when absent or empty.
    const wchar_t* GetName() const;
    int32_t GetType() const { return type; }
    int32_t GetStyleID() const { return styleID; }
    bool IsVisible() const { return visible; }
    int32_t GetAlign() const { return align; }
    int32_t GetAlternative() const { return alternative; }
    const wchar_t* GetAlternativeText() const;
    int32_t GetWrapping() const { return advAttr != nullptr ? advAttr->wrapping : 1; }
    int32_t GetAscent() const { return advAttr != nullptr ? advAttr->ascent : 1000; }
    // 1 (nothing written) without AdvAttr or record.
    int GetAdvAttr(XEKPieceAdvAttr* out) const;
    int GetBlockIDCount() const;
    // 0 past the end.
    int32_t GetBlockID(int index) const;
    CXEKReference* GetReference() const { return referenceObjList; }
    // 1 when the reference names the object, else whether the block list
    // holds the block.
    bool FindBlock(int32_t blockId, int32_t objectId) const;

    // The reflow items of the content on the fragment's page (pageID),
    // appended to out with the piece's kind, wrapping, ascent and alignment;
    // nothing for a hidden or empty piece or without a page. load first
    // loads the page's content, and the builder joins lines by it; positions
    // (or null) gets the character map. Collect also keeps the count.
    void GatherReflowItems(std::vector<CXEKHtmlItem*>& out, int32_t pageID, CXEKPage* page, int load,
                           std::vector<XEKCharMapEntry>* positions);
    int Collect(std::vector<CXEKHtmlItem*>& out, int32_t pageID, CXEKPage* page, int load,
                std::vector<XEKCharMapEntry>* positions);
    // What the blocks of the list (IDs from 1) give a reflow, each with the
    // style, and the union of their boxes (all 0 when none has one).
    void CollectBlockItems(CXEKPage* page, CXEKPieceStyle* style, std::vector<CXEKNode*>& items,
                           std::vector<CXEKPieceStyle*>& styles, CDoubleRect& box) const;

    // A copy for the target context, built from the piece of the source
    // companion; null when any part cannot be copied.
    static CXEKPiece* Clone(const CXEKPieceElement* source, CXEKDocContext* context);
    // Style, alternative and block IDs renumbered through the map of a copy,
    // and the reference's IDs with them.
    void RemapReferences(const CXEKIDMap& map);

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

    // Items the last Collect added, and the box of the last block gathering.
    int32_t itemCount = 0;
    CDoubleRect box;
};

// The companion of a piece: its setters and its Piece element.
class CXEKPieceElement final : public CXEKElement, public IXEKStoryItemWriter {
public:
    static const int kWriteName;
    static const int kWriteType;
    static const int kWriteStyle;
    static const int kWriteVisible;
    static const int kWriteAlign;
    static const int kWriteAlternative;
    static const int kWriteAlternativeText;
    static const int kWriteAdvAttr;
    static const int kWriteReferences;
    static const int kWriteBlocks;
    static const int kNoContent;

    using CXEKElement::CXEKElement;

    // 135 the companion, 57 the piece; others as the piece's.
    void* QueryInterface(int interfaceId);
    // A null or empty text clears the value. Setters report 8 without memory.
    int SetName(const wchar_t* value);
    void SetType(int32_t value);
    void SetStyleID(int32_t value);
    void ClearStyleID() { SetStyleID(0); }
    void SetVisible(bool value);
    void SetAlign(int32_t value);
    int SetAlternativeText(const wchar_t* value);
    int SetWrapping(int32_t value);
    int SetAscent(int32_t value);
    int SetAdvAttr(const XEKPieceAdvAttr* value);
    // 5 for no IDs; the reference goes.
    int SetBlockIDs(const int32_t* ids, int count);
    void ClearBlockIDs();
    // The reference, made when absent (the block IDs go); null without
    // memory.
    CXEKReference* GetReference();
    void RemoveReference();
    int AppendId(int32_t id);
    // The attributes and children of the Piece element the fragment writer
    // has opened, for the format version: 5 without a writer; kNoContent
    // when the piece names nothing to write; a location code when the writer
    // fails.
    int Write(CXMLWriter* writer, int32_t flag, int32_t version) override;

    CXEKPiece& Piece() const { return *static_cast<CXEKPiece*>(m_owner); }

private:
    XEKAdvAttr* EnsureAdvAttr();
    // Sets one of the piece's optional texts, made when missing: 0 or 8.
    int SetText(CWideString*& text, const wchar_t* value);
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
    CXEKRubyPart() = default;
    // Copies of both references of source, in no context; Copied tells
    // whether every entry made it.
    explicit CXEKRubyPart(const CXEKRubyPart& source);
    CXEKRubyPart& operator=(const CXEKRubyPart&) = delete;
    int GetTypeCode() const override { return 49; }
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&guideText, &base}); }
    bool Copied(const CXEKRubyPart& source) const;

    CXEKReference guideText;
    CXEKReference base;
};

// What a ruby group shows the reading kit.
class IXEKRuby {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKRuby() = default;
    virtual int GetAlign() const = 0;
    virtual int GetPosition() const = 0;
    virtual int GetEntryCount() const = 0;
    // The references of entry index: 5 when the index is not below the
    // count.
    virtual int GetEntry(int index, CXEKReference** guideText, CXEKReference** base) const = 0;
};

class CXEKRubyElement;

// Base text on a fixed page paired with its ruby text, both page objects
// named by ID; it reflows as one ruby item per entry.
class CXEKRuby final : public CXEKStoryObjectBase, public IXEKRuby {
public:
    static constexpr int kStoryObjectInterfaceId = 42;
    static constexpr int kInterfaceId = 67;
    static constexpr int kEditInterfaceId = 145;

    ~CXEKRuby() override { XEKDeleteOwnedList(ruby); }
    int GetKind() const override { return kXEKStoryRuby; }
    CXEKElement* GetElement() override;
    CXEKRubyElement* EnsureElement();
    // 0 and 42 the group, 67 its IXEKRuby, 145 the companion's editing
    // face (made on demand); others null.
    void* QueryInterface(int interfaceId) override;

    // Whether the base or guide text of an entry names the ID.
    bool ContainsId(int32_t id) const;
    // One ruby item per entry whose base text is on the page, appended to
    // out; join loads the page's content first and reads lines as they sit
    // on the page; map (or null) gets a record per character.
    void AppendItems(XEKHtmlItemList& out, int32_t pageID, CXEKPage* page, int join, XEKCharMap* map);
    void CollectItems(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                      XEKStoryPositions* positions) override;
    CDoubleRect GetBox() const override { return box; }

    int GetAlign() const override { return align; }
    int GetPosition() const override { return position; }
    int GetEntryCount() const override { return ruby != nullptr ? static_cast<int>(ruby->size()) : 0; }
    int GetEntry(int index, CXEKReference** guideText, CXEKReference** base) const override;
    int GetStoryKind() const { return kXEKStoryRuby; }

    // The IDs of every entry's base, then guide text, through the map of a
    // copy.
    void RemapReferences(const CXEKIDMap& map);
    // A copy for the target context; null when memory runs out.
    static CXEKRuby* Clone(const CXEKRuby* source, CXEKDocContext* context);

    CDoubleRect box;
    int32_t align = 0;    // 0 center, 1 left, 2 right, 3 distribute letter, 4 distribute space
    int32_t position = 0; // 0 before, 1 after
    std::vector<CXEKRubyPart*>* ruby = nullptr;
};

// The editing face of a ruby group's companion.
class IXEKRubyEditor {
public:
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKRubyEditor() = default;
    virtual void SetAlign(int32_t value) = 0;
    virtual void SetPosition(int32_t value) = 0;
    virtual int AddEntry(int index, CXEKReference** guideText, CXEKReference** base) = 0;
    virtual int AppendEntry(CXEKReference** guideText, CXEKReference** base) = 0;
    virtual int MoveEntry(int from, int to) = 0;
    virtual int RemoveEntry(int index) = 0;
};

// The companion of a ruby group: its edits and the content of the
// RubyGroup element the fragment writer opens.
class CXEKRubyElement final : public CXEKElement, public IXEKRubyEditor, public IXEKStoryItemWriter {
public:
    static constexpr int kFile = EngineResult::LocationFile::kXEKStoryPiece;
    static constexpr int kBadVersion = EngineResult::Location(kFile, 101);
    static constexpr int kNoEntries = EngineResult::Location(kFile, 102);
    static constexpr int kWriteAlign = EngineResult::Location(kFile, 103);
    static constexpr int kWritePosition = EngineResult::Location(kFile, 104);
    static constexpr int kWriteRuby = EngineResult::Location(kFile, 105);
    static constexpr int kWriteGuideText = EngineResult::Location(kFile, 106);
    static constexpr int kWriteGuideTextContent = EngineResult::Location(kFile, 107);
    static constexpr int kWriteBase = EngineResult::Location(kFile, 108);
    static constexpr int kWriteBaseContent = EngineResult::Location(kFile, 109);

    using CXEKElement::CXEKElement;

    // 145 the editing face, 67 the group's IXEKRuby; others null.
    void* QueryInterface(int interfaceId) override;
    void SetAlign(int32_t value) override;
    void SetPosition(int32_t value) override;
    // A new entry before index, at the end when index is not below the
    // count: 0, or 8 without memory.
    int AddEntry(int index, CXEKReference** guideText, CXEKReference** base) override;
    int AppendEntry(CXEKReference** guideText, CXEKReference** base) override;
    // 1 without entries, 5 for an index not below the count or two equal
    // ones.
    int MoveEntry(int from, int to) override;
    // 5 when index is not below the count.
    int RemoveEntry(int index) override;
    // Align, Position and one Ruby element per entry: 5 without a writer;
    // location codes for a version before 1.2, a group without entries and
    // writer failures; 8 for a reference without a companion.
    int WriteXML(CXMLWriter* writer, int32_t profile, int32_t version);
    int Write(CXMLWriter* writer, int32_t profile, int32_t version) override { return WriteXML(writer, profile, version); }

private:
    CXEKRuby& Ruby() const { return *static_cast<CXEKRuby*>(m_owner); }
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

    // The items the children (pieces among them) left in the paragraph's
    // list, added up.
    int32_t GetLength() const;
    // Every child's Collect, in order; itemChars (or null) gets, for every
    // item appended, the page characters its elements show.
    void CollectChildren(XEKHtmlItemList& list, CXEKPage* page, CXEKPageHolder* pages, int mode,
                         std::vector<XEKCharMap>* itemChars = nullptr);
    // The fragment's page through the holder; null without one.
    CXEKPage* GetPage(CXEKPageHolder* pages) const;
    // Ends the list with a line feed for the last child, unless the list
    // already ends with a page break or an image standing as a block.
    void AppendNewline(XEKHtmlItemList& list);
    // A copy for another context with copies of the children it knows; null
    // when nothing would be left or a copy fails.
    CXEKFragment* Clone(CXEKDocContext* context) const;
    // The page ID and the pieces' IDs through the map.
    void RemapIDs(const CXEKIDMap& map);

    CWideString* name = nullptr;
    int32_t pageID = 0;
    // Pieces, markers and ruby groups, in document order.
    std::vector<CXEKNode*>* items = nullptr;
};

class CXEKStructItemElement;

// The page and the page character one element of a paragraph shows
// (object 0 for none).
struct XEKElementSource {
    int32_t pageID = 0;
    XEKCharMapEntry at;
};

class CXEKStructItem final : public CXEKNode, public IXEKReflowParagraph {
public:
    static constexpr int kParagraphInterfaceId = 54;
    static constexpr int kMemberInterfaceId = 70;

    ~CXEKStructItem() override;
    int GetTypeCode() const override { return 50; }
    CXEKElement* GetElement() override;
    CXEKStructItemElement* EnsureElement();
    // End hook: the paragraph joins the paragraph list of its context's
    // structure document; a location code when the context has none.
    int FinishLoad();
    int RegisterParagraph() { return FinishLoad(); }
    // 0 and 54 the item, 70 its group-member face, 132 its companion's
    // editing interface (made on the first request); null otherwise.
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
    bool GetElementOfObject(CXEKPageHolder* pages, int32_t pageID, const __EK_GREFELEMPOS& reference,
                            int32_t* element) override;
    int GetElementPoint(CXEKPageHolder* pages, uint32_t offset, int32_t* pageID,
                        __EK_GREFELEMPOS* reference) override;
    // Whether a piece of the paragraph on the page names the object, or a
    // block that holds it (nested blocks included).
    bool ContainsPiece(int32_t pageID, const CXEKPageObject* object) const;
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
    // The paragraph's items as BuildItems keeps them (the children's counts
    // set to match), with sources (or null) getting one record per element.
    void Gather(CXEKPageHolder* pages, int mode, XEKHtmlItemList& list, std::vector<XEKElementSource>* sources);
    // The records of the items as they are now, collected again for the
    // query: empty without items.
    std::vector<XEKElementSource> ElementSources(CXEKPageHolder* pages);

    XEKHtmlItemList* m_items = nullptr;
    int32_t m_totalLength = 0;
    // The mode of the last build, which the children act in.
    int m_mode = 0;
};

// Every paragraph of the stories, depth first in document order.
void XEKCollectParagraphs(const std::vector<CXEKSection*>* story, std::vector<CXEKStructItem*>& out);
class CXEKStructGroupElement;

// The companion of a paragraph item: its edits, the content of its
// Paragraph element, and its fragments pruned, copied and renumbered by
// page.
class CXEKStructItemElement final : public CXEKElement, public IXEKStructItemEdit {
public:
    static const int kWriteName;
    static const int kWriteStyle;
    static const int kWriteFragment;
    static const int kWriteFragmentContent;
    static const int kFragmentInsertFailed;
    static const int kNoFragments;

    using CXEKElement::CXEKElement;

    void* QueryInterface(int interfaceId) override;
    int SetName(const wchar_t* value) override;
    int SetStyleID(int32_t id) override;
    int ClearStyleID() override { return SetStyleID(0); }
    int NewFragment(int index, IXEKFragment** out) override;
    int MoveFragment(int from, int to) override;
    int TakeFragment(int index, CXEKStructItem* source, int sourceIndex) override;
    int RemoveFragment(int index) override { return RemoveFragmentEx(index, true); }
    // Takes the fragment out of the list: kNoFragments without fragments,
    // 5 out of range. With release, the story links of the fragment's page
    // (when the page is loaded) are marked stale and the fragment is
    // destroyed; without, the caller owns it.
    int RemoveFragmentEx(int index, bool release);

    // The Name and StyleID attributes, then a Fragment element per
    // fragment, into the Paragraph element the caller has open: 5 without a
    // writer, 8 without memory, a location code when a step fails.
    int Write(CXMLWriter* writer, int32_t format, int32_t version);
    // Removes the fragments on the pages with index in [from, to) of the
    // item's book; true when the item is left without fragments. An item
    // whose book cannot be found keeps everything and answers false.
    bool PruneRange(int32_t from, int32_t to);
    // A copy for the context holding copies of the fragments on pages
    // [from, to); null when none lies there, the book cannot be found or
    // memory runs out.
    CXEKStructItem* Clone(CXEKDocContext* context, int32_t from, int32_t to) const;
    // Every fragment's IDs through the map of a copy.
    void RemapIds(const CXEKIDMap& map);

private:
    CXEKStructItem& Item() const { return *static_cast<CXEKStructItem*>(m_owner); }
};

// What the story tree asks of its paragraph items: their element's content,
// pruning and copying by page range, renumbering after a copy. The defaults
// are the item companion's; tests put doubles in their place
// (XEKSetStructItemOps).
struct XEKStructItemOps {
    int (*write)(CXEKStructItem* item, CXMLWriter* writer, int32_t format, int32_t version) = nullptr;
    // True when no fragment is left.
    bool (*prune)(CXEKStructItem* item, int32_t from, int32_t to) = nullptr;
    CXEKStructItem* (*clone)(CXEKStructItem* item, CXEKDocContext* context, int32_t from, int32_t to) = nullptr;
    void (*remap)(CXEKStructItem* item, const CXEKIDMap& map) = nullptr;
};
// Null restores the defaults; the table is copied. Setting and reading are
// locked, so a change never meets a story being written half way through a
// copy.
void XEKSetStructItemOps(const XEKStructItemOps* ops);
XEKStructItemOps XEKGetStructItemOps();

// Puts the item at the index of an owned list, made when missing; an index
// outside the list appends. 0, or 8 without memory (the list unchanged).
template <class T>
int XEKInsertIntoList(std::vector<T*>*& list, int index, T* item)
{
    if (list == nullptr) {
        list = new (std::nothrow) std::vector<T*>;
        if (list == nullptr)
            return EngineResult::kOutOfMemory;
    }
    const size_t at = index < 0 || static_cast<size_t>(index) >= list->size() ? list->size() : static_cast<size_t>(index);
    try {
        list->insert(list->begin() + static_cast<std::ptrdiff_t>(at), item);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// A section or sub-section: paragraphs and sub-sections in document order.
class CXEKStructGroup final : public CXEKNode {
public:
    static constexpr int kGroupInterfaceId = 69;
    static constexpr int kNodeInterfaceId = 70;
    static constexpr int kEditInterfaceId = 147;

    ~CXEKStructGroup() override;
    int GetTypeCode() const override { return 50; }
    CXEKElement* GetElement() override;
    CXEKStructGroupElement* EnsureElement();
    // 0, 69 and 70 the group, 147 the companion; others null.
    void* QueryInterface(int interfaceId);

    // The nesting of groups a story part can hold and still be read back:
    // the binding's element depth less the levels around and below groups.
    static int MaxDepth();
    // The group, when the node is one; null for items and other nodes.
    static CXEKStructGroup* AsGroup(CXEKNode* node);

    int IsItem() const { return 0; }
    int GetNodeKind() const { return 0; }
    // Null when empty.
    const wchar_t* GetName() const { return name.GetStringOrNull(); }
    int32_t GetType() const { return type; }
    int GetChildCount() const { return items != nullptr ? static_cast<int>(items->size()) : 0; }
    // Null past the end.
    CXEKNode* GetChild(int index) const;

    // 1 for a group held by a section (or by nothing), one more per group
    // above it.
    int GetDepth() const;
    // Levels of groups in the subtree, this group's included.
    int GetHeight() const;
    // True when the group is ancestor or lies below it.
    bool IsWithin(const CXEKStructGroup* ancestor) const;

    // One entry for this group and each group below it, depth first; the
    // entry's index is its place in entries.
    void CollectOutline(int depth, std::vector<__EK_FLOWSECTIONENTRY>& entries) const;
    void CollectItems(std::vector<CXEKStructItem*>& out) const;
    int CountItems() const;
    // The n-th group of the subtree depth first (this group is 0): its
    // items' range [before, end) and true; false, with n and before moved
    // past the subtree, when the subtree has fewer groups.
    bool FindGroupItemRange(int& n, int& before, int& end) const;

    CWideString name;
    int32_t type = 0;
    std::vector<CXEKNode*>* items = nullptr;
};

// The companion of a group: edits of its children, pruning, copying and the
// content of its Section or SubSection element.
class CXEKStructGroupElement final : public CXEKElement {
public:
    static const int kInsertFailed;
    static const int kWriteName;
    static const int kWriteType;
    static const int kWriteChild;
    static const int kWriteChildContent;
    static const int kNoChildren;

    using CXEKElement::CXEKElement;

    // 147 the companion, 69 the group; others as the group's.
    void* QueryInterface(int interfaceId);
    int SetName(const wchar_t* value);
    void SetType(int32_t value);
    // A new child at index (appended past the end): 8 without memory, 5
    // when a new group would nest deeper than MaxDepth.
    int NewGroup(int index, CXEKStructGroup** out);
    int NewItem(int index, CXEKStructItem** out);
    // kNoChildren without children, 5 for indexes out of range or equal.
    int MoveChild(int from, int to);
    // Moves source's child at sourceIndex to index here: 5 for a null
    // source, a missing child, this group as source, a group taken into
    // itself or below itself, or a tree deeper than MaxDepth; 8 without
    // memory.
    int TakeGroupChild(int index, CXEKStructGroup* source, int sourceIndex);
    int TakeSectionChild(int index, CXEKSection* source, int sourceIndex);
    // kNoChildren without children, 5 out of range.
    int RemoveChild(int index);
    // Inserts without checks (an index past the end appends): 8 without
    // memory. The child takes the group as its parent.
    int InsertChild(int index, CXEKNode* child);
    // The child leaves the list, unreleased; null out of range.
    CXEKNode* DetachChild(int index);
    // The Name and Type attributes, then a SubSection or Paragraph element
    // per child, into the element the caller has open: 5 without a writer,
    // a location code when the writer fails.
    int Write(CXMLWriter* writer, int32_t format, int32_t version);

    // Removes the content on pages [from, to); true when the group is left
    // empty.
    bool PruneRange(int32_t from, int32_t to);
    void RemapIds(const CXEKIDMap& map);
    // A copy for the context of what lies on pages [from, to); null when
    // nothing does or memory runs out.
    CXEKStructGroup* Clone(CXEKDocContext* context, int32_t from, int32_t to) const;

private:
    CXEKStructGroup& Group() const { return *static_cast<CXEKStructGroup*>(m_owner); }
    // 5 when child (a group) cannot be placed here: this group itself, one
    // of its ancestors, or a subtree too deep.
    int CheckPlacement(const CXEKNode* child) const;
    void ChangedStructure();
};

class CXEKSectionElement;

// A story: its sections in document order.
class CXEKSection final : public CXEKNode {
public:
    static constexpr int kInterfaceId = 72;
    static constexpr int kEditInterfaceId = 149;

    ~CXEKSection() override { XEKDeleteOwnedList(section); }
    int GetTypeCode() const override { return 51; }
    CXEKElement* GetElement() override;
    CXEKSectionElement* EnsureElement();
    // 0 and 72 the section, 149 the companion; others null.
    void* QueryInterface(int interfaceId);

    const wchar_t* GetName() const { return name.GetStringOrNull(); }
    int GetGroupCount() const { return section != nullptr ? static_cast<int>(section->size()) : 0; }
    CXEKStructGroup* GetGroup(int index) const;

    // number 0 is this section, then its groups depth first: 1 with the
    // items' range [counter, end); 0 with counter moved past the section's
    // items and number past its groups.
    int FindRange(int& number, int& counter, int& end) const;
    void CollectItems(std::vector<CXEKStructItem*>& out) const;
    // The section's entry (depth 0), then its groups' from depth 1: 0.
    int AddTreeEntries(std::vector<__EK_FLOWSECTIONENTRY>& entries) const;

    CWideString name;
    std::vector<CXEKStructGroup*>* section = nullptr;
};

// The companion of a section: edits of its groups and its Story element.
class CXEKSectionElement final : public CXEKElement {
public:
    static const int kNoGroups;
    static const int kInsertFailed;
    static const int kWriteName;
    static const int kWriteGroup;
    static const int kWriteGroupContent;

    using CXEKElement::CXEKElement;

    // 149 the companion, 72 the section; others as the section's.
    void* QueryInterface(int interfaceId);
    int SetName(const wchar_t* value);
    // 8 without memory; an index past the end appends.
    int InsertNewGroup(int index, CXEKStructGroup** out);
    // kNoGroups without groups, 5 for indexes out of range or equal.
    int MoveGroup(int from, int to);
    // 5 for a null source, a missing group, this section as source or a
    // tree deeper than MaxDepth; 8 without memory.
    int TakeGroupFromSection(int index, CXEKSection* source, int sourceIndex);
    // As above; a paragraph item at sourceIndex is refused with 5.
    int TakeGroupFromGroup(int index, CXEKStructGroup* source, int sourceIndex);
    // kNoGroups without groups, 5 out of range.
    int RemoveGroup(int index);
    // 8 without memory; the group takes the section as its parent.
    int InsertGroup(int index, CXEKStructGroup* group);
    // The group leaves the list, unreleased; null out of range.
    CXEKStructGroup* DetachGroup(int index);
    // The Name attribute and a Section element per group, into the Story
    // element the caller has open.
    int Write(CXMLWriter* writer, int32_t profile, int32_t version);

    // Removes the content on pages [first, end); 1 when no group is left.
    int PruneGroups(int32_t first, int32_t end);
    // Renumbers the groups' IDs through the map of a copy.
    void UpdateGroups(const CXEKIDMap& map);
    // A copy for the context of what lies on pages [first, end); null when
    // nothing does or memory runs out.
    CXEKSection* CopyForRange(CXEKDocContext* context, int32_t first, int32_t end) const;

private:
    CXEKSection& Section() const { return *static_cast<CXEKSection*>(m_owner); }
    void ChangedStructure();
};
