/*
 * Changes the members of pop-up, Text, FreeText, Caret and Stamp annotations on behalf of callers.
 * Each setter writes straight into the annotation behind m_target, which the annotation classes in
 * NoteAnnots.h allow through friendship, and calls MarkChanged. No dictionary is touched here; for
 * the note kinds that is the work of their WriteKind, which also decides what to do with codes
 * outside its tables, since the setters store them unchecked. Rectangle differences are the
 * exception: they are tested first and may be refused.
 */
#include "Engine/PDF/Annot/NoteEditors.h"

#include <cstring>
#include <cwchar>
#include <memory>

#include "Engine/PDF/Annot/MarkupAnnot.h"
#include "Engine/PDF/Annot/NoteAnnots.h"

namespace {

// Text states 6 (Unmarked) and 7 (Marked) belong to the marking model.
constexpr int kStateUnmarked = 6;
// These two states must match the rows of the state tables in NoteAnnots.cpp, where 7 stands for
// "Marked".
constexpr int kStateMarked = 7;
constexpr int kModelReview = 1;
constexpr int kModelMarking = 2;

} // namespace

CDPKPopupAnnotEditor::CDPKPopupAnnotEditor(CDPKPopupAnnot* annotation) : CDPKAnnotationEditor(annotation) {}

// The plain downcast holds because the constructor accepts nothing but a CDPKPopupAnnot; the
// accessors of the other editors rely on the same rule.
CDPKPopupAnnot* CDPKPopupAnnotEditor::Popup() const { return static_cast<CDPKPopupAnnot*>(m_target); }

void* CDPKPopupAnnotEditor::QueryInterface(int id) { return CDPKAnnotationEditor::QueryInterface(id); }

void CDPKPopupAnnotEditor::SetParent(IDPKAnnotation* parent)
{
    Popup()->m_parent = DPKAnnotationOf(parent);
    MarkChanged();
}

void CDPKPopupAnnotEditor::SetOpen(bool open)
{
    Popup()->m_open = open;
    MarkChanged();
}

CDPKTextAnnotEditor::CDPKTextAnnotEditor(CDPKTextAnnot* annotation) : CDPKMarkupBaseEditor(annotation) {}

CDPKTextAnnot* CDPKTextAnnotEditor::Text() const { return static_cast<CDPKTextAnnot*>(m_target); }

void* CDPKTextAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKTextAnnotEditor::SetOpen(bool open)
{
    Text()->m_open = open;
    MarkChanged();
}

void CDPKTextAnnotEditor::SetIcon(int icon)
{
    Text()->m_icon = icon;
    MarkChanged();
}

// The model is derived, not passed in: with a non-zero flag, state 7 gets model 2 and state 3 gets
// model 1. A zero state or a zero flag clears both members, and WriteKind then removes State and
// StateModel.
void CDPKTextAnnotEditor::SetState(int state, int flag)
{
    MarkChanged();
    if (state != 0 && flag != 0) {
        Text()->m_state = state;
        Text()->m_stateModel = state == kStateUnmarked || state == kStateMarked ? kModelMarking : kModelReview;
    } else {
        Text()->m_state = 0;
        Text()->m_stateModel = 0;
    }
}

CDPKFreeTextAnnotEditor::CDPKFreeTextAnnotEditor(CDPKFreeTextAnnot* annotation) : CDPKMarkupBaseEditor(annotation)
{
}

CDPKFreeTextAnnot* CDPKFreeTextAnnotEditor::FreeText() const { return static_cast<CDPKFreeTextAnnot*>(m_target); }

void* CDPKFreeTextAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKFreeTextAnnotEditor::SetDefaultAppearance(const wchar_t* appearance)
{
    MarkChanged();
    // The flag takes the result of the copy. WriteKind writes DA only while it is true, so a copy
    // reported as false leaves the dictionary's own DA alone.
    FreeText()->m_defaultAppearanceSet = DPKCopyText(FreeText()->m_defaultAppearance, appearance);
}

void CDPKFreeTextAnnotEditor::SetQuadding(int quadding)
{
    FreeText()->m_quadding = quadding;
    MarkChanged();
}

void CDPKFreeTextAnnotEditor::SetCalloutLine(const DPKPoint* points, unsigned count)
{
    MarkChanged();
    std::vector<double>& callout = FreeText()->m_callout;
    // The old points go first, so the call replaces the line and never extends it. Three points
    // become six numbers, x before y, the layout GetCalloutLine halves to get its count.
    callout.clear();
    for (unsigned i = 0; points != nullptr && i < count; ++i)
        callout.insert(callout.end(), {points[i].x, points[i].y});
}

int CDPKFreeTextAnnotEditor::SetRectDifferences(const DPKRect& differences)
{
    // Tested against the current rectangle before anything is stored: a refusal returns 0 and
    // leaves the annotation neither altered nor marked as changed.
    if (!DPKRectDifferencesFit(FreeText()->GetRect(nullptr), differences))
        return 0;
    FreeText()->m_differences = differences;
    MarkChanged();
    return 1;
}

void CDPKFreeTextAnnotEditor::SetBorderEffect(int flag, double intensity)
{
    // Only the low byte of the flag counts: 1 turns the cloudy border on, 256 does not.
    FreeText()->m_cloudy = static_cast<uint8_t>(flag) != 0;
    FreeText()->m_intensity = DPKClampIntensity(intensity);
    MarkChanged();
}

// A non-zero which selects the start of the line, 0 its end.
void CDPKFreeTextAnnotEditor::SetLineEnding(int code, int which)
{
    (which != 0 ? FreeText()->m_lineStart : FreeText()->m_lineEnd) = code;
    MarkChanged();
}

CDPKCaretAnnotEditor::CDPKCaretAnnotEditor(CDPKCaretAnnot* annotation) : CDPKMarkupBaseEditor(annotation) {}

CDPKCaretAnnot* CDPKCaretAnnotEditor::Caret() const { return static_cast<CDPKCaretAnnot*>(m_target); }

void* CDPKCaretAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKCaretAnnotEditor::SetSymbol(int symbol)
{
    Caret()->m_symbol = symbol;
    MarkChanged();
}

int CDPKCaretAnnotEditor::SetRectDifferences(const DPKRect& differences)
{
    // The same test as for FreeText, with the same effect: 0 means that the old differences stand.
    if (!DPKRectDifferencesFit(Caret()->GetRect(nullptr), differences))
        return 0;
    Caret()->m_differences = differences;
    MarkChanged();
    return 1;
}

CDPKStampAnnotEditor::CDPKStampAnnotEditor(CDPKStampAnnot* annotation) : CDPKMarkupBaseEditor(annotation) {}

void* CDPKStampAnnotEditor::QueryInterface(int id) { return CDPKMarkupBaseEditor::QueryInterface(id); }

void CDPKStampAnnotEditor::SetIcon(int icon)
{
    static_cast<CDPKStampAnnot*>(m_target)->m_icon = icon;
    MarkChanged();
}
