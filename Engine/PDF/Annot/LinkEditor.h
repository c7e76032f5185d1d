// CDPKLinkAnnotEditor: the editor of a Link annotation: its highlight mode
// and the quadrilaterals of its text. The link's action is not edited.
#pragma once

#include "Engine/PDF/Annot/AnnotEditor.h"

class CDPKLinkAnnot;

class CDPKLinkAnnotEditor final : public CDPKAnnotationEditor, public IDPKLinkAnnotationEditor {
public:
    explicit CDPKLinkAnnotEditor(CDPKLinkAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetHighlightMode(int mode) override;
    int SetQuadPoints(unsigned count, const DPKQuad* quads) override;
};
