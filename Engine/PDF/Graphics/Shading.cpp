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
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/ByteStream.h"

namespace {

constexpr int kShadingFeature = 3;
constexpr int kDefaultBits = 8;

// The array under key when it has exactly count elements, else null.
const CDPKArray* ArrayOfSize(const CDPKDict* dict, const char* key, int count, CDPKValue& holder)
{
    dict->Get(holder, key);
    const CDPKArray* array = holder.GetArray();
    return array != nullptr && array->GetCount() == count ? array : nullptr;
}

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

CDPKShading::~CDPKShading()
{
    for (int i = 0; i < m_functionCount; ++i)
        delete m_functions[i];
    if (m_colorSpace != nullptr)
        m_colorSpace->Release();
}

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
    if (shadingType < 1 || shadingType > 4)
        return nullptr;

    CDPKValue spaceValue;
    dict->Get(spaceValue, DPKNames::ColorSpace);
    CDPKColorSpace* space = CDPKColorSpace::Create(spaceValue);
    if (space == nullptr)
        return nullptr;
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
        if (s != nullptr)
            s->m_colorSpace = space; // the vertex colours convert through it
        loaded = s != nullptr && s->Load(dict, data);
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
    shading->m_colorSpace = space;
    const int components = space->GetComponentCount();
    CDPKValue holder;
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
    if (const DPKFeatureCallbackFn callback = DPKFeatureCallback.load(std::memory_order_acquire))
        callback(kShadingFeature);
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

void CDPKShading::Evaluate(const double* in, double* out) const
{
    for (int j = 0; j < m_functionCount; ++j)
        m_functions[j]->Evaluate(in, out + j);
}

void CDPKShading::EvalFunctionsA(double t, double* out) const
{
    if (m_shadingType != 2)
        return;
    double in[CDPKFunction::kMaxValues] = {t};
    Evaluate(in, out);
}

void CDPKShading::EvalFunctionsB(double t, double* out) const
{
    if (m_shadingType != 3)
        return;
    double in[CDPKFunction::kMaxValues] = {t};
    Evaluate(in, out);
}

uint32_t CDPKShading::PackColor(const double* components) const
{
    double rgb[3] = {0, 0, 0};
    if (m_colorSpace != nullptr)
        m_colorSpace->ToRGB(components, rgb, 0);
    uint8_t bgra[4];
    DPKPackRGB(rgb[0], rgb[1], rgb[2], bgra);
    return uint32_t(bgra[3]) << 24 | uint32_t(bgra[2]) << 16 | uint32_t(bgra[1]) << 8 | bgra[0];
}

bool CDPKFunctionShading::Load(const CDPKDict* dict)
{
    CDPKValue value;
    dict->Get(value, DPKNames::Domain);
    double d[4];
    if (DPKReadNumbers(value, 4, true, d)) {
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
    const int values = withFunctions ? 1 : std::min(spaceComponents, CDPKColorSpace::kMaxComponents);

    // Decode: x range, y range, then a range per value.
    constexpr int kMaxRanges = 2 + CDPKColorSpace::kMaxComponents;
    double ranges[kMaxRanges][2] = {};
    bool hasRange[kMaxRanges] = {};
    CDPKValue decode;
    dict->Get(decode, DPKNames::Decode);
    if (const CDPKArray* array = decode.GetArray(); array != nullptr && array->GetCount() >= 4) {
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

    if (data == nullptr)
        return true;
    data->Reset();
    data->DropPendingBits();
    const auto read = [&](int bits, int range, double& out) {
        const int raw = data->ReadBits(bits);
        if (raw == -1)
            return false;
        const auto value = static_cast<uint32_t>(raw);
        out = hasRange[range] ? DecodeValue(value, bits, ranges[range][0], ranges[range][1]) : double(value);
        return true;
    };
    while (m_vertices.size() < kMaxVertices) {
        const int flag = data->ReadBits(flagBits);
        if (flag == -1)
            break;
        DPKMeshVertex vertex{};
        vertex.flag = static_cast<double>(static_cast<uint32_t>(flag) % 4);
        double components[CDPKFunction::kMaxValues + kMaxFunctions] = {};
        bool complete = read(coordBits, 0, vertex.x) && read(coordBits, 1, vertex.y);
        for (int i = 0; complete && i < values; ++i)
            complete = read(componentBits, 2 + i, components[i]);
        if (!complete)
            break;
        double rgb[3] = {0, 0, 0};
        if (withFunctions) {
            double in[CDPKFunction::kMaxValues] = {components[0]};
            double out[CDPKFunction::kMaxValues + kMaxFunctions] = {};
            Evaluate(in, out);
            if (m_colorSpace != nullptr)
                m_colorSpace->ToRGB(out, rgb, 0);
        } else if (m_colorSpace != nullptr) {
            m_colorSpace->ToRGB(components, rgb, 0);
        }
        for (int i = 0; i < 3; ++i)
            vertex.rgb[i] = rgb[i];
        try {
            m_vertices.push_back(vertex);
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    data->Restore();
    return true;
}
