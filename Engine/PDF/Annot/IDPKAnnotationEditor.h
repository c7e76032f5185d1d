// The editing interfaces of annotations: the common one every editable
// annotation shares (IDPKAnnotationEditor), the markup one
// (IDPKMarkupAnnotationEditor) and one per subtype family.
// Setters change the annotation's fields in memory and mark it changed; the
// fields reach its dictionary when the document saves annotations. Editors
// are owned by their annotation and never released by callers; their
// QueryInterface answers as the annotation does.
#pragma once

#include "Engine/PDF/Annot/IDPKAnnotAppearance.h"
#include "Engine/PDF/Annot/IDPKAnnotation.h"

constexpr int kDPKAnnotInterfaceMarkupEditor = 30;
constexpr int kDPKAnnotInterfacePopupEditor = 31;
constexpr int kDPKAnnotInterfaceTextEditor = 32;
constexpr int kDPKAnnotInterfaceLinkEditor = 33;
constexpr int kDPKAnnotInterfaceFreeTextEditor = 34;
constexpr int kDPKAnnotInterfaceTextMarkupEditor = 35;
constexpr int kDPKAnnotInterfaceCaretEditor = 36;
constexpr int kDPKAnnotInterfaceStampEditor = 37;
constexpr int kDPKAnnotInterfaceInkEditor = 38;
constexpr int kDPKAnnotInterfaceWatermarkEditor = 41;
constexpr int kDPKAnnotInterfacePolygonEditor = 42;
constexpr int kDPKAnnotInterfaceSquareCircleEditor = 43;
constexpr int kDPKAnnotInterfaceLineEditor = 44;

class IDPKAnnotationEditor {
public:
    virtual ~IDPKAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetFlags(int flags) = 0;
    // The texts are copied; a null text frees the field without marking
    // the annotation changed.
    virtual void SetName(const wchar_t* name) = 0;
    virtual void SetContents(const wchar_t* contents) = 0;
    virtual void SetRect(const DPKRect& rect) = 0;
    // A negative width is stored as 0.
    virtual void SetBorderWidth(double width) = 0;
    // No values (or a count of 0) removes the dash pattern.
    virtual void SetDash(const double* values, unsigned count) = 0;
    // Up to four components; more are ignored (the annotation is still
    // marked), none removes the colour.
    virtual void SetColor(unsigned count, const double* values) = 0;
    virtual void SetModDate(const wchar_t* date) = 0;
    // The appearance object, or null.
    virtual IDPKAnnotAppearance* GetAppearance() = 0;
    // The appearance object; without one a new empty Form XObject over the
    // annotation's rectangle is made to draw into.
    virtual IDPKAnnotAppearance* BeginAppearance() = 0;
    // Drops the appearance object; one read from the file is removed from
    // the dictionary at once and its stream freed at the next save.
    virtual void RemoveAppearance() = 0;
};

class IDPKMarkupAnnotationEditor {
public:
    virtual ~IDPKMarkupAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    // The pop-up's IDPKAnnotation, or null to clear the link.
    virtual void SetPopup(IDPKAnnotation* popup) = 0;
    virtual void SetTitle(const wchar_t* title) = 0;
    // Outside 0..1 the call is ignored.
    virtual void SetOpacity(double opacity) = 0;
    virtual void SetCreationDate(const wchar_t* date) = 0;
    // Reply type 0 a reply, any other a group; a null target clears both.
    virtual void SetReplyTo(int replyType, IDPKAnnotation* target) = 0;
    virtual void SetIntent(const wchar_t* intent) = 0;
};

class IDPKPopupAnnotationEditor {
public:
    virtual ~IDPKPopupAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    // The parent's IDPKAnnotation, or null to clear the link.
    virtual void SetParent(IDPKAnnotation* parent) = 0;
    virtual void SetOpen(bool open) = 0;
};

class IDPKTextAnnotationEditor {
public:
    virtual ~IDPKTextAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetOpen(bool open) = 0;
    // Any code is stored; only 0-6 are written.
    virtual void SetIcon(int icon) = 0;
    // With flag 0 or state 0 the state and its model are cleared.
    virtual void SetState(int state, int flag) = 0;
};

class IDPKLinkAnnotationEditor {
public:
    virtual ~IDPKLinkAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetHighlightMode(int mode) = 0;
    // 1 stored (or cleared for no quadrilaterals), 0 refused: the
    // quadrilaterals are then gone and the link is not marked.
    virtual int SetQuadPoints(unsigned count, const DPKQuad* quads) = 0;
};

class IDPKFreeTextAnnotationEditor {
public:
    virtual ~IDPKFreeTextAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetDefaultAppearance(const wchar_t* appearance) = 0;
    virtual void SetQuadding(int quadding) = 0;
    virtual void SetCalloutLine(const DPKPoint* points, unsigned count) = 0;
    // 1 stored, 0 refused (a negative difference, or more than the
    // rectangle's width or height).
    virtual int SetRectDifferences(const DPKRect& differences) = 0;
    // Intensity held to 0-2.
    virtual void SetBorderEffect(int flag, double intensity) = 0;
    // which not 0: the start; 0: the end.
    virtual void SetLineEnding(int code, int which) = 0;
};

class IDPKTextMarkupAnnotationEditor {
public:
    virtual ~IDPKTextMarkupAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    // Nothing at all for no quadrilaterals; otherwise every corner must lie
    // in the rectangle set before, or the quadrilaterals are all dropped.
    // The annotation is marked either way.
    virtual void SetQuadPoints(unsigned count, const DPKQuad* quads) = 0;
};

class IDPKCaretAnnotationEditor {
public:
    virtual ~IDPKCaretAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetSymbol(int symbol) = 0;
    virtual int SetRectDifferences(const DPKRect& differences) = 0;
};

class IDPKStampAnnotationEditor {
public:
    virtual ~IDPKStampAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetIcon(int icon) = 0;
};

class IDPKInkAnnotationEditor {
public:
    virtual ~IDPKInkAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    // The points are copied; the caller keeps its buffer.
    virtual void AddStroke(const DPKPoint* points, unsigned count) = 0;
    // Before the stroke at min(index, strokes - 1): never at the end.
    virtual void InsertStroke(unsigned index, const DPKPoint* points, unsigned count) = 0;
    // The stroke at min(index, strokes - 1); nothing without strokes.
    virtual void RemoveStroke(unsigned index) = 0;
    // Marks only when a stroke moved.
    virtual void MoveStroke(unsigned from, unsigned to) = 0;
};

class IDPKWatermarkAnnotationEditor {
public:
    virtual ~IDPKWatermarkAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    // Six numbers a b c d e f, or null to drop the matrix.
    virtual void SetMatrix(const double* matrix) = 0;
    // Held to 0-1.
    virtual void SetHorizontalOffset(double offset) = 0;
    virtual void SetVerticalOffset(double offset) = 0;
};

class IDPKPolygonAnnotationEditor {
public:
    virtual ~IDPKPolygonAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetVertices(const DPKPoint* points, unsigned count) = 0;
    // The values first, then their count (unlike SetColor).
    virtual void SetInteriorColor(const double* values, unsigned count) = 0;
    virtual void SetBorderEffect(int flag, double intensity) = 0;
    virtual void SetLineEnding(int code, int which) = 0;
};

class IDPKSquareCircleAnnotationEditor {
public:
    virtual ~IDPKSquareCircleAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    virtual void SetInteriorColor(const double* values, unsigned count) = 0;
    virtual void SetBorderEffect(int flag, double intensity) = 0;
    virtual int SetRectDifferences(const DPKRect& differences) = 0;
};

class IDPKLineAnnotationEditor {
public:
    virtual ~IDPKLineAnnotationEditor() = default;
    virtual void* QueryInterface(int id) = 0;
    // Start x, start y, end x, end y; null changes nothing.
    virtual void SetLine(const double* line) = 0;
    virtual void SetInteriorColor(const double* values, unsigned count) = 0;
    virtual void SetLineEnding(int code, int which) = 0;
};
