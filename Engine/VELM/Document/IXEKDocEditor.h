// The public side of a document's structural edits: saving, passwords,
// segments and signatures, outline and actions, page area, pages, template
// pages, reading modes, page sections and extensions. The document's
// companion implements it; the document hands it out for its id.
#pragma once

#include <cstdint>

#include "Engine/VELM/Structure/SecuritySegment.h"

class CXEKActions;
class CXEKOutline;
class CXEKPage;
class CXEKTemplatePage;
class IXEKAnnot;
class IXEKSaveProgress;
struct XEKSignParams;
struct __EK_BOX;
struct __EK_EXTENSIONDATA;
struct __EK_PAGESECTION;
struct __EK_READINGMODE;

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

    // Type 0-3: the physical, application, content or bleed box.
    virtual int SetPageArea(int type, const __EK_BOX* box) = 0;
    virtual void SetEditOptions(uint8_t updateOutline, uint8_t updateStructure, uint8_t copyForms) = 0;
    virtual int InsertPage(uint32_t at, CXEKPage* source, CXEKPage** out) = 0;
    virtual int InsertPagesFromPackage(uint32_t at, const wchar_t* path, int first, int count) = 0;
    virtual int MergePageFromPackage(uint32_t at, const wchar_t* path, uint32_t sourcePage, int where) = 0;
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
};
