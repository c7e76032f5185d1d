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

// The text lines of a page as the reading kit reads them for selection:
// the runs of its text objects in drawing order, each on the page (mapped
// through its object's matrix). A line's text and right edges hold one
// entry per character; the edges are the far edge of each character along
// the reading direction. Everything belongs to the record until
// FreeTextLines.
struct XEKTextLine {
    int32_t objectId = 0;
    // The run's place in its object's unit (what a selection end counts).
    uint32_t lineIndex = 0;
    double box[4] = {0, 0, 0, 0};
    const wchar_t* text = nullptr;
    int32_t length = 0;
    const double* rightEdges = nullptr;
};

// One text object: its boundary on the page and its lines
// (lines[first] .. lines[first + count - 1]).
struct XEKTextObjectLines {
    int32_t objectId = 0;
    double box[4] = {0, 0, 0, 0};
    uint32_t first = 0;
    uint32_t count = 0;
};

struct XEKTextLines {
    XEKTextObjectLines* objects = nullptr;
    uint32_t objectCount = 0;
    XEKTextLine* lines = nullptr;
    uint32_t lineCount = 0;
    // The storage of the lines' texts and edges.
    void* storage = nullptr;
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
    // What the reading kit reads of a page's objects for its page images,
    // selections and annotations.
    // The objects of a unit kind (0 any) in drawing order, each as
    // GetObjectInfoAt describes it (its action fields left at their
    // defaults): a new[] array for FreeObjectInfos, null and 0 when none.
    // 0, or 8 when memory runs out.
    virtual int GetObjectInfos(int kind, XEKObjectInfo** out, uint32_t* count) = 0;
    virtual void FreeObjectInfos(XEKObjectInfo* infos) = 0;
    // The lines of every text object (objectId 0) or of the one text
    // object with the ID: 0, 5 when no text object has the ID, 8 when
    // memory runs out. The record is the caller's until FreeTextLines.
    virtual int GetTextLines(int32_t objectId, XEKTextLines* out) = 0;
    virtual void FreeTextLines(XEKTextLines* lines) = 0;
    // The hide state the reader gave the object (SetObjectState): 0 shown
    // or never set, else its hide byte; -1 when no object has the ID.
    virtual int GetObjectState(int32_t objectId) = 0;
};
