// CDPKWatermarkAnnot: a Watermark annotation and the fixed-print placement
// of its mark (FixedPrint: Matrix, H, V).
#pragma once

#include <vector>

#include "Engine/PDF/Annot/Annotation.h"

// Keeps a watermark's placement as an optional matrix and two offsets, which Read loads, the
// friend editor changes and WriteKind stores. GetMatrix gives null unless exactly six numbers are
// held, so an empty vector stands for no matrix; its pointer leads into the field itself.
class CDPKWatermarkAnnot final : public CDPKAnnotation, public IDPKWatermarkAnnotation {
public:
    CDPKWatermarkAnnot(IDPKAnnotOwner* owner, int kind) : CDPKAnnotation(owner, kind) {}

    void* QueryInterface(int id) override;
    const double* GetMatrix() override { return m_matrix.size() == 6 ? m_matrix.data() : nullptr; }
    double GetHorizontalOffset() override { return m_h; }
    double GetVerticalOffset() override { return m_v; }

private:
    friend class CDPKWatermarkAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    std::vector<double> m_matrix;
    double m_h = 0;
    double m_v = 0;
};
