// A page of a VELM document as the reading kit holds it between the
// document's GetPage and ReleasePage: its place and boxes, its drawing, its
// plain text and its full-text search.
#pragma once

#include <cstdint>

#include "Engine/Base/DoubleRect.h"
#include "Engine/VELM/Document/PageSearch.h"
#include "Engine/VELM/XEKInterface.h"

class IXEKDrawCancel;
struct __EK_RENDEROPTION;

// What GetObjectInfoAt tells about the topmost object under a point.
struct XEKObjectInfo {
    int32_t unitKind = 0;
    int32_t objectId = 0;
    double boundary[4] = {0, 0, 0, 0};
    uint8_t hasAnnot = 0;
    uint8_t onActionRegion = 0;
    int32_t actionEvent = 3;
    int32_t operationKind = 1;
    // The identifier of the object's graphic unit.
    int32_t unitId = 0;
};

class IXEKPage {
public:
    static constexpr int kInterfaceID = 53;
    // kXEKInterfaceObject the page object, 53 this interface, 131 the
    // editing interface, 160 the page's distiller, 161 its story link
    // table; other ids null.
    virtual void* QueryInterface(int id) = 0;
    virtual ~IXEKPage() = default;
    // The page's place in its document, from 1.
    virtual uint32_t GetPageIndex() const = 0;
    // The document's ID of the page; 0 without a document.
    virtual int32_t GetPageId() const = 0;
    // Box type 0 physical, 1 application, 2 content, 3 bleed, in document
    // units (the page's own box, else its templates', else the document's
    // page area): 0, or a status code.
    virtual int GetPageBox(int type, CDoubleRect* out) = 0;
    // Millimetres per document unit; 0.1 without a document.
    virtual float GetUnit() const = 0;
    // 3, a page.
    virtual int GetType() const = 0;
    // Draws this page as the document's RenderPage draws the request's page:
    // the request's page index becomes this page's. 1 without a document.
    virtual int Render(__EK_RENDEROPTION* option, IXEKDrawCancel* cancel) = 0;
    // The page's plain text: mode 1 in content order, mode 2 in layout
    // order; option 0 joins words broken by a line-end hyphen and writes no
    // line breaks, any other option ends every line with "\n". The buffer
    // is the page's until FreeRecords; length counts its terminator.
    virtual int GetText(wchar_t** out, int* length, int option, int mode) = 0;
    // Every hit of the keyword(s) in the content-order text:
    // XEKSearchResult kFound with the page's hit array, kNone or kFailed.
    virtual int Search(const XEKSearchOptions* options, XEKSearchHit** hits, uint32_t* count) = 0;
    // Frees what the page handed out: text, hits and record lists. 0.
    virtual int FreeRecords() = 0;
    // The topmost object under a point in document units (its unit's kind
    // and identifier, its box): 1 with out filled, else 0.
    virtual int GetObjectInfoAt(double x, double y, XEKObjectInfo* out) = 0;
    // The graphic unit of the page object with the identifier asked for an
    // interface (81 a video's IXEKVideo, 20 an audio's IXEKAudio); null when
    // no object of the page has the identifier or its unit has no such
    // interface.
    virtual void* QueryObjectUnit(int32_t objectId, int interfaceId) = 0;
};
