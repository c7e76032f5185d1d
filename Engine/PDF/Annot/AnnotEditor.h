// The editors of annotations: CDPKAnnotationEditor offers the common
// editing interface, CDPKMarkupBaseEditor adds the markup one. Each
// annotation makes its editor on the first request and owns it; the editor
// only holds a pointer to its annotation and changes its fields.
#pragma once

#include "Engine/PDF/Annot/IDPKAnnotationEditor.h"
#include "Engine/PDF/Document/ChangeTracker.h"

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
