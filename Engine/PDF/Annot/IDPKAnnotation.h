// The interfaces through which a PDF page's annotations are read and edited
// without knowing PDF: the list (IDPKAnnotList), one annotation (IDPKAnnotation), a link's own
// reads (IDPKLinkAnnotation) and the list's editor (IDPKAnnotListEditor).
// They are not reference counted: annotations live exactly as long as their
// page's list, and the list as long as its page keeps it. Each begins with
// QueryInterface; id 0 gives the object itself, an id the object does not
// offer gives null.
#pragma once

#include <cstdint>

#include "Engine/PDF/Graphics/Geometry.h"

// Interface ids.
constexpr int kDPKAnnotInterfaceObject = 0;
constexpr int kDPKAnnotInterfaceAnnotation = 9;
constexpr int kDPKAnnotInterfaceList = 10;
constexpr int kDPKAnnotInterfaceLink = 14;
constexpr int kDPKAnnotInterfaceEditor = 28;
constexpr int kDPKAnnotInterfaceListEditor = 29;

// Annotation kinds, by Subtype.
constexpr int kDPKAnnotOther = 0;
constexpr int kDPKAnnotText = 1;
constexpr int kDPKAnnotPopup = 2;
constexpr int kDPKAnnotLink = 3;
constexpr int kDPKAnnotFreeText = 4;
constexpr int kDPKAnnotHighlight = 5;
constexpr int kDPKAnnotUnderline = 6;
constexpr int kDPKAnnotSquiggly = 7;
constexpr int kDPKAnnotStrikeOut = 8;
constexpr int kDPKAnnotCaret = 9;
constexpr int kDPKAnnotStamp = 10;
constexpr int kDPKAnnotInk = 11;
constexpr int kDPKAnnotLine = 12;
constexpr int kDPKAnnotFileAttachment = 13;
constexpr int kDPKAnnotSound = 14;
constexpr int kDPKAnnotMovie = 15;
constexpr int kDPKAnnotScreen = 16;
constexpr int kDPKAnnotWatermark = 17;
constexpr int kDPKAnnotPolygon = 18;
constexpr int kDPKAnnotPolyLine = 19;
constexpr int kDPKAnnotSquare = 20;
constexpr int kDPKAnnotCircle = 21;

class IDPKAnnotation {
public:
    virtual ~IDPKAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetKind() = 0;
    // F as read; 0 when absent.
    virtual int GetFlags() = 0;
    // NM, Contents and M as wide text owned by the annotation; null when
    // absent or empty.
    virtual const wchar_t* GetName() = 0;
    virtual const wchar_t* GetContents() = 0;
    // Rect as stored (not normalised); the rectangle is copied out too.
    virtual DPKRect GetRect(DPKRect* rectangle) = 0;
    virtual double GetBorderWidth() = 0;
    // The dash pattern and its count; null and 0 when there is none.
    virtual int GetDash(const double** dashes) = 0;
    // The colour components (1, 3 or 4, each 0-1) and their count.
    virtual int GetColor(const double** components) = 0;
    virtual const wchar_t* GetModDate() = 0;
    // A hidden annotation is not drawn; it still answers.
    virtual void SetVisible(bool visible) = 0;
};

class IDPKAnnotList {
public:
    virtual ~IDPKAnnotList() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual int GetCount() = 0;
    // Null when index is not below the count.
    virtual IDPKAnnotation* GetAt(unsigned index) = 0;
    // -1 for an annotation of another list.
    virtual int IndexOf(IDPKAnnotation* annotation) = 0;
};

class IDPKAnnotListEditor {
public:
    virtual ~IDPKAnnotListEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    // Removes every annotation of the list: those read from the file are
    // queued to be freed at the next save.
    virtual int RemoveAllAnnots() = 0;
};

class IDPKLinkAnnotation {
public:
    virtual ~IDPKLinkAnnotation() = default;
    virtual void* QueryInterface(int id) = 0;
    // H: 0 I (invert), 1 N, 2 O, 3 P.
    virtual int GetHighlightMode() = 0;
    // Eight numbers per quadrilateral; the count of quadrilaterals.
    virtual int GetQuadPoints(const double** points) = 0;
};
