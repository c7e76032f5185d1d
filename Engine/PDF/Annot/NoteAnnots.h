// The markup annotations that carry a note or a mark: Text (a sticky
// note with its icon and review state), FreeText (text on the page, its
// callout line, line endings, border and default appearance), Caret and
// Stamp.
#pragma once

#include <memory>
#include <vector>

#include "Engine/PDF/Annot/MarkupAnnot.h"

class CDPKTextAnnot final : public CDPKMarkupBase, public IDPKTextAnnotation {
public:
    CDPKTextAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    bool GetOpen() override { return m_open; }
    int GetIcon() override { return m_icon; }
    int GetState() override { return m_state; }
    int GetStateModel() override { return m_stateModel; }

private:
    friend class CDPKTextAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    int m_icon = 0;
    int m_state = 0;
    int m_stateModel = 0;
    bool m_open = false;
};

class CDPKFreeTextAnnot final : public CDPKMarkupBase, public IDPKFreeTextAnnotation {
public:
    CDPKFreeTextAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    const wchar_t* GetDefaultAppearance() override { return m_defaultAppearance.get(); }
    int GetQuadding() override { return m_quadding; }
    int GetCalloutLine(const double** points) override;
    void GetRectDifferences(DPKRect* differences) override;
    bool GetBorderEffectStyle() override { return m_cloudy; }
    double GetBorderEffectIntensity() override { return m_intensity; }
    int GetLineEnding(bool start) override { return start ? m_lineStart : m_lineEnd; }

private:
    friend class CDPKFreeTextAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    std::vector<double> m_callout;
    bool m_cloudy = false;
    double m_intensity = 0;
    DPKRect m_differences;
    std::unique_ptr<wchar_t[]> m_defaultAppearance;
    // Given through the editor: only then is DA written; the one read stays
    // as the file has it.
    bool m_defaultAppearanceSet = false;
    int m_lineStart = 0;
    int m_lineEnd = 0;
    int m_quadding = 0;
};

class CDPKCaretAnnot final : public CDPKMarkupBase, public IDPKCaretAnnotation {
public:
    CDPKCaretAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    int GetSymbol() override { return m_symbol; }
    void GetRectDifferences(DPKRect* differences) override;

private:
    friend class CDPKCaretAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    int m_symbol = 0;
    DPKRect m_differences;
};

class CDPKStampAnnot final : public CDPKMarkupBase, public IDPKStampAnnotation {
public:
    CDPKStampAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    int GetIcon() override { return m_icon; }

private:
    friend class CDPKStampAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    int m_icon = 0;
};

// RD: four differences in DPKRect order (left, top, right, bottom), a
// non-number counting 0; nothing for an array shorter than four.
void DPKReadRectDifferences(const CDPKDict& dict, DPKRect& differences);
