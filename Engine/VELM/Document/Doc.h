// A document as its Document part describes it: common data, page tree,
// outline, document actions, the names of its forms, structure and custom
// tag parts, and its extensions.
#pragma once

#include <cstdint>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Document/PageArea.h"
#include "Engine/VELM/Document/PartRef.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKActions;
class CXEKOutline;
struct XEKPageMap;

// A template page of the document.
class CXEKPageItem final : public CXEKNode {
public:
    int GetTypeCode() const override { return 6; }
    int32_t id = 0;
    CWideString baseLoc;
    CWideString name;
    int32_t zOrderType = 0;
};

struct XEKReadingMode {
    int32_t screenSize = 2;
    int32_t type = 0;
};

struct XEKPreferredReadingMode {
    XEKPreferredReadingMode() = default;
    ~XEKPreferredReadingMode() { delete readingMode; }
    XEKPreferredReadingMode(const XEKPreferredReadingMode&) = delete;
    XEKPreferredReadingMode& operator=(const XEKPreferredReadingMode&) = delete;

    int32_t defaultType = 0;
    std::vector<XEKReadingMode>* readingMode = nullptr;
};

struct XEKCommonData {
    XEKCommonData() = default;
    ~XEKCommonData();
    XEKCommonData(const XEKCommonData&) = delete;
    XEKCommonData& operator=(const XEKCommonData&) = delete;

    double defaultUnit = 0.1;
    int32_t maxUnitID = 0;
    XEKPageArea pageArea;
    std::vector<CWideString>* publicRes = nullptr;
    std::vector<CXEKPageItem*>* templatePage = nullptr;
    int32_t defaultCS = 0;
    XEKPreferredReadingMode* preferredReadingMode = nullptr;
};

class CXEKExtension final : public CXEKNode {
public:
    int GetTypeCode() const override { return 14; }
    // The embedded data part joins the extension's tree and context.
    int SetParent(CXEKNode* parent) override { return XEKSetParentEmbedding(this, parent, {&data}); }
    CWideString partID;
    CWideString name;
    CWideString version;
    CWideString author;
    CWideString company;
    CXEKPartRef data;
};

class CXEKExtensionList final : public CXEKNode {
public:
    int GetTypeCode() const override { return 15; }
    ~CXEKExtensionList() override;

    std::vector<CXEKExtension*>* extPart = nullptr;
};

class CXEKDoc final : public CXEKNode {
public:
    ~CXEKDoc() override;
    int GetTypeCode() const override { return 16; }
    // End hook of the Document root. What the document completes once its
    // part is bound belongs to the document model; nothing is checked here.
    int FinishLoad() { return 0; }
    // Reads Document.xml with its page map, outline and actions into the
    // document: not built yet, so 3 and the document stays empty.
    int Load() { return 3; }

    XEKCommonData* commonData = nullptr;
    XEKPageMap* pages = nullptr;
    CXEKOutline* outlines = nullptr;
    CWideString forms;
    CXEKActions* actions = nullptr;
    CWideString structureRoot;
    CWideString customTags;
    CXEKExtensionList* extension = nullptr;
};
