/*
 * Sets the fixed-print placement of a watermark by writing the annotation's private fields and
 * then marking it changed. Offsets are clamped on the way in; the matrix is taken as given.
 */
#include "Engine/PDF/Annot/WatermarkEditor.h"

#include "Engine/PDF/Annot/WatermarkAnnot.h"

namespace {

constexpr int kWatermarkMatrixNumbers = 6;

// An offset is a fraction of the page: held to 0-1 (NaN counts 0).
double ClampOffset(double offset) { return offset > 1 ? 1 : offset >= 0 ? offset : 0; }

} // namespace

CDPKWatermarkAnnotEditor::CDPKWatermarkAnnotEditor(CDPKWatermarkAnnot* annotation) : CDPKAnnotationEditor(annotation)
{
}

CDPKWatermarkAnnot* CDPKWatermarkAnnotEditor::Watermark() const { return static_cast<CDPKWatermarkAnnot*>(m_target); }

void* CDPKWatermarkAnnotEditor::QueryInterface(int id) { return CDPKAnnotationEditor::QueryInterface(id); }

void CDPKWatermarkAnnotEditor::SetMatrix(const double* matrix)
{
    // Null removes the matrix, after which GetMatrix returns null. Any other pointer must lead to
    // six readable numbers.
    if (matrix == nullptr)
        Watermark()->m_matrix.clear();
    else
        Watermark()->m_matrix.assign(matrix, matrix + kWatermarkMatrixNumbers);
    MarkChanged();
}

void CDPKWatermarkAnnotEditor::SetHorizontalOffset(double offset)
{
    // Here 1.5 is stored as 1 and -0.2 as 0. A tiny value such as 0.00005 is kept, but the
    // annotation's WriteKind treats it as no offset.
    Watermark()->m_h = ClampOffset(offset);
    MarkChanged();
}

void CDPKWatermarkAnnotEditor::SetVerticalOffset(double offset)
{
    Watermark()->m_v = ClampOffset(offset);
    MarkChanged();
}
