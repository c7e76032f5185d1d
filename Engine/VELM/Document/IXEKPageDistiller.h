// The page distiller as callers above the engine reach it: a page answers
// it to QueryInterface with its id (160). It tells what lies under a point
// of a laid-out page: the text and character boxes between two points, the
// positions of the ends of a selection, images and links.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineRecords.h"
#include "Engine/VELM/Document/ElementPosition.h"
#include "Engine/VELM/Document/PageSearch.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"

// What lies under a point that leads somewhere: the object's boundary; kind
// 0 for an annotation (event 3) or 1 for an action with its event and the
// kind of its first operation.
struct XEKLinkHitInfo {
    double box[4] = {0, 0, 0, 0};
    int32_t kind = 0;
    int32_t event = 0;
    int32_t operationKind = 0;
};

// The image under a point. The fields marked reserved belong to the caller
// and are left alone.
struct XEKImageHitInfo {
    int32_t reserved = 0;
    double boundary[4] = {0, 0, 0, 0};
    float ctm[6] = {1, 0, 0, 1, 0, 0};
    double reservedBlock[4] = {0, 0, 0, 0};
    double unitWidth = 0.0;
    double unitHeight = 0.0;
    // 1 when the picture is a part of the package.
    uint8_t fromPart = 0;
    // Owned by the distiller until its next GetImageInfo or its release.
    XEKFileData data;
};

class IXEKPageDistiller {
public:
    static constexpr int kInterfaceId = 160;

    virtual void* QueryInterface(int interfaceId) = 0;
    virtual ~IXEKPageDistiller() = default;
    virtual void Release() = 0;
    // 1 when a drag from p towards q starts on text (or near enough to snap
    // to it), else 2.
    virtual int TestTextStart(const __EK_POS& p, const __EK_POS& q) = 0;
    // The rotation of the text a drag from p towards q starts on; 0 when
    // none.
    virtual int GetTextRotation(const __EK_POS& p, const __EK_POS& q) = 0;
    virtual int HitTestText(double x, double y) = 0;
    // The text and boxes (left, top, right, bottom, four doubles each)
    // between the points: mode 1 in reading order, 2 inside their
    // rectangle, other modes reading order when the start is on text. The
    // outputs stay valid until the next query.
    virtual int GetTextInfo(const __EK_POS& start, const __EK_POS& end, int mode, const XEKTextBox** boxes,
                            int* boxCount, const wchar_t** text, int* textLength, int lineBreaks, int mergeBoxes,
                            int composites) = 0;
    virtual int GetTextPositions(const __EK_POS& start, const __EK_POS& end, __EK_GREFELEMPOS* startOut,
                                 __EK_GREFELEMPOS* endOut, int composites) = 0;
    virtual int HitTestImage(double x, double y) = 0;
    virtual int GetImageInfo(double x, double y, XEKImageHitInfo* out) = 0;
    // 1 with the record filled when a link lies under the point, else 0.
    virtual int GetLinkInfo(double x, double y, XEKLinkHitInfo* out) = 0;
    // The first operation's record of the action with the event under the
    // point.
    virtual int GetActionInfo(double x, double y, int event, void* out) = 0;
};
