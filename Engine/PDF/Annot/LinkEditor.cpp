/*
 * Stores the edited highlight mode and quadrilaterals directly in the link's private fields, which
 * CDPKLinkAnnot opens to it as a friend.
 */
#include "Engine/PDF/Annot/LinkEditor.h"

#include "Engine/PDF/Annot/LinkAnnot.h"

CDPKLinkAnnotEditor::CDPKLinkAnnotEditor(CDPKLinkAnnot* annotation) : CDPKAnnotationEditor(annotation) {}

// Both bases declare QueryInterface; this one override answers callers that hold either type.
void* CDPKLinkAnnotEditor::QueryInterface(int id) { return CDPKAnnotationEditor::QueryInterface(id); }

void CDPKLinkAnnotEditor::SetHighlightMode(int mode)
{
    static_cast<CDPKLinkAnnot*>(m_target)->m_highlightMode = mode;
    MarkChanged();
}

int CDPKLinkAnnotEditor::SetQuadPoints(unsigned count, const DPKQuad* quads)
{
    auto* link = static_cast<CDPKLinkAnnot*>(m_target);
    if (!DPKStoreQuadPoints(link->GetRect(nullptr), quads, count, link->m_quadPoints))
        return 0;
    MarkChanged();
    return 1;
}
