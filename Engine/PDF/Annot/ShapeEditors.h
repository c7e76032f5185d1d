// The editors of the markup kinds that describe geometry: the
// quadrilaterals of the text-markup kinds, Ink strokes, a Line's endpoints,
// Polygon and PolyLine vertices, and the interior colour, border effect,
// line endings and rectangle differences the shapes share.
#pragma once

#include "Engine/PDF/Annot/AnnotEditor.h"

class CDPKInkAnnot;
class CDPKLineAnnot;
class CDPKMarkupAnnot;
class CDPKPolygonAnnot;
class CDPKSquareCircleAnnot;

class CDPKMarkupAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKTextMarkupAnnotationEditor {
public:
    explicit CDPKMarkupAnnotEditor(CDPKMarkupAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetQuadPoints(unsigned count, const DPKQuad* quads) override;
};

class CDPKInkAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKInkAnnotationEditor {
public:
    explicit CDPKInkAnnotEditor(CDPKInkAnnot* annotation);
    void* QueryInterface(int id) override;
    // Null points with a count make an empty stroke.
    void AddStroke(const DPKPoint* points, unsigned count) override;
    void InsertStroke(unsigned index, const DPKPoint* points, unsigned count) override;
    void RemoveStroke(unsigned index) override;
    void MoveStroke(unsigned from, unsigned to) override;

private:
    CDPKInkAnnot* Ink() const;
};

class CDPKLineAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKLineAnnotationEditor {
public:
    explicit CDPKLineAnnotEditor(CDPKLineAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetLine(const double* line) override;
    void SetInteriorColor(const double* values, unsigned count) override;
    void SetLineEnding(int code, int which) override;

private:
    CDPKLineAnnot* Line() const;
};

class CDPKPolygonAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKPolygonAnnotationEditor {
public:
    explicit CDPKPolygonAnnotEditor(CDPKPolygonAnnot* annotation);
    void* QueryInterface(int id) override;
    // Null points count as none.
    void SetVertices(const DPKPoint* points, unsigned count) override;
    void SetInteriorColor(const double* values, unsigned count) override;
    void SetBorderEffect(int flag, double intensity) override;
    void SetLineEnding(int code, int which) override;

private:
    CDPKPolygonAnnot* Polygon() const;
};

class CDPKSquareCircleAnnotEditor final : public CDPKMarkupBaseEditor, public IDPKSquareCircleAnnotationEditor {
public:
    explicit CDPKSquareCircleAnnotEditor(CDPKSquareCircleAnnot* annotation);
    void* QueryInterface(int id) override;
    void SetInteriorColor(const double* values, unsigned count) override;
    void SetBorderEffect(int flag, double intensity) override;
    int SetRectDifferences(const DPKRect& differences) override;

private:
    CDPKSquareCircleAnnot* Shape() const;
};
