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

class CXMLWriter;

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
class CXEKMarker final : public CXEKNode {
public:
    enum MarkerType { kSpace = 1, kTab, kNewLine, kNewParagraph, kNewPage };

    int GetTypeCode() const override { return 47; }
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

class CXEKFragment final : public CXEKNode {
public:
    ~CXEKFragment() override;
    int GetTypeCode() const override { return 46; }

    CWideString* name = nullptr;
    int32_t pageID = 0;
    // Pieces, markers and ruby groups, in document order.
    std::vector<CXEKNode*>* items = nullptr;
};

class CXEKStructItem final : public CXEKNode {
public:
    ~CXEKStructItem() override;
    int GetTypeCode() const override { return 50; }
    // End hook: the paragraph belongs to the structure document of its
    // context; a location code when the context has none.
    int FinishLoad();

    CWideString* name = nullptr;
    int32_t styleID = 0;
    std::vector<CXEKFragment*>* fragment = nullptr;
};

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
