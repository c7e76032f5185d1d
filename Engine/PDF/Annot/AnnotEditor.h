// The editors of annotations: CDPKAnnotationEditor offers the common
// editing interface, CDPKMarkupBaseEditor adds the markup one. Each
// annotation makes its editor on the first request and owns it; the editor
// only holds a pointer to its annotation and changes its fields.
#pragma once

#include <memory>
#include <vector>

#include "Engine/PDF/Annot/AnnotAppearance.h"
#include "Engine/PDF/Annot/IDPKAnnotationEditor.h"
#include "Engine/PDF/Object/ChangeTracker.h"

class CDPKAnnotation;
class CDPKMarkupBase;

class CDPKAnnotationEditor : public CDPKChangeTracker, public IDPKAnnotationEditor {
public:
    explicit CDPKAnnotationEditor(CDPKAnnotation* annotation);

    // The annotation's answer.
    void* QueryInterface(int id) override;
    void SetFlags(int flags) override;
    void SetName(const wchar_t* name) override;
    void SetContents(const wchar_t* contents) override;
    void SetRect(const DPKRect& rect) override;
    void SetBorderWidth(double width) override;
    void SetDash(const double* values, unsigned count) override;
    void SetColor(unsigned count, const double* values) override;
    void SetModDate(const wchar_t* date) override;
    CDPKAnnotAppearance* GetAppearance() override;
    CDPKAnnotAppearance* BeginAppearance() override;
    void RemoveAppearance() override;

protected:
    CDPKAnnotation* Annotation() const;
};

class CDPKMarkupBaseEditor : public CDPKAnnotationEditor, public IDPKMarkupAnnotationEditor {
public:
    explicit CDPKMarkupBaseEditor(CDPKMarkupBase* annotation);

    void* QueryInterface(int id) override;
    void SetPopup(IDPKAnnotation* popup) override;
    void SetTitle(const wchar_t* title) override;
    void SetOpacity(double opacity) override;
    void SetCreationDate(const wchar_t* date) override;
    void SetReplyTo(int replyType, IDPKAnnotation* target) override;
    void SetIntent(const wchar_t* intent) override;

protected:
    CDPKMarkupBase* Markup() const;
};

// The value rules the kind editors share.

// A copy of text into field; null text frees the field. True when a text
// was given.
bool DPKCopyText(std::unique_ptr<wchar_t[]>& field, const wchar_t* text);
// The annotation object behind an IDPKAnnotation; null for null.
CDPKAnnotation* DPKAnnotationOf(IDPKAnnotation* annotation);

// Quadrilaterals admitted by a rectangle as stored (left, top, right,
// bottom): every corner's x in left..right and y in bottom..top, bounds
// included. No quadrilaterals empty out and give true; a corner outside
// empties out and gives false; otherwise out holds eight numbers per
// quadrilateral in the order given.
bool DPKStoreQuadPoints(const DPKRect& rect, const DPKQuad* quads, unsigned count, std::vector<double>& out);
// Differences fit a rectangle when none is negative, left + right is not
// more than its width and top + bottom not more than its height.
bool DPKRectDifferencesFit(const DPKRect& rect, const DPKRect& differences);
// A colour's components: none removes the colour, more than four leave it.
void DPKStoreColor(std::vector<double>& color, const double* values, unsigned count);
// A border-effect intensity held to 0-2 (NaN counts 0).
double DPKClampIntensity(double intensity);

// The kind editor interface I of an annotation's editor, made on first
// request; null when the editor does not offer I.
template <typename I>
void* DPKKindEditor(CDPKChangeTracker* editor)
{
    return static_cast<void*>(dynamic_cast<I*>(editor));
}
