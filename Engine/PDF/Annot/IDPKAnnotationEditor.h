// The editing interfaces every editable annotation shares: the common one
// (IDPKAnnotationEditor) and the markup one (IDPKMarkupAnnotationEditor).
// Setters change the annotation's fields in memory and mark it changed; the
// fields reach its dictionary when the document saves annotations. Editors
// are owned by their annotation and never released by callers; their
// QueryInterface answers as the annotation does.
#pragma once

#include "Engine/PDF/Annot/IDPKAnnotation.h"

class CDPKAnnotAppearance;

constexpr int kDPKAnnotInterfaceMarkupEditor = 30;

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
    virtual CDPKAnnotAppearance* GetAppearance() = 0;
    // The appearance object; without one a new empty Form XObject over the
    // annotation's rectangle is made to draw into.
    virtual CDPKAnnotAppearance* BeginAppearance() = 0;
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
