/*
 * Moves the text markup, ink, line, square or circle and polygon annotations between their
 * dictionary and members. Geometry and colours are held as flat vectors of doubles, and the
 * getters return a pointer into the vector with a count in points, quadrilaterals or components.
 * Read runs the base class's Read first, then takes the kind's own entries, with ReadShapeEntries
 * serving the kinds that share colour and border. WriteKind sends the members back after edits,
 * but where a shape has no points of its own, it leaves the file's geometry in place. Pointers
 * from the getters last only as long as the vector stays unchanged.
 */
#include "Engine/PDF/Annot/ShapeAnnots.h"

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/NoteAnnots.h"
#include "Engine/PDF/Annot/ShapeEditors.h"
#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

// Four corners of x and y make one quadrilateral.
constexpr int kShapeQuadNumbers = 8;

// A vector's data and its size in units of per; null and 0 when empty.
int Points(const std::vector<double>& values, const double** out, int per)
{
    // A null out is allowed, for callers that want just the count.
    if (out != nullptr)
        *out = values.empty() ? nullptr : values.data();
    // Whole units only: 16 numbers at 8 per unit are 2 quadrilaterals, and 5 numbers at 2 per unit
    // are 2 points with the last number not counted.
    return static_cast<int>(values.size()) / per;
}

// The entries every shape may carry: IC, BS and, when asked, BE and LE.
struct ShapeEntries {
    // A caller must set interior, width and dashes, because ReadShapeEntries writes through them
    // without a test once IC or BS is present. The other four are optional but go in pairs: cloudy
    // with intensity, lineStart with lineEnd.
    std::vector<double>* interior = nullptr;
    double* width = nullptr;
    std::vector<double>* dashes = nullptr;
    bool* cloudy = nullptr;
    double* intensity = nullptr;
    int* lineStart = nullptr;
    int* lineEnd = nullptr;
};

// Fills the caller's members through the pointers. An entry that is missing or of the wrong type
// leaves its member at the value it had.
void ReadShapeEntries(const CDPKDict& dict, const ShapeEntries& entries)
{
    CDPKValue value;
    // Testing lineStart stands for both ends, and lineEnd is then used unchecked.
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

// IC: no colour removes it, 1, 3 or 4 components are written, another
// count leaves it.
void WriteInterior(CDPKObjectOwner* owner, CDPKDict& dict, const std::vector<double>& interior)
{
    if (interior.empty())
        dict.Remove(DPKNames::IC);
    else
        DPKWriteColorArray(owner, dict, interior.data(), static_cast<int>(interior.size()), true);
}

// key set to a new array of the numbers as reals.
void WriteNumbers(CDPKObjectOwner* owner, CDPKDict& dict, const char* key, const std::vector<double>& numbers)
{
    CDPKValue value;
    DPKMakeRealArray(value, owner, numbers.data(), numbers.size());
    // Without an array the old entry stays. An empty vector is not filtered out here, so callers
    // with optional geometry test for it before calling.
    if (value.IsArray())
        dict.Set(key, value);
}

} // namespace

// The casts pick the exact interface before the pointer turns into a void*, because the interfaces
// and the markup base sit at different places in the object. The other shapes below do the same.
void* CDPKMarkupAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceTextMarkup)
        return static_cast<IDPKTextMarkupAnnotation*>(this);
    if (id == kDPKAnnotInterfaceTextMarkupEditor)
        return DPKKindEditor<IDPKTextMarkupAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKMarkupAnnot::NewEditor() { return new CDPKMarkupAnnotEditor(this); }

void CDPKMarkupAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    // Without quadrilaterals (none read, or refused) the file's stay.
    if (dict != nullptr && owner != nullptr && !m_quadPoints.empty())
        DPKWriteQuadPoints(owner, *dict, m_quadPoints.data(), GetQuadPoints(nullptr));
}

// The count is in quadrilaterals, not numbers, and WriteKind passes that same count on to
// DPKWriteQuadPoints: 24 numbers give 3.
int CDPKMarkupAnnot::GetQuadPoints(const double** points) { return Points(m_quadPoints, points, kShapeQuadNumbers); }

// The base class must read first, since the quadrilaterals are read with the annotation's m_rect
// at hand as well as from m_dictionary.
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
    if (id == kDPKAnnotInterfaceInkEditor)
        return DPKKindEditor<IDPKInkAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKInkAnnot::NewEditor() { return new CDPKInkAnnotEditor(this); }

void CDPKInkAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    // Without strokes the file's InkList stays; the rectangle, colour and
    // flags are written all the same (WriteShared), so no edit is lost.
    if (dict == nullptr || owner == nullptr || m_strokes.empty())
        return;
    CDPKValue list;
    // The list is built anew and reaches the dictionary only at the end, so if no array can be
    // made the file's InkList is still there.
    CDPKArray::Create(list, owner, 0, 0, 0);
    CDPKArray* array = list.GetArray();
    if (array == nullptr)
        return;
    // InkList is an array of arrays, one for each stroke: strokes of 2 and 3 points become inner
    // arrays of 4 and 6 numbers, in drawing order.
    for (const std::vector<double>& stroke : m_strokes) {
        CDPKValue points;
        DPKMakeRealArray(points, owner, stroke.data(), stroke.size());
        array->Append(points);
    }
    dict->Set(DPKNames::InkList, list);
}

int CDPKInkAnnot::GetStroke(unsigned index, const double** points)
{
    // The index is unsigned, so one comparison also catches a negative number passed in. The out
    // pointer is cleared too, so that the caller is not left with an old one. A stroke without
    // points gives the same null and 0.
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
    // BS is read directly and not through ReadShapeEntries, which would need a place for an
    // interior colour that this kind does not have.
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
    if (id == kDPKAnnotInterfaceLineEditor)
        return DPKKindEditor<IDPKLineAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKLineAnnot::NewEditor() { return new CDPKLineAnnotEditor(this); }

// Writes the endpoints, interior colour and line endings. The border width and dashes that Read
// fills are not written in this method.
void CDPKLineAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    // A line whose endpoints were never given keeps the file's L.
    if (m_line.size() == 4)
        WriteNumbers(owner, *dict, DPKNames::L, m_line);
    WriteInterior(owner, *dict, m_interior);
    DPKWriteLineEndings(owner, *dict, m_lineStart, m_lineEnd);
}

int CDPKLineAnnot::GetInteriorColor(const double** components) { return Points(m_interior, components, 1); }

// The endpoints are read here and the shared entries through ReadShapeEntries, both from
// m_dictionary, so the base call comes first.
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
    // cloudy and intensity stay null, so a BE entry on a line is not read.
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
    if (id == kDPKAnnotInterfaceSquareCircleEditor)
        return DPKKindEditor<IDPKSquareCircleAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKSquareCircleAnnot::NewEditor() { return new CDPKSquareCircleAnnotEditor(this); }

// Each entry is written from the members on every call. RD has no empty state, so untouched
// differences go out as the numbers held in m_differences.
void CDPKSquareCircleAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    WriteInterior(owner, *dict, m_interior);
    DPKWriteBorderEffect(owner, *dict, m_cloudy, m_intensity);
    // The order left, top, right, bottom must match DPKReadRectDifferences, or the margins would
    // change sides at each save and load.
    WriteNumbers(owner, *dict, DPKNames::RD,
                 {m_differences.left, m_differences.top, m_differences.right, m_differences.bottom});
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
    // The line ending pointers stay null, as a closed shape has no ends, and LE is therefore
    // skipped.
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
    if (id == kDPKAnnotInterfacePolygonEditor)
        return DPKKindEditor<IDPKPolygonAnnotationEditor>(GetEditor());
    return CDPKMarkupBase::QueryInterface(id);
}

CDPKAnnotationEditor* CDPKPolygonAnnot::NewEditor() { return new CDPKPolygonAnnotEditor(this); }

// Vertices are guarded against being emptied, but the interior colour is not: an empty m_interior
// removes IC from the dictionary.
void CDPKPolygonAnnot::WriteKind()
{
    CDPKDict* dict = m_dictionary.GetDict();
    CDPKObjectOwner* owner = ObjectOwner();
    if (dict == nullptr || owner == nullptr)
        return;
    // No vertices given keeps the file's.
    if (!m_vertices.empty())
        WriteNumbers(owner, *dict, DPKNames::Vertices, m_vertices);
    WriteInterior(owner, *dict, m_interior);
    DPKWriteBorderEffect(owner, *dict, m_cloudy, m_intensity);
    DPKWriteLineEndings(owner, *dict, m_lineStart, m_lineEnd);
}

// The vector holds x and y in turn, so 8 numbers are reported as 4 vertices.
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
    // The result replaces the whole vector, while a missing Vertices entry leaves it empty and
    // WriteKind then does not touch the key.
    if (const CDPKArray* vertices = value.GetArray(); vertices != nullptr)
        m_vertices = DPKReadVertices(*vertices);
    // This kind sets all seven pointers, so the cloudy border and the line endings are both read.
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
