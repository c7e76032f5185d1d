// CDPKWatermarkAnnotEditor: the editor of a Watermark annotation's
// fixed-print placement: its matrix and its two offsets.
#pragma once

#include "Engine/PDF/Annot/AnnotEditor.h"

class CDPKWatermarkAnnot;

class CDPKWatermarkAnnotEditor final : public CDPKAnnotationEditor, public IDPKWatermarkAnnotationEditor {
public:
    explicit CDPKWatermarkAnnotEditor(CDPKWatermarkAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetMatrix(const double* matrix) override;
    void SetHorizontalOffset(double offset) override;
    void SetVerticalOffset(double offset) override;

private:
    CDPKWatermarkAnnot* Watermark() const;
};
