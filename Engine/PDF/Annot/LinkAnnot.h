// CDPKLinkAnnot: a Link annotation: a clickable rectangle of the page with
// the action its Dest or A makes, the highlight mode and the
// quadrilaterals that outline the link's text.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Action/Action.h"
#include "Engine/PDF/Annot/Annotation.h"

// Highlight modes.
constexpr int kDPKHighlightInvert = 0;
constexpr int kDPKHighlightNone = 1;
constexpr int kDPKHighlightOutline = 2;
constexpr int kDPKHighlightPush = 3;

class CDPKLinkAnnot final : public CDPKAnnotation, public IDPKLinkAnnotation {
public:
    CDPKLinkAnnot(IDPKAnnotOwner* owner, int kind) : CDPKAnnotation(owner, kind) {}

    void* QueryInterface(int id) override;
    int GetHighlightMode() override { return m_highlightMode; }
    int GetQuadPoints(const double** points) override;

    // The link's action, owned; null when Dest and A give none.
    CDPKAction* Action() const { return m_action.get(); }

private:
    friend class CDPKLinkAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    std::unique_ptr<CDPKAction> m_action;
    std::vector<double> m_quadPoints;
    int m_highlightMode = kDPKHighlightInvert;
};
