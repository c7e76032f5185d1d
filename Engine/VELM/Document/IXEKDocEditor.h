// The public side of a document's structural edits: saving, passwords,
// segments and signatures, outline and actions, page area, pages, template
// pages, reading modes, page sections and extensions. The document's
// companion implements it; the document hands it out for its id.
#pragma once

#include <cstdint>

#include "Engine/VELM/Security/SecuritySegment.h"

class CXEKActions;
class CXEKForms;
class CXEKOutline;
class CXEKPage;
class CXEKPageObject;
class CXEKTemplatePage;
class IXEKAnnot;
class IXEKSaveProgress;
class IXEKStream;
class IXEKStructureDoc;
struct XEKSignParams;
struct __EK_BOX;
struct __EK_EXTENSIONDATA;
struct __EK_PAGESECTION;
struct __EK_READINGMODE;

// How a page is placed on another: fit 0 none, 1 stretched to the target's
// box, 2 inside it keeping proportions; alignments 0 left/top, 1 centre,
// 2 right/bottom.
struct XEKPlacement {
    int32_t fit = 0;
    int32_t horizontal = 0;
    int32_t vertical = 0;
};

// Where inserted pages come from: the package at path, or else the
// caller's stream, opened with openMode as its section count; its
// document docIndex from page firstPage (0 is taken as 1).
struct XEKPageSource {
    IXEKStream* stream = nullptr;
    const wchar_t* path = nullptr;
    int32_t openMode = 0;
    int32_t docIndex = 0;
    int32_t firstPage = 0;
};

// Pages to insert: count pages of the source (0: up to its last page), or
// blank pages without a source. Size mode 0 copies the source page's area,
// 1 gives none, 2 copies the neighbouring page's.
struct XEKInsertPagesSpec {
    const XEKPageSource* source = nullptr;
    int32_t count = 0;
    int32_t sizeMode = 0;
    XEKPlacement placement;
};

// A page of another package merged onto pages of this document.
struct XEKMergePageSpec {
    IXEKStream* stream = nullptr;
    const wchar_t* path = nullptr;
    int32_t openMode = 0;
    int32_t docIndex = 0;
    int32_t sourcePage = 0;
    int32_t where = 0;
    XEKPlacement placement;
};

class IXEKDocEditor {
public:
    static constexpr int kInterfaceID = 112;

    // 112 this interface, 32 the document's IXEKDoc; others as the document
    // answers them.
    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKDocEditor() = default;

    // A save in place with the package's own version and profile; flags 0
    // and no progress where they are not given.
    virtual int SaveDocument(int mode) = 0;
    virtual int SaveDocument(int mode, IXEKSaveProgress* progress) = 0;
    virtual int SaveDocument(int mode, int flags, IXEKSaveProgress* progress) = 0;

    virtual int RemoveSecurity() = 0;
    virtual int SetUserPassword(const wchar_t* password) = 0;
    virtual int SetOwnerPassword(const wchar_t* password) = 0;
    virtual int RemoveSegment(int32_t segID) = 0;
    virtual int RemoveAllSegments() = 0;
    virtual int AddSegment(int32_t firstPage, int32_t lastPage, int32_t* segID) = 0;
    virtual int SetSegmentPageRanges(int32_t segID, const XEKPageRange* ranges, int count) = 0;
    virtual int AddSegmentComponent(int32_t segID, const wchar_t* name) = 0;
    virtual int Sign(int type, const XEKSignParams* signer, int* saved, IXEKAnnot* annotation) = 0;

    virtual CXEKOutline* GetOrCreateOutline() = 0;
    virtual void RemoveOutline() = 0;
    virtual CXEKActions* GetOrCreateActions() = 0;
    virtual void RemoveActions() = 0;
    // The document's Forms part, made (with its part name) when it has
    // none; null out of memory.
    virtual CXEKForms* GetOrCreateForms() = 0;
    virtual void RemoveForms() = 0;
    // The structure document of the document's StructureRoot part; a
    // document without one gets a new, empty one with a part of its own,
    // written at the next save. Null without a part namer or memory.
    virtual IXEKStructureDoc* GetOrCreateStructureDoc() = 0;
    // The structure document leaves the document; its parts leave the
    // package at the next save in place.
    virtual void RemoveStructureDoc() = 0;

    // Type 0-3: the physical, application, content or bleed box.
    virtual int SetPageArea(int type, const __EK_BOX* box) = 0;
    virtual void SetEditOptions(uint8_t updateOutline, uint8_t updateStructure, uint8_t copyForms) = 0;
    virtual int InsertPage(uint32_t at, CXEKPage* source, CXEKPage** out) = 0;
    virtual int InsertPagesFromPackage(uint32_t at, const wchar_t* path, int first, int count) = 0;
    virtual int InsertPagesFromSpec(uint32_t at, const XEKInsertPagesSpec* spec) = 0;
    virtual int MergePageFromPackage(uint32_t at, const wchar_t* path, uint32_t sourcePage, int where) = 0;
    // The spec's page joins pages at..at + count - 1 (count 0: to the last).
    virtual int MergePageFromSpec(uint32_t at, uint32_t count, const XEKMergePageSpec* spec) = 0;
    virtual int DeletePage(uint32_t index) = 0;
    virtual int DeletePages(uint32_t first, uint32_t count) = 0;
    virtual int NewTemplatePage(CXEKTemplatePage** out) = 0;

    virtual int SetPreferredReadingMode(int defaultType) = 0;
    virtual int AddReadingMode(const __EK_READINGMODE* mode) = 0;
    virtual int SetReadingMode(uint32_t n, const __EK_READINGMODE* mode) = 0;
    virtual int RemoveReadingMode(uint32_t n) = 0;

    // Sections are numbered from 0.
    virtual int SetPageSection(uint32_t n, const __EK_PAGESECTION* section) = 0;
    virtual int InsertPageSection(uint32_t n, const __EK_PAGESECTION* section) = 0;
    virtual int AppendPageSection(const __EK_PAGESECTION* section) = 0;
    virtual int RemovePageSection(uint32_t n) = 0;
    virtual int RemoveAllPageSections() = 0;
    virtual int MovePageSection(uint32_t from, uint32_t to) = 0;

    // The extension whose PartID the record names (letter case ignored)
    // takes the record's strings and data; made when there is none.
    virtual int SetExtension(const __EK_EXTENSIONDATA* data) = 0;
    // The extension the record's PartID names: its strings and data into
    // the record (ReleaseExtensionData of the document frees them).
    virtual int GetExtensionDataByID(__EK_EXTENSIONDATA* data) = 0;
    virtual int RemoveExtension(uint32_t n) = 0;
    virtual int RemoveExtensionByID(const wchar_t* partID) = 0;

    // A page object of page fromPage copied (with a new ID) or moved to page
    // toPage, the resources it draws with published in the document's
    // public resources: the object on toPage, or null. Composite objects
    // are refused.
    virtual CXEKPageObject* CopyPageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage) = 0;
    virtual CXEKPageObject* MovePageObject(uint32_t fromPage, CXEKPageObject* object, uint32_t toPage) = 0;
};
