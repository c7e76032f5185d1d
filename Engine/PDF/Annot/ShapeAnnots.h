// The markup annotations that describe geometry on the page: the four
// text-markup kinds (Highlight, Underline, Squiggly, StrikeOut) with their
// quadrilaterals, Ink strokes, Line, Square and Circle, Polygon and
// PolyLine.
#pragma once

#include <vector>

#include "Engine/PDF/Annot/MarkupAnnot.h"

// Holds the geometry of each shape kind in private fields, mostly flat arrays of doubles, and
// hands it out through that kind's read-only interface. The one friend of each class is its
// editor, which writes those fields directly and then calls MarkChanged, so the getters show an
// edit at once. Each class also overrides Read and WriteKind, the pair that links its fields to
// the annotation dictionary. The fields start empty or zero, so an annotation with no such data
// still answers its getters.
class CDPKMarkupAnnot final : public CDPKMarkupBase, public IDPKTextMarkupAnnotation {
public:
    CDPKMarkupAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    int GetQuadPoints(const double** points) override;

private:
    friend class CDPKMarkupAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    std::vector<double> m_quadPoints;
};

class CDPKInkAnnot final : public CDPKMarkupBase, public IDPKInkAnnotation {
public:
    CDPKInkAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    int GetStrokeCount() override { return static_cast<int>(m_strokes.size()); }
    int GetStroke(unsigned index, const double** points) override;

private:
    friend class CDPKInkAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    // One inner vector for each stroke, with its points flattened to x, y pairs: a stroke of three
    // points holds six numbers. An inner vector may be empty, since the editor stores an empty
    // stroke when it is given null points. The order of the strokes counts, as the editor
    // addresses them by index.
    std::vector<std::vector<double>> m_strokes;
};

class CDPKLineAnnot final : public CDPKMarkupBase, public IDPKLineAnnotation {
public:
    CDPKLineAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    // Null unless exactly four numbers are stored, so a caller can read all four without asking
    // for a length. The pointer leads into m_line and is not a copy: a later SetLine on the editor
    // changes what it shows.
    const double* GetLine() override { return m_line.size() == 4 ? m_line.data() : nullptr; }
    int GetInteriorColor(const double** components) override;
    // The editor's SetLineEnding uses the same choice: a nonzero selector there writes the field
    // that true reads here.
    int GetLineEnding(bool start) override { return start ? m_lineStart : m_lineEnd; }

private:
    friend class CDPKLineAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    std::vector<double> m_line;
    std::vector<double> m_interior;
    // Both endings are plain codes that the editor stores unchecked; 0 is the value until
    // something sets them.
    int m_lineStart = 0;
    int m_lineEnd = 0;
};

class CDPKSquareCircleAnnot final : public CDPKMarkupBase, public IDPKSquareCircleAnnotation {
public:
    CDPKSquareCircleAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    int GetInteriorColor(const double** components) override;
    bool GetBorderEffectStyle() override { return m_cloudy; }
    double GetBorderEffectIntensity() override { return m_intensity; }
    void GetRectDifferences(DPKRect* differences) override;

private:
    friend class CDPKSquareCircleAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    std::vector<double> m_interior;
    bool m_cloudy = false;
    double m_intensity = 0;
    // The editor replaces this only after DPKRectDifferencesFit accepts the new value for the
    // annotation's rectangle at that moment.
    DPKRect m_differences;
};

class CDPKPolygonAnnot final : public CDPKMarkupBase, public IDPKPolygonAnnotation {
public:
    CDPKPolygonAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;
    int GetVertices(const double** points) override;
    int GetInteriorColor(const double** components) override;
    bool GetBorderEffectStyle() override { return m_cloudy; }
    double GetBorderEffectIntensity() override { return m_intensity; }
    int GetLineEnding(bool start) override { return start ? m_lineStart : m_lineEnd; }

private:
    friend class CDPKPolygonAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    int m_lineStart = 0;
    int m_lineEnd = 0;
    // Points flattened to x, y pairs, as in an ink stroke: four vertices take eight numbers.
    // SetVertices replaces the whole list, and null points leave it empty.
    std::vector<double> m_vertices;
    std::vector<double> m_interior;
    bool m_cloudy = false;
    // Values set through the editor pass DPKClampIntensity first. It is kept apart from m_cloudy,
    // so it can be nonzero while the flag is false.
    double m_intensity = 0;
};
