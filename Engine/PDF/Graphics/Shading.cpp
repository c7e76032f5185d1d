/*
 * Builds shading objects from their dictionaries. Create picks the class by ShadingType, runs its
 * Load and, if that succeeds, hands over the colour space and adds the background and bounding
 * box. Types 1 to 3 keep their geometry and functions for later evaluation. Types 4 to 7 read
 * packed vertices from the data stream and convert their colours to RGB while loading; lattices
 * and patches are broken up into separate triangles, while type 4 vertices keep their edge flags.
 */
#include "Engine/PDF/Graphics/Shading.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Graphics/ColorSpace.h"
#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

constexpr int kShadingFeature = 3;
constexpr int kDefaultBits = 8;

// The array under key when it has exactly count elements, else null.
const CDPKArray* ArrayOfSize(const CDPKDict* dict, const char* key, int count, CDPKValue& holder)
{
    // The value is read into the caller's holder so that it stays alive while the returned array
    // pointer is in use.
    dict->Get(holder, key);
    const CDPKArray* array = holder.GetArray();
    return array != nullptr && array->GetCount() == count ? array : nullptr;
}

// A missing or non-integer width counts as 8 bits.
int BitsOf(const CDPKDict* dict, const char* key)
{
    CDPKValue value;
    dict->Get(value, key);
    return value.IsInteger() ? value.GetInteger() : kDefaultBits;
}

// A raw value of bits bits within [min, max]; the divisor is 2^bits, so a
// range of 2^bits maps raw values to themselves.
double DecodeValue(uint32_t raw, int bits, double min, double max)
{
    const double full = std::ldexp(1.0, bits);
    if (raw == 0)
        return min;
    if (raw >= full)
        return max;
    return min + raw * (max - min) / full;
}

// "Extend" as two booleans; anything else leaves both false.
void ReadExtend(const CDPKDict* dict, bool& start, bool& end)
{
    CDPKValue holder;
    start = end = false;
    const CDPKArray* array = ArrayOfSize(dict, DPKNames::Extend, 2, holder);
    if (array == nullptr)
        return;
    CDPKValue element;
    array->GetAt(element, 0);
    start = element.IsBool() && element.GetBool();
    array->GetAt(element, 1);
    end = element.IsBool() && element.GetBool();
}

// "Domain" as [t0 t1]; [0 1] unless it holds exactly two numbers.
void ReadParameterDomain(const CDPKDict* dict, double& t0, double& t1)
{
    CDPKValue domain;
    dict->Get(domain, DPKNames::Domain);
    double values[2];
    if (DPKReadNumbers(domain, 2, true, values)) {
        t0 = values[0];
        t1 = values[1];
    } else {
        t0 = 0;
        t1 = 1;
    }
}

} // namespace

// The functions belong to the shading alone, while the colour space is one counted reference taken
// over from Create. Functions stored before a failed load are freed here too.
CDPKShading::~CDPKShading()
{
    for (int i = 0; i < m_functionCount; ++i)
        delete m_functions[i];
    if (m_colorSpace != nullptr)
        m_colorSpace->Release();
}

// Returns a shading that the caller owns, or null when the type, the colour space or the
// subclass's Load is refused. Only types 4 to 7 use data.
CDPKShading* CDPKShading::Create(const CDPKValue& value, CDPKByteStream* data)
{
    CDPKValue dictValue;
    if (value.IsStream())
        DPKStreamDict(dictValue, value);
    else if (value.IsDict())
        dictValue = value;
    const CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return nullptr;

    CDPKValue type;
    dict->Get(type, DPKNames::ShadingType);
    if (!type.IsInteger())
        return nullptr;
    const int shadingType = type.GetInteger();
    if (shadingType < 1 || shadingType > 7)
        return nullptr;

    CDPKValue spaceValue;
    dict->Get(spaceValue, DPKNames::ColorSpace);
    CDPKColorSpace* space = CDPKColorSpace::Create(spaceValue);
    if (space == nullptr)
        return nullptr;
    // This reference belongs to Create until the shading takes it over, so the failure returns
    // below have to release it.
    space->AddRef();
    // A Pattern space has no colours of its own to shade with.
    if (space->GetFamily() == kDPKFamilyPattern) {
        space->Release();
        return nullptr;
    }

    std::unique_ptr<CDPKShading> shading;
    bool loaded = false;
    switch (shadingType) {
    case 1: {
        auto* s = new (std::nothrow) CDPKFunctionShading;
        shading.reset(s);
        loaded = s != nullptr && s->Load(dict);
        break;
    }
    case 2: {
        auto* s = new (std::nothrow) CDPKAxialShading;
        shading.reset(s);
        loaded = s != nullptr && s->Load(dict);
        break;
    }
    case 3: {
        auto* s = new (std::nothrow) CDPKRadialShading;
        shading.reset(s);
        loaded = s != nullptr && s->Load(dict);
        break;
    }
    default: {
        auto* s = new (std::nothrow) CDPKMeshShading;
        shading.reset(s);
        if (s != nullptr) {
            // The space is only lent for the duration of Load, without a second reference.
            s->m_colorSpace = space; // the vertex colours convert through it
            // Load chooses its reader by this type, so it must be set beforehand.
            s->m_shadingType = shadingType;
        }
        loaded = s != nullptr && s->Load(dict, data);
        // Takes the lent space back. If it stayed set after a failed load, the destructor would
        // release it and so would the failure branch below.
        if (s != nullptr)
            s->m_colorSpace = nullptr;
        break;
    }
    }
    if (!loaded) {
        space->Release();
        return nullptr;
    }

    shading->m_shadingType = shadingType;
    // The reference taken above passes to the shading, whose destructor releases it.
    shading->m_colorSpace = space;
    const int components = space->GetComponentCount();
    CDPKValue holder;
    // A background counts only with exactly one number per component, and for at most 8
    // components; otherwise the shading is built without one.
    if (const CDPKArray* background = ArrayOfSize(dict, DPKNames::Background, components, holder);
        background != nullptr && components <= 8) {
        for (int i = 0; i < components; ++i)
            shading->m_background[i] = background->GetNumberAt(i);
        shading->m_hasBackground = true;
    }
    if (const CDPKArray* box = ArrayOfSize(dict, DPKNames::BBox, 4, holder); box != nullptr) {
        for (int i = 0; i < 4; ++i)
            shading->m_bbox[i] = box->GetNumberAt(i);
        shading->m_hasBBox = true;
    }
    return shading.release();
}

bool CDPKShading::LoadFunctions(const CDPKValue& value)
{
    // The pointer is loaded once into a local, so the one tested is the one called even if another
    // thread changes it in between. The call comes before parsing, so it happens even when the
    // functions turn out to be unusable.
    if (const DPKFeatureCallbackFn callback = DPKFeatureCallback.load(std::memory_order_acquire))
        callback(kShadingFeature);
    // One record serves the whole array, so the sample budget is shared by its functions and does
    // not start afresh for each.
    DPKFunctionLoad load;
    if (const CDPKArray* array = value.GetArray(); array != nullptr) {
        const int count = array->GetCount();
        if (count < 1 || count > kMaxFunctions)
            return false;
        CDPKValue element;
        for (int i = 0; i < count; ++i) {
            array->GetAt(element, i);
            CDPKFunction* function = CDPKFunction::Create(element, load);
            if (function == nullptr)
                return false;
            // Stored at once, so that the destructor frees the functions already created when a
            // later element fails.
            m_functions[m_functionCount++] = function;
        }
        return true;
    }
    CDPKFunction* function = CDPKFunction::Create(value, load);
    if (function == nullptr)
        return false;
    m_functions[m_functionCount++] = function;
    return true;
}

// Function j writes from out[j] on. Several one-output functions fill one component each, and a
// single function with several outputs fills them all. Ascending order matters: if a function has
// more outputs than one, the next function overwrites the surplus. The buffer must also have room
// for the surplus of the last one.
void CDPKShading::Evaluate(const double* in, double* out) const
{
    for (int j = 0; j < m_functionCount; ++j)
        m_functions[j]->Evaluate(in, out + j);
}

// Axial shadings only; for other types out is left untouched.
void CDPKShading::EvalFunctionsA(double t, double* out) const
{
    if (m_shadingType != 2)
        return;
    // A full-size input array, so that a function with more than one input reads zeros after t and
    // not memory beyond a single double.
    double in[CDPKFunction::kMaxValues] = {t};
    Evaluate(in, out);
}

// The radial counterpart, which also leaves out untouched for other types.
void CDPKShading::EvalFunctionsB(double t, double* out) const
{
    if (m_shadingType != 3)
        return;
    double in[CDPKFunction::kMaxValues] = {t};
    Evaluate(in, out);
}

// Without a colour space the colour stays at 0, 0, 0.
uint32_t CDPKShading::PackColor(const double* components) const
{
    double rgb[3] = {0, 0, 0};
    if (m_colorSpace != nullptr)
        m_colorSpace->ToRGB(components, rgb, 0);
    uint8_t bgra[4];
    DPKPackRGB(rgb[0], rgb[1], rgb[2], bgra);
    // Shifting, as opposed to copying memory, puts bgra[0] in the lowest byte whatever the
    // machine's byte order.
    return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

bool CDPKFunctionShading::Load(const CDPKDict* dict)
{
    CDPKValue value;
    dict->Get(value, DPKNames::Domain);
    double d[4];
    if (DPKReadNumbers(value, 4, true, d)) {
        // The entry lists both limits of the first input and then both of the second, but the
        // member holds the two lower limits before the two upper ones: [0 2 5 9] is stored as 0,
        // 5, 2, 9. If the four numbers cannot be read, the member keeps its default.
        domain[0] = d[0];
        domain[1] = d[2];
        domain[2] = d[1];
        domain[3] = d[3];
    }
    CDPKValue holder;
    if (const CDPKArray* m = ArrayOfSize(dict, DPKNames::Matrix, 6, holder); m != nullptr)
        matrix = DPKMatrix{m->GetNumberAt(0), m->GetNumberAt(1), m->GetNumberAt(2),
                           m->GetNumberAt(3), m->GetNumberAt(4), m->GetNumberAt(5)};
    dict->Get(value, DPKNames::Function);
    return LoadFunctions(value);
}

// The part that axial and radial shadings share. Coords and the functions are required; the
// parameter domain and Extend fall back to defaults and cannot fail the load.
bool CDPKShading::LoadAxis(const CDPKDict* dict, int coordCount, double* coords, double& t0, double& t1,
                           bool& extendStart, bool& extendEnd)
{
    CDPKValue holder;
    const CDPKArray* array = ArrayOfSize(dict, DPKNames::Coords, coordCount, holder);
    if (array == nullptr)
        return false;
    for (int i = 0; i < coordCount; ++i)
        coords[i] = array->GetNumberAt(i);
    ReadParameterDomain(dict, t0, t1);
    ReadExtend(dict, extendStart, extendEnd);
    CDPKValue function;
    dict->Get(function, DPKNames::Function);
    return LoadFunctions(function);
}

bool CDPKAxialShading::Load(const CDPKDict* dict)
{
    double c[4];
    if (!LoadAxis(dict, 4, c, t0, t1, extendStart, extendEnd))
        return false;
    x0 = c[0];
    y0 = c[1];
    x1 = c[2];
    y1 = c[3];
    return true;
}

bool CDPKRadialShading::Load(const CDPKDict* dict)
{
    double c[6];
    if (!LoadAxis(dict, 6, c, t0, t1, extendStart, extendEnd))
        return false;
    x0 = c[0];
    y0 = c[1];
    r0 = c[2];
    x1 = c[3];
    y1 = c[4];
    r1 = c[5];
    return true;
}

// Fails only when a function is present but cannot be loaded. Vertex data that ends early is no
// failure: the vertices added up to then stay.
bool CDPKMeshShading::Load(const CDPKDict* dict, CDPKByteStream* data)
{
    const int coordBits = BitsOf(dict, DPKNames::BitsPerCoordinate);
    const int componentBits = BitsOf(dict, DPKNames::BitsPerComponent);
    const int flagBits = BitsOf(dict, DPKNames::BitsPerFlag);

    CDPKValue function;
    dict->Get(function, DPKNames::Function);
    const bool withFunctions = !function.IsNull() && !function.IsNone();
    if (withFunctions && !LoadFunctions(function))
        return false;

    // Without functions a vertex carries one value per component of the
    // space, converted through it; with them, one parameter.
    const int spaceComponents = m_colorSpace != nullptr ? m_colorSpace->GetComponentCount() : 3;
    // The functions are loaded before this point because they decide how many values are read per
    // vertex. The cap keeps the value indices within the range tables below.
    const int values = withFunctions ? 1 : std::min(spaceComponents, CDPKColorSpace::kMaxComponents);

    // Decode: x range, y range, then a range per value.
    constexpr int kMaxRanges = 2 + CDPKColorSpace::kMaxComponents;
    double ranges[kMaxRanges][2] = {};
    bool hasRange[kMaxRanges] = {};
    CDPKValue decode;
    dict->Get(decode, DPKNames::Decode);
    if (const CDPKArray* array = decode.GetArray(); array != nullptr && array->GetCount() >= 4) {
        // A short Decode still serves the ranges it covers. With three components, 5 pairs are
        // expected; 6 numbers cover x, y and the first component, and the other two keep their raw
        // values. A single element that is not a number discards the whole array.
        const int pairs = std::min(array->GetCount() / 2, 2 + values);
        bool numbers = true;
        CDPKValue element;
        for (int i = 0; i < 2 * pairs && numbers; ++i) {
            array->GetAt(element, i);
            numbers = element.IsNumber();
        }
        if (numbers) {
            for (int p = 0; p < pairs; ++p) {
                ranges[p][0] = array->GetNumberAt(2 * p);
                ranges[p][1] = array->GetNumberAt(2 * p + 1);
                hasRange[p] = true;
            }
        }
    }

    // Without data the mesh is valid but has no vertices.
    if (data == nullptr)
        return true;
    data->Reset();
    // Bits left from an earlier read would shift all the fields that follow.
    data->DropPendingBits();
    const auto read = [&](int bits, int range, double& out) {
        const int raw = data->ReadBits(bits);
        if (raw == -1)
            return false;
        // Going through uint32_t keeps a 32-bit value with its top bit set from turning negative.
        const auto value = static_cast<uint32_t>(raw);
        out = hasRange[range] ? DecodeValue(value, bits, ranges[range][0], ranges[range][1]) : double(value);
        return true;
    };
    // The && keeps the stream order, x before y, and reads nothing more once a read has failed.
    const auto readPoint = [&](MeshPoint& point) { return read(coordBits, 0, point.x) && read(coordBits, 1, point.y); };
    const auto readColor = [&](MeshColor& color) {
        for (int i = 0; i < values; ++i)
            if (!read(componentBits, 2 + i, color[i]))
                return false;
        return true;
    };
    // Type 5 has no edge flags, so it gets no flag reader. Types 6 and 7 share the last branch,
    // and LoadPatches tells them apart.
    if (m_shadingType == 4)
        LoadTriangles(readPoint, readColor, [&] { return data->ReadBits(flagBits); }, withFunctions);
    else if (m_shadingType == 5)
        LoadLattice(dict, readPoint, readColor, withFunctions);
    else
        LoadPatches(readPoint, readColor, [&] { return data->ReadBits(flagBits); }, withFunctions);
    data->Restore();
    return true;
}

DPKMeshVertex CDPKMeshShading::Vertex(int flag, const MeshPoint& point, const MeshColor& color,
                                      bool withFunctions) const
{
    DPKMeshVertex vertex{};
    vertex.flag = flag;
    vertex.x = point.x;
    vertex.y = point.y;
    double rgb[3] = {0, 0, 0};
    if (withFunctions) {
        // The function is applied here, at the vertex, so the mesh stores RGB and the parameter
        // itself is not kept.
        double in[CDPKFunction::kMaxValues] = {color[0]};
        // The extra kMaxFunctions entries are needed because Evaluate lets function j start
        // writing at out[j], so the last one can run past kMaxValues.
        double out[CDPKFunction::kMaxValues + kMaxFunctions] = {};
        Evaluate(in, out);
        if (m_colorSpace != nullptr)
            m_colorSpace->ToRGB(out, rgb, 0);
    } else if (m_colorSpace != nullptr) {
        m_colorSpace->ToRGB(color.data(), rgb, 0);
    }
    for (int i = 0; i < 3; ++i)
        vertex.rgb[i] = rgb[i];
    return vertex;
}

// False means that the vertex limit or the memory is exhausted. The loaders then stop and keep
// what they have.
bool CDPKMeshShading::Add(const DPKMeshVertex& vertex)
{
    if (m_vertices.size() >= kMaxVertices)
        return false;
    try {
        m_vertices.push_back(vertex);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

bool CDPKMeshShading::AddTriangle(const DPKMeshVertex& a, const DPKMeshVertex& b, const DPKMeshVertex& c)
{
    // Three vertices of flag 0 make a triangle of their own.
    if (m_vertices.size() + 3 > kMaxVertices)
        return false;
    // Room for all three was checked first, so the vertex limit cannot cut a triangle apart. The
    // flags are changed on copies because callers use the same vertex for several triangles.
    DPKMeshVertex corners[3] = {a, b, c};
    for (DPKMeshVertex& corner : corners) {
        corner.flag = 0;
        if (!Add(corner))
            return false;
    }
    return true;
}

// Reads flag, point and colour per vertex until the data ends, dropping a vertex that is
// incomplete. Flags are only stored here; which vertices form a triangle is left to the reader of
// the list.
void CDPKMeshShading::LoadTriangles(const PointReader& readPoint, const ColorReader& readColor,
                                    const std::function<int()>& readFlag, bool withFunctions)
{
    for (;;) {
        const int flag = readFlag();
        if (flag == -1)
            return;
        MeshPoint point;
        MeshColor color{};
        if (!readPoint(point) || !readColor(color))
            return;
        // Only the two lowest bits of the flag count, so 6 is stored as 2.
        if (!Add(Vertex(static_cast<int>(static_cast<uint32_t>(flag) % 4), point, color, withFunctions)))
            return;
    }
}

void CDPKMeshShading::LoadLattice(const CDPKDict* dict, const PointReader& readPoint, const ColorReader& readColor,
                                  bool withFunctions)
{
    CDPKValue value;
    const_cast<CDPKDict*>(dict)->GetByName(value, "VerticesPerRow");
    // One vertex per row would enclose no cell. The upper limit bounds the memory a single row can
    // take.
    if (!value.IsInteger() || value.GetInteger() < 2 || static_cast<size_t>(value.GetInteger()) > kMaxVertices)
        return;
    const auto perRow = static_cast<size_t>(value.GetInteger());
    // Each cell of two rows makes two triangles.
    std::vector<DPKMeshVertex> above, row;
    for (;;) {
        row.clear();
        for (size_t i = 0; i < perRow; ++i) {
            MeshPoint point;
            MeshColor color{};
            // A row that the data does not complete is dropped whole.
            if (!readPoint(point) || !readColor(color))
                return;
            try {
                row.push_back(Vertex(0, point, color, withFunctions));
            } catch (const std::bad_alloc&) {
                return;
            }
        }
        // The first row has nothing above it and only becomes the upper edge of the next. With 3
        // vertices per row, the second row closes 2 cells and adds 4 triangles, or 12 vertices.
        if (!above.empty()) {
            for (size_t i = 0; i + 1 < perRow; ++i) {
                // The two triangles of a cell share the diagonal from above[i + 1] to row[i], so
                // they cover it without overlap.
                if (!AddTriangle(above[i], above[i + 1], row[i]) || !AddTriangle(above[i + 1], row[i + 1], row[i]))
                    return;
            }
        }
        // The row just read becomes the upper one, and the old storage is cleared and reused.
        above.swap(row);
    }
}

namespace {

// Bernstein weights of degree 3 at t.
void Bernstein(double t, double* weights)
{
    // The weights sum to 1. They are 1, 0, 0, 0 at t = 0 and 0, 0, 0, 1 at t = 1, so a curve
    // starts and ends on its outer points; at t = 0.5 they are 1/8, 3/8, 3/8, 1/8.
    const double s = 1 - t;
    weights[0] = s * s * s;
    weights[1] = 3 * t * s * s;
    weights[2] = 3 * t * t * s;
    weights[3] = t * t * t;
}

} // namespace

void CDPKMeshShading::LoadPatches(const PointReader& readPoint, const ColorReader& readColor,
                                  const std::function<int()>& readFlag, bool withFunctions)
{
    // p[u][v] of the patch and its corner colours c00, c03, c33, c30; the
    // boundary is read around the patch from p00, the inner points of a
    // tensor patch after it.
    MeshPoint p[4][4] = {};
    MeshColor c[4] = {};
    bool previous = false;
    static constexpr int kBoundary[12][2] = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3},
                                             {3, 3}, {3, 2}, {3, 1}, {3, 0}, {2, 0}, {1, 0}};
    static constexpr int kInner[4][2] = {{1, 1}, {1, 2}, {2, 2}, {2, 1}};
    const bool tensor = m_shadingType == 7;
    for (;;) {
        const int rawFlag = readFlag();
        if (rawFlag == -1)
            return;
        const int flag = static_cast<int>(static_cast<uint32_t>(rawFlag) % 4);
        // A continuing patch needs a completed one before it, as p and c would otherwise hold no
        // edge to share.
        if (flag != 0 && !previous)
            return;
        // A patch that continues the last one takes the shared edge (four
        // points, two colours) from it, turned to start at its own p00.
        MeshPoint shared[4];
        MeshColor sharedColor[2];
        if (flag != 0) {
            static constexpr int kEdges[4][4][2] = {{},
                                                    {{0, 3}, {1, 3}, {2, 3}, {3, 3}},
                                                    {{3, 3}, {3, 2}, {3, 1}, {3, 0}},
                                                    {{3, 0}, {2, 0}, {1, 0}, {0, 0}}};
            // The edge is copied out first because p is about to be overwritten. Flag 2 takes p33,
            // p32, p31, p30, which become p00, p01, p02, p03 of the new patch.
            for (int i = 0; i < 4; ++i)
                shared[i] = p[kEdges[flag][i][0]][kEdges[flag][i][1]];
            // The colours at the two ends of the shared edge: flag 2 takes c[2] and c[3], and flag
            // 3 takes c[3] and wraps round to c[0].
            sharedColor[0] = c[flag];
            sharedColor[1] = c[(flag + 1) % 4];
        }
        // With a shared edge only 8 of the 12 boundary points and 2 of the 4 colours are in the
        // stream.
        const int first = flag == 0 ? 0 : 4;
        for (int i = 0; i < first; ++i)
            p[kBoundary[i][0]][kBoundary[i][1]] = shared[i];
        bool complete = true;
        // All points come before the colours in the data. The first failed read stops the later
        // loops as well, and the unfinished patch is not added.
        for (int i = first; i < 12 && complete; ++i)
            complete = readPoint(p[kBoundary[i][0]][kBoundary[i][1]]);
        for (int i = 0; i < 4 && complete && tensor; ++i)
            complete = readPoint(p[kInner[i][0]][kInner[i][1]]);
        if (flag != 0) {
            c[0] = sharedColor[0];
            c[1] = sharedColor[1];
        }
        for (int i = flag == 0 ? 0 : 2; i < 4 && complete; ++i)
            complete = readColor(c[i]);
        if (!complete)
            return;
        previous = true;
        if (!tensor) {
            // The inner points that make the tensor surface the Coons patch
            // of the boundary.
            const auto inner = [&](int a, int b1, int b2, int c1, int c2, int d1, int d2, int e) {
                MeshPoint q;
                // a is the corner next to the inner point and e the one opposite. The weights -4,
                // 6, 6, -2, -2, 3, 3, -1 sum to 9, so moving the whole boundary moves the inner
                // points with it. On an even grid where x equals u, p11 gets (0 + 6 - 6 + 12 - 3)
                // / 9 = 1.
                q.x = (-4 * p[a / 4][a % 4].x + 6 * (p[b1 / 4][b1 % 4].x + p[b2 / 4][b2 % 4].x) -
                       2 * (p[c1 / 4][c1 % 4].x + p[c2 / 4][c2 % 4].x) +
                       3 * (p[d1 / 4][d1 % 4].x + p[d2 / 4][d2 % 4].x) - p[e / 4][e % 4].x) /
                      9;
                q.y = (-4 * p[a / 4][a % 4].y + 6 * (p[b1 / 4][b1 % 4].y + p[b2 / 4][b2 % 4].y) -
                       2 * (p[c1 / 4][c1 % 4].y + p[c2 / 4][c2 % 4].y) +
                       3 * (p[d1 / 4][d1 % 4].y + p[d2 / 4][d2 % 4].y) - p[e / 4][e % 4].y) /
                      9;
                return q;
            };
            // Indices u * 4 + v.
            p[1][1] = inner(0, 1, 4, 3, 12, 13, 7, 15);
            p[1][2] = inner(3, 2, 7, 0, 15, 14, 4, 12);
            p[2][1] = inner(12, 13, 8, 15, 0, 1, 11, 3);
            p[2][2] = inner(15, 14, 11, 12, 3, 2, 8, 0);
        }
        if (!AddPatch(p, c, withFunctions))
            return;
    }
}

// Adds 6 * kPatchSteps * kPatchSteps vertices. If the limit is reached midway, the triangles added
// so far stay and false ends the loading.
bool CDPKMeshShading::AddPatch(const MeshPoint (&p)[4][4], const MeshColor (&c)[4], bool withFunctions)
{
    // The patch as a grid of kPatchSteps x kPatchSteps cells, two
    // triangles each, the colour bilinear between the corners.
    constexpr int n = kPatchSteps;
    std::vector<DPKMeshVertex> grid;
    try {
        // One more point than cells in each direction. Computing the points first means that each
        // colour is converted once, although up to six triangles use it.
        grid.resize(static_cast<size_t>((n + 1) * (n + 1)));
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (int i = 0; i <= n; ++i) {
        const double u = double(i) / n;
        double bu[4];
        Bernstein(u, bu);
        for (int j = 0; j <= n; ++j) {
            const double v = double(j) / n;
            double bv[4];
            Bernstein(v, bv);
            MeshPoint point{0, 0};
            for (int a = 0; a < 4; ++a)
                for (int b = 0; b < 4; ++b) {
                    // The weight of p[a][b] is the product of its weights in u and v, so the
                    // corners of the grid fall on p00, p03, p33 and p30.
                    point.x += p[a][b].x * bu[a] * bv[b];
                    point.y += p[a][b].y * bu[a] * bv[b];
                }
            // c00 at (0, 0), c03 at (0, 1), c33 at (1, 1), c30 at (1, 0).
            MeshColor color{};
            // With functions, color[0] is the parameter. It is interpolated here and Vertex then
            // applies the functions at each grid point, so the patch follows them more closely
            // than blending four finished corner colours would.
            for (size_t k = 0; k < color.size(); ++k)
                color[k] = (1 - u) * (1 - v) * c[0][k] + (1 - u) * v * c[1][k] + u * v * c[2][k] + u * (1 - v) * c[3][k];
            grid[static_cast<size_t>(i * (n + 1) + j)] = Vertex(0, point, color, withFunctions);
        }
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const DPKMeshVertex& a = grid[static_cast<size_t>(i * (n + 1) + j)];
            const DPKMeshVertex& b = grid[static_cast<size_t>(i * (n + 1) + j + 1)];
            const DPKMeshVertex& d = grid[static_cast<size_t>((i + 1) * (n + 1) + j)];
            const DPKMeshVertex& e = grid[static_cast<size_t>((i + 1) * (n + 1) + j + 1)];
            // a and b lie on row i, d and e below them on row i + 1. The triangles meet along the
            // diagonal from b to d.
            if (!AddTriangle(a, b, d) || !AddTriangle(b, e, d))
                return false;
        }
    return true;
}
