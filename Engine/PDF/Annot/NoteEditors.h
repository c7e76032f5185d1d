// The editors of pop-ups and of the markup kinds that carry a note or a
// mark: Text (open flag, icon, review state), Popup (parent link, open
// flag), FreeText, Caret and Stamp. Each stores what it is given in its
// annotation and marks it changed; the dictionary follows at the next save.
#pragma once

#include "Engine/PDF/Annot/AnnotEditor.h"

class CDPKCaretAnnot;
class CDPKFreeTextAnnot;
class CDPKPopupAnnot;
class CDPKStampAnnot;
class CDPKTextAnnot;

class CDPKPopupAnnotEditor final : public CDPKAnnotationEditor, public IDPKPopupAnnotationEditor {
public:
    explicit CDPKPopupAnnotEditor(CDPKPopupAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetParent(IDPKAnnotation* parent) override;
    void SetOpen(bool open) override;

private:
    CDPKPopupAnnot* Popup() const;
};

class CDPKTextAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKTextAnnotationEditor {
public:
    explicit CDPKTextAnnotEditor(CDPKTextAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetOpen(bool open) override;
    void SetIcon(int icon) override;
    void SetState(int state, int flag) override;

private:
    CDPKTextAnnot* Text() const;
};

class CDPKFreeTextAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKFreeTextAnnotationEditor {
public:
    explicit CDPKFreeTextAnnotEditor(CDPKFreeTextAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetDefaultAppearance(const wchar_t* appearance) override;
    void SetQuadding(int quadding) override;
    // No points (a null pointer or a count of 0) drop the callout line.
    void SetCalloutLine(const DPKPoint* points, unsigned count) override;
    int SetRectDifferences(const DPKRect& differences) override;
    void SetBorderEffect(int flag, double intensity) override;
    void SetLineEnding(int code, int which) override;

private:
    CDPKFreeTextAnnot* FreeText() const;
};

class CDPKCaretAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKCaretAnnotationEditor {
public:
    explicit CDPKCaretAnnotEditor(CDPKCaretAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetSymbol(int symbol) override;
    int SetRectDifferences(const DPKRect& differences) override;

private:
    CDPKCaretAnnot* Caret() const;
};

class CDPKStampAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKStampAnnotationEditor {
public:
    explicit CDPKStampAnnotEditor(CDPKStampAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetIcon(int icon) override;
};
