#include "Engine/PDF/Annot/ShapeAnnots.h"

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/NoteAnnots.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

constexpr int kQuadNumbers = 8;

// A vector's data and its size in units of per; null and 0 when empty.
int Points(const std::vector<double>& values, const double** out, int per)
{
    if (out != nullptr)
        *out = values.empty() ? nullptr : values.data();
    return static_cast<int>(values.size()) / per;
}

// The entries every shape may carry: IC, BS and, when asked, BE and LE.
struct ShapeEntries {
    std::vector<double>* interior = nullptr;
    double* width = nullptr;
    std::vector<double>* dashes = nullptr;
    bool* cloudy = nullptr;
    double* intensity = nullptr;
    int* lineStart = nullptr;
    int* lineEnd = nullptr;
};

void ReadShapeEntries(const CDPKDict& dict, const ShapeEntries& entries)
{
    CDPKValue value;
    if (entries.lineStart != nullptr) {
        dict.Get(value, DPKNames::LE);
        if (const CDPKArray* le = value.GetArray(); le != nullptr)
            DPKReadLineEndings(*le, *entries.lineStart, *entries.lineEnd);
    }
    dict.Get(value, DPKNames::IC);
    if (const CDPKArray* ic = value.GetArray(); ic != nullptr)
        *entries.interior = DPKReadColorArray(*ic);
    dict.Get(value, DPKNames::BS);
    if (const CDPKDict* bs = value.GetDict(); bs != nullptr)
        DPKReadBorderStyle(*bs, *entries.width, *entries.dashes);
    if (entries.cloudy != nullptr) {
        dict.Get(value, DPKNames::BE);
        if (const CDPKDict* be = value.GetDict(); be != nullptr)
            DPKReadBorderEffect(*be, *entries.cloudy, *entries.intensity);
    }
}

} // namespace

void* CDPKMarkupAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceTextMarkup)
        return static_cast<IDPKTextMarkupAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

int CDPKMarkupAnnot::GetQuadPoints(const double** points) { return Points(m_quadPoints, points, kQuadNumbers); }

void CDPKMarkupAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::QuadPoints);
    if (const CDPKArray* quads = value.GetArray(); quads != nullptr)
        m_quadPoints = DPKReadQuadPoints(*quads, m_rect);
}

void* CDPKInkAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceInk)
        return static_cast<IDPKInkAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

int CDPKInkAnnot::GetStroke(unsigned index, const double** points)
{
    if (index >= m_strokes.size()) {
        if (points != nullptr)
            *points = nullptr;
        return 0;
    }
    return Points(m_strokes[index], points, 2);
}

void CDPKInkAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::BS);
    if (const CDPKDict* bs = value.GetDict(); bs != nullptr)
        DPKReadBorderStyle(*bs, m_borderWidth, m_dash);
    dict->Get(value, DPKNames::InkList);
    if (const CDPKArray* ink = value.GetArray(); ink != nullptr)
        DPKReadInkList(*ink, m_strokes);
}

void* CDPKLineAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceLine)
        return static_cast<IDPKLineAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

int CDPKLineAnnot::GetInteriorColor(const double** components) { return Points(m_interior, components, 1); }

void CDPKLineAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::L);
    if (const CDPKArray* line = value.GetArray(); line != nullptr)
        DPKReadLinePoints(*line, m_line);
    ShapeEntries entries;
    entries.interior = &m_interior;
    entries.width = &m_borderWidth;
    entries.dashes = &m_dash;
    entries.lineStart = &m_lineStart;
    entries.lineEnd = &m_lineEnd;
    ReadShapeEntries(*dict, entries);
}

void* CDPKSquareCircleAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceSquareCircle)
        return static_cast<IDPKSquareCircleAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

int CDPKSquareCircleAnnot::GetInteriorColor(const double** components) { return Points(m_interior, components, 1); }

void CDPKSquareCircleAnnot::GetRectDifferences(DPKRect* differences)
{
    if (differences != nullptr)
        *differences = m_differences;
}

void CDPKSquareCircleAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    ShapeEntries entries;
    entries.interior = &m_interior;
    entries.width = &m_borderWidth;
    entries.dashes = &m_dash;
    entries.cloudy = &m_cloudy;
    entries.intensity = &m_intensity;
    ReadShapeEntries(*dict, entries);
    DPKReadRectDifferences(*dict, m_differences);
}

void* CDPKPolygonAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfacePolygon)
        return static_cast<IDPKPolygonAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

int CDPKPolygonAnnot::GetVertices(const double** points) { return Points(m_vertices, points, 2); }

int CDPKPolygonAnnot::GetInteriorColor(const double** components) { return Points(m_interior, components, 1); }

void CDPKPolygonAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue value;
    dict->Get(value, DPKNames::Vertices);
    if (const CDPKArray* vertices = value.GetArray(); vertices != nullptr)
        m_vertices = DPKReadVertices(*vertices);
    ShapeEntries entries;
    entries.interior = &m_interior;
    entries.width = &m_borderWidth;
    entries.dashes = &m_dash;
    entries.cloudy = &m_cloudy;
    entries.intensity = &m_intensity;
    entries.lineStart = &m_lineStart;
    entries.lineEnd = &m_lineEnd;
    ReadShapeEntries(*dict, entries);
}
