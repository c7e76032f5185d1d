// A VELM document as the reading kit reaches it: units and conversions,
// protection and signatures, metadata, outline, fonts, pages and their
// drawing, page sections, extensions and the structure (reflow) document,
// with the records these calls fill.
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/EngineRecords.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/RenderParams.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Security/SegmentInfo.h"
#include "Engine/VELM/XEKInterface.h"

class CXEKForms;
class CXEKResourceSet;
class CXEKResourceSetElement;
class CXEKTemplatePage;
class IXEKActions;
class IXEKDocInfo;
class IXEKDrawCancel;
class IXEKOutline;
class IXEKPage;
class IXEKStructureDoc;
struct XEKFontListEntry;
struct XEKVerifyParams;

// A render request: the page (1-based), the target kind and target of the
// drawing device, the region of the page in document units, zoom, rotation
// in degrees and the offset applied after it, the device's render flags,
// the text gamma and the animation request handed to the page.
struct __EK_RENDEROPTION {
    int32_t nPageIndex = 0;
    int32_t nDevType = 1;
    void* pDevTarget = nullptr;
    __EK_BOX rcView;
    double dScaleX = 1;
    double dScaleY = 1;
    double dRotate = 0;
    double dOffsetX = 0;
    double dOffsetY = 0;
    uint32_t nRenderFlags = 0;
    __EK_RENDERGAMMA gamma;
    void* pAnimation = nullptr;
};

// A page section as the reading kit reads it; the strings belong to the
// document and stay valid until the page map changes.
struct __EK_PAGESECTION {
    const wchar_t* Title = nullptr;
    int32_t PageSeqBegin = 0;
    int32_t PageSeqEnd = 0;
    int32_t PageNumBegin = 0;
    int32_t NumberStyle = 0;
    const wchar_t* Prefix = nullptr;
    const wchar_t* Suffix = nullptr;
};

struct __EK_READINGMODE {
    int32_t ScreenSize = 0;
    int32_t Type = 0;
};

// An extension as the reading kit reads it: its five strings (the
// document's) and the bytes of its data part (the caller's until
// ReleaseExtensionData).
struct __EK_EXTENSIONDATA {
    const wchar_t* PartID = nullptr;
    const wchar_t* Name = nullptr;
    const wchar_t* Version = nullptr;
    const wchar_t* Author = nullptr;
    const wchar_t* Company = nullptr;
    XEKFileData Data;
};

// A signature value handed to the kit: its kind (1 or 2) and its bytes,
// both new[]-allocated with the record (new), freed by ReleaseBuffer.
struct XEKSignatureValue {
    int32_t kind = 0;
    uint8_t* data = nullptr;
    int32_t size = 0;
};

// The document as the reading kit reaches it. Pages are taken as the kit
// does: GetPage, use or RenderPage, ReleasePage.
class IXEKDoc {
public:
    static constexpr int kInterfaceID = 32;
    virtual ~IXEKDoc() = default;
    // kXEKInterfaceObject the implementation, 32 this interface, 112 the
    // editing interface, 159 the updater, 163 the built pages
    // (IXEKBuiltPages.h); other ids null.
    virtual void* QueryInterface(int id) = 0;

    virtual float GetUnit() const = 0;
    virtual double UnitToMM(double v) const = 0;
    virtual double UnitToInch(double v) const = 0;
    virtual double MMToUnit(double v) const = 0;
    virtual double InchToUnit(double v) const = 0;
    virtual void BoxUnitToInch(__EK_BOX* box) const = 0;
    virtual void PointUnitToMM(__EK_POS* pos) const = 0;
    virtual void BoxUnitToMM(__EK_BOX* box) const = 0;
    virtual void PointUnitToInch(__EK_POS* pos) const = 0;
    virtual void PointMMToUnit(__EK_POS* pos) const = 0;
    virtual void BoxMMToUnit(__EK_BOX* box) const = 0;
    virtual void PointInchToUnit(__EK_POS* pos) const = 0;
    virtual void BoxInchToUnit(__EK_BOX* box) const = 0;
    virtual int GetAccessLevel() = 0;
    // The access level the password reaches (99 owner, 10 user), which
    // becomes the document's; 99 without a security part.
    virtual int CheckPassword(const wchar_t* password) = 0;
    // The segment queries of the security part; 1 (0 for the page query)
    // without one.
    virtual int GetSegmentIDs(const int32_t** ids, uint32_t* count) = 0;
    virtual int32_t GetSegmentOfPage(uint32_t page) = 0;
    virtual int GetSegmentPageRanges(int32_t segID, const XEKPageRange** ranges, int* count) = 0;
    virtual int GetSegmentInfo(int32_t segID, XEKSegmentInfo** info) = 0;
    virtual void FreeSegmentInfo(XEKSegmentInfo* info) = 0;
    // Frees a signature value: 0 for null and type 1, 3 for type 2, 5 for
    // other types.
    virtual int ReleaseBuffer(int type, XEKSignatureValue* value) = 0;
    // The type, value (freed by ReleaseBuffer with type 1), revision and
    // time stamp of a signature, read in the revision it signed.
    virtual int GetSignatureInfo(int32_t* type, XEKSignatureValue** value, int32_t* revision, CWideString* timeStamp,
                                 int32_t signatureID, const wchar_t* password) = 0;
    // 0 when the signature holds for the document as its revision saved it,
    // checked with the caller's public key.
    virtual int VerifySignature(int type, const XEKVerifyParams* certificate, int32_t signatureID,
                                const wchar_t* password) = 0;
    // The signature before the one with ID after (after 0: the last one), its
    // revision and the package section that revision saved.
    virtual int GetNextSignature(int32_t after, int32_t* signatureID, int32_t* revision, int32_t* physicalSeq) = 0;
    virtual IXEKDocInfo* GetDocInfo() = 0;
    // The public resource set and its factory (its companion); null before
    // loading.
    virtual CXEKResourceSet* GetResources() = 0;
    virtual CXEKResourceSetElement* GetResourceFactory() = 0;
    virtual IXEKOutline* GetOutline() = 0;
    virtual IXEKActions* GetActions() = 0;
    // The fonts of the public resources (0 and no list without them); the
    // list is the caller's until FreeFontList.
    virtual int GetFontList(XEKFontListEntry** list, int* count) = 0;
    virtual void FreeFontList(XEKFontListEntry* list, int count) = 0;
    // The default font of a character set (0, 134, 136); empty without a
    // font cache.
    virtual CWideString GetDefaultFontName(int charset) = 0;
    virtual int SetDefaultFont(const wchar_t* name, int charset) = 0;
    virtual int GetPageArea(int type, __EK_BOX* out) = 0;
    // The effective box of a type (as the page's GetPageBox answers it) of
    // the page at index, read from the page's head alone when the page is
    // not loaded: listing the sizes of many pages reads none of their
    // content.
    virtual int GetPageBox(uint32_t index, int type, CDoubleRect* out) = 0;
    virtual uint32_t GetPageCountValue() const = 0;
    virtual int GetPageCount(uint32_t* out) const = 0;
    virtual uint32_t GetPageIndex(int32_t pageID) const = 0;
    virtual int32_t GetPageId(uint32_t index) const = 0;
    // The page, held for the caller until ReleasePage; null when it cannot
    // be loaded.
    virtual IXEKPage* GetPage(uint32_t index) = 0;
    virtual void ReleasePage(IXEKPage* page) = 0;
    virtual void ReleasePageByIndex(uint32_t index) = 0;
    virtual int SetPageCacheSize(int n) = 0;
    virtual int RenderPage(const __EK_RENDEROPTION* option, IXEKDrawCancel* cancel) = 0;
    virtual int RenderPageToTarget(const __EK_RENDEROPTION* option, void* target) = 0;
    virtual int GetTemplatePageCount() = 0;
    virtual CXEKTemplatePage* GetTemplatePage(uint32_t n) = 0;
    virtual CXEKTemplatePage* FindTemplatePage(int32_t id) = 0;
    virtual int GetPreferredReadingMode() const = 0;
    virtual int GetReadingModeCount() const = 0;
    virtual int GetReadingMode(uint32_t n, __EK_READINGMODE* out) const = 0;
    virtual int GetPageSectionCount() = 0;
    virtual int GetPageSection(uint32_t n, __EK_PAGESECTION* out) = 0;
    virtual int GetExtensionCount() const = 0;
    // Extension n: its strings and the bytes of its data part.
    virtual int GetExtensionData(uint32_t n, __EK_EXTENSIONDATA* out) = 0;
    // The first extension whose PartID (given in the record) matches,
    // letter case ignored.
    virtual int GetExtensionDataByID(__EK_EXTENSIONDATA* data) = 0;
    virtual int ReleaseExtensionData(__EK_EXTENSIONDATA* data) = 0;
    virtual CXEKForms* GetForms() = 0;
    // The structure document read from the StructureRoot part; without
    // one, the one that derives its story from the pages. Null when the
    // part did not load (then it is not tried again).
    virtual IXEKStructureDoc* GetStructureDoc() = 0;
    // The structure document built from the document's own content.
    virtual IXEKStructureDoc* GetBuiltStructureDoc() = 0;
    // The page layout mode the reader asks for; 3, the engine's normal
    // layout, is the only one it lays pages out in, and the one a document
    // starts with. 0.
    virtual int SetLayoutMode(int mode) = 0;
    virtual int GetLayoutMode() const = 0;
    // The document is about to be released: a reading of the outline that
    // another thread has under way ends at its next entry, and none starts
    // after. An outline not read by then reads as none, so this comes after
    // the last save.
    virtual void StopOutlineBinding() = 0;
};
