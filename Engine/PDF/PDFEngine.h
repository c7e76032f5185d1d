// The PDF engine as the floors above it see it: the document, page, outline
// and annotation interfaces, the start and document entry functions with
// their result codes, the render request, the action and information blocks,
// and the few questions a reader asks that the interfaces leave out (the
// cause of a failed open, the layers, an annotation's Subtype name, drawing a
// page already held). No implementation class is defined through it; the
// reading kit, Classes/ and the front end include this header alone.
#pragma once

#include <string>

#include "Engine/PDF/Action/ActionInfo.h"
#include "Engine/PDF/Annot/IDPKAnnotAppearance.h"
#include "Engine/PDF/Annot/IDPKAnnotation.h"
#include "Engine/PDF/Annot/IDPKAnnotationEditor.h"
#include "Engine/PDF/Core/EngineEntry.h"
#include "Engine/PDF/Document/IDPKDoc.h"
#include "Engine/PDF/Document/IDPKOutline.h"
#include "Engine/PDF/Document/IDPKPage.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Graphics/TextList.h"
#include "Engine/PDF/Object/FileCallbacks.h"
#include "Engine/PDF/Parser/DocInfo.h"
#include "Engine/PDF/Render/RenderRequest.h"

// Why the document's last Open answered 0 (kNone after a good open and for a
// document the engine did not make).
DPKOpenFailure DPKLastOpenFailure(IDPKDoc& document);

// One optional-content group (layer) of a document as read at open: its
// name (owned by the document) and whether the default configuration shows
// it.
struct DPKLayerInfo {
    const wchar_t* name = nullptr;
    bool on = true;
};
// The document's layers, in the order of its OCGs array; 0 without any.
int DPKGetLayerCount(IDPKDoc& document);
// Layer index (from 0); false outside the count.
bool DPKGetLayer(IDPKDoc& document, int index, DPKLayerInfo* layer);

// The annotation's Subtype: the name of its kind, or the dictionary's own
// name for a subtype outside the kinds; empty when it names none.
std::string DPKAnnotSubtypeName(IDPKAnnotation& annotation);

// The name a link's action goes by when its kind fills no information
// block: the N of a Named action ("NextPage"), the S of an action kind the
// engine does not follow; empty for the other kinds. False, with the name
// empty, for a link without an action or an annotation that is no link.
bool DPKLinkActionName(IDPKAnnotation& annotation, std::string* name);

// IDPKDoc::RenderPage on a page the caller already holds (from GetPage of
// the same document; request.page is its number), so that placing a page
// and drawing it fetch it once. The request's scales are target pixels per
// unit of the page: UserUnit and the target's resolution are not applied
// again. -1 when the drawing ran, 0 when nothing could be drawn.
int DPKRenderHeldPage(IDPKDoc& document, IDPKPage& page, const DPKRenderRequest& request);

// 1 when the point (whole page units of the page's text: origin at the
// visible box's top-left corner, y upward) lies strictly inside the box of
// one of the page's text runs; 0 otherwise, also for a page without text
// analysis.
int DPKTextHitTestPoint(IDPKPage& page, int x, int y);
