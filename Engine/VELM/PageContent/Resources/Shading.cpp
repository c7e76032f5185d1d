/*
 * Paints colour gradients along a line (axial), between two ellipses (radial) and across a
 * triangle, and carries them from loading through drawing and editing to writing as XML.
 * FinishLoad checks the entries and registers the ID, and ResolveResources looks up the colour
 * space and function and turns colour references into colour values, which is what Draw reads.
 * Draw moves copies of the geometry into device space, passes the colours through the function and
 * the alpha, and hands a parameter block to the device. The read interfaces return fields of the
 * owning shading, and the element companions edit and write those same fields. A colour is held as
 * a pending reference, a value, or both; resolving or editing deletes the reference, and while it
 * exists it decides what is written.
 */
#include "Engine/VELM/PageContent/Resources/Shading.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Device/Shading.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr double kShadingTolerance = 0.0001;
constexpr double kShadingPi = 3.14159265358979323846;
// Under this profile WriteShadingChildren leaves the Function element out.
constexpr int32_t kShadingProfileA = 1;
// This and the next value are compared with the type of the resolved colour space and decide how
// many channels a function must have: three here, four for the next.
constexpr int32_t kColorSpaceRGB = 2;
constexpr int32_t kColorSpaceARGB = 3;
// The mapping modes run from 0 to this value. WriteMapping writes 1 as Repeat and 2 as Reflect,
// and nothing at all for 0.
constexpr int kMaxMapType = 2;
// The range 0 to 3 matches the two-bit mask that the radial Draw builds, with 1 for the first
// ellipse, 2 for the second and 3 for both.
constexpr int kMaxExtend = 3;

// The count check of radial and triangle shadings: 0, or 1071 (reported)
// when fewer entries than needed are given; more are reported only.
template <class Entry>
int CheckEntries(const CXEKShading* shading, const std::vector<Entry*>* entries, size_t needed)
{
    // A list that was never made counts as empty and so fails the check like a short one.
    const size_t count = entries != nullptr ? entries->size() : 0;
    if (count < needed) {
        XEKReportModelError(shading, CXEKShading::kInsufficientData, nullptr, shading->id, kXEKDiagError);
        return CXEKShading::kInsufficientData;
    }
    // Surplus entries do not stop the load, because GetEllipse and GetVertex never reach past the
    // second ellipse or the third point.
    if (count > needed)
        XEKReportModelError(shading, CXEKShading::kRedundantData, nullptr, shading->id, kXEKDiagError);
    return EngineResult::kOk;
}

template <class Entry>
Entry* EntryAt(const std::vector<Entry*>* entries, size_t index)
{
    return entries != nullptr && index < entries->size() ? (*entries)[index] : nullptr;
}

// An ARGB word in the device's byte order (blue, green, red, alpha).
void ToDeviceColor(uint32_t argb, uint8_t out[4])
{
    // Each cast keeps the low eight bits of the shifted word, so 0x80FF4020 becomes the bytes 20,
    // 40, FF, 80.
    out[0] = static_cast<uint8_t>(argb);
    out[1] = static_cast<uint8_t>(argb >> 8);
    out[2] = static_cast<uint8_t>(argb >> 16);
    out[3] = static_cast<uint8_t>(argb >> 24);
}

uint32_t ClampChannel(double value)
{
    // NaN falls to 0 with the low end.
    if (!(value > 0))
        return 0;
    // The fraction is cut off, not rounded: 127.9 gives 127. Testing the upper end first keeps the
    // conversion to an integer within range, for infinity as well.
    return value >= 255 ? 255u : static_cast<uint32_t>(value);
}

// A period measured in the unit's space, carried into device space by the
// change of the distance it runs along. A distance too small to measure
// leaves the period as it is rather than dividing by it.
double ScaledMapUnit(int32_t mapType, double mapUnit, double before, double after)
{
    // Only the repeating and reflecting modes have a period to scale. The negated comparison also
    // sends a NaN period down this path unchanged.
    if ((mapType != 1 && mapType != 2) || !(std::fabs(mapUnit) >= kShadingTolerance))
        return mapUnit;
    // Both lengths are tested, since a matrix can collapse a good distance to nothing; scaling by
    // that would give a period of about zero.
    if (!(before >= kShadingTolerance) || !(after >= kShadingTolerance))
        return mapUnit;
    // For example, a period of 10 along a line of length 100 that the matrix stretches to 250
    // becomes 25, so the number of repeats along the line stays the same.
    return mapUnit * (after / before);
}

// The standard hypot avoids the overflow that squaring very large coordinates by hand could cause.
double Distance(const CDoubleVector& a, const CDoubleVector& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// Each step runs only if the one before returned 0, so the first failure is the one handed back.
// The value is fixed because the caller leaves the attribute out when the flag is false.
int WriteBoolTrue(CXMLWriter& writer, const wchar_t* name)
{
    int result = writer.StartAttribute(name);
    if (result == 0)
        result = writer.WriteBool(1);
    if (result == 0)
        result = writer.EndAttribute();
    return result;
}

// The number is written as the content of its own element, not as an attribute, with the same stop
// at the first failure.
int WriteShadingIntElement(CXMLWriter& writer, const wchar_t* name, int32_t value)
{
    int result = writer.StartElement(name);
    if (result == 0)
        result = writer.WriteInt(value);
    if (result == 0)
        result = writer.EndElement(name);
    return result;
}

// A colour set by an edit replaces the reference it was read with.
void DropReference(XEKColorEntry*& reference)
{
    // Nulling the pointer matters as much as the delete: WriteColorElement then falls back to the
    // edited value, and a later ResolveColor finds nothing with which to overwrite it.
    delete reference;
    reference = nullptr;
}

// Getter outputs the caller left null are skipped.
void ReadPoint(const CDoubleVector& point, double* x, double* y)
{
    if (x != nullptr)
        *x = point.x;
    if (y != nullptr)
        *y = point.y;
}

void ReadColor(const CColorValue& color, int* alpha, int* red, int* green, int* blue)
{
    // GetARGB is given four local slots, so a caller can leave out any output without that call
    // ever receiving a null.
    int values[4] = {0, 0, 0, 0};
    color.GetARGB(&values[0], &values[1], &values[2], &values[3]);
    int* outputs[4] = {alpha, red, green, blue};
    for (int i = 0; i < 4; ++i)
        if (outputs[i] != nullptr)
            *outputs[i] = values[i];
}

} // namespace

// Looks up the colour space and the function by ID along the container chain, then resolves the
// colours. A null container is the only failure returned; lookups that fail are reported, and the
// shading goes on without the resource. An ID that finds nothing is set to 0, so a later write no
// longer names it.
int CXEKShading::ResolveShadingResources(const CXEKResourceContainer* container)
{
    if (container == nullptr)
        return EngineResult::kInvalidArgument;
    colorSpaceResource =
        colorSpace != 0
            ? dynamic_cast<const CXEKColorSpace*>(FindResourceInChain(container, colorSpace, kXEKKindColorSpace))
            : nullptr;
    // An object of another class under this ID comes out of the cast as null, just as a missing
    // one does.
    functionResource =
        function != 0 ? dynamic_cast<CXEKFunction*>(FindResourceInChain(container, function, kXEKKindFunction))
                      : nullptr;
    // A colour space is required, so an ID of 0 is reported here too. The function is optional,
    // which is why its test below looks at the ID first.
    if (colorSpaceResource == nullptr) {
        colorSpace = 0;
        XEKReportModelError(this, kInvalidColorSpace, nullptr, id, kXEKDiagError);
    }
    if (function != 0 && functionResource == nullptr) {
        function = 0;
        XEKReportModelError(this, kInvalidFunction, nullptr, id, kXEKDiagWarning);
    }
    if (functionResource != nullptr && colorSpaceResource != nullptr) {
        const int32_t type = colorSpaceResource->type;
        // The function reads and writes the colour channels in place, so its argument count has to
        // equal the channel count: 4 for ARGB, 3 for RGB. Any other colour space type gives 0 and
        // drops the function.
        const int needed = type == kColorSpaceARGB ? 4 : type == kColorSpaceRGB ? 3 : 0;
        if (needed == 0 || functionResource->GetInOutArgCount() != needed) {
            // Only the pointer is cleared. The ID stays, so the function is left out of drawing
            // but is still written.
            functionResource = nullptr;
            XEKReportModelError(this, kInvalidFunction, nullptr, id, kXEKDiagWarning);
        }
    }
    // This has to follow the colour space lookup, because ResolveColor hands colorSpaceResource on
    // to turn an index into a colour.
    ResolveColors();
    // Set even when a lookup failed, so ResolveResources does not search again and report the same
    // problems a second time.
    m_resolved = true;
    return EngineResult::kOk;
}

// Runs the function over the ARGB words in place. The channels are unpacked to values from 0 to 1,
// passed to the function as one array per channel, and packed again only after it succeeded, so a
// failure leaves the colours as they were. Without a function or colours there is nothing to do,
// and that counts as success.
int CXEKShading::MapColors(uint32_t* colors, size_t count) const
{
    if (functionResource == nullptr || colors == nullptr || count == 0)
        return EngineResult::kOk;
    // ResolveShadingResources keeps a function only if it has three or four arguments, so anything
    // other than 4 means RGB here.
    const int channels = functionResource->GetInOutArgCount() == 4 ? 4 : 3;
    std::vector<double> values;
    try {
        values.resize(static_cast<size_t>(channels) * count);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    // With four outputs alpha comes first, then red, green and blue.
    const int firstShift = channels == 4 ? 24 : 16;
    double* arrays[4] = {};
    for (int c = 0; c < channels; ++c) {
        // The channels lie one after another in the single buffer. With three channels and two
        // colours, red takes places 0 and 1, green 2 and 3, blue 4 and 5.
        arrays[c] = values.data() + static_cast<size_t>(c) * count;
        // This gives shifts of 24, 16, 8, 0 for four channels and 16, 8, 0 for three. The
        // repacking below must use the same shifts.
        const int shift = firstShift - 8 * c;
        for (size_t i = 0; i < count; ++i)
            arrays[c][i] = static_cast<double>((colors[i] >> shift) & 0xFFu) / 255.0;
    }
    const int result = functionResource->RunOverArrays(arrays, channels, count);
    if (result != EngineResult::kOk)
        return result;
    for (size_t i = 0; i < count; ++i) {
        // A function with three outputs says nothing about alpha, so the colour keeps its own.
        // With four the word starts empty, because alpha is one of the outputs.
        uint32_t color = channels == 4 ? 0 : colors[i] & 0xFF000000u;
        // Clamping keeps each result within its own eight bits; an output of 1.2 would otherwise
        // spill into the next channel. An output of 0.5 gives 127.5, stored as 127.
        for (int c = 0; c < channels; ++c)
            color |= ClampChannel(arrays[c][i] * 255.0) << (firstShift - 8 * c);
        colors[i] = color;
    }
    return EngineResult::kOk;
}

// Final colour step of the three Draw methods, working on their local copies so that the stored
// colours do not change. The function runs before the alpha is applied, so an alpha produced by
// the function is scaled as well.
void CXEKShading::PrepareColors(uint32_t* colors, size_t count) const
{
    // A failed remapping leaves the plain colours: the shading still draws.
    (void)MapColors(colors, count);
    // An alpha within the tolerance of 1 changes nothing, and the negated test makes a NaN alpha
    // leave the colours alone too.
    if (!(std::fabs(alpha - 1.0) > kShadingTolerance))
        return;
    // Only the top byte changes: 0xFF102030 with an alpha of 0.5 becomes 0x7F102030. An alpha
    // above 1 stops at 255.
    for (size_t i = 0; i < count; ++i)
        colors[i] = (colors[i] & 0x00FFFFFFu) | ClampChannel(alpha * static_cast<double>(colors[i] >> 24)) << 24;
}

// The result is an untyped pointer, so each case first casts to the exact interface asked for.
// With several base classes their addresses can differ, and a caller casting back from the plain
// object address could land on the wrong one.
void* CXEKShading::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case IXEKShading::kInterfaceId:
        return static_cast<IXEKShading*>(&m_shadingInterface);
    case kXEKUnitInterfaceId:
        return static_cast<CXEKGraphicUnit*>(this);
    case IXEKShadingEditor::kInterfaceId: {
        // The editor interface belongs to the companion, not to the shading. If there is no
        // companion, or it is of another class, the answer is null.
        auto* element = dynamic_cast<CXEKShadingElement*>(GetElement());
        return element != nullptr ? static_cast<IXEKShadingEditor*>(element) : nullptr;
    }
    default:
        return CXEKGraphicUnit::QueryInterface(interfaceId);
    }
}

int CXEKShadingInterface::GetShadingType() const { return m_owner.GetItemType(); }

// May be called repeatedly: after the first full pass it returns at once. A null container does
// not count as a pass, so a later call with a real one still resolves.
void CXEKShading::ResolveResources(CXEKResourceContainer* container)
{
    if (m_resolved || container == nullptr)
        return;
    ResolveShadingResources(container);
}

// Uses up a pending reference: the colour is worked out into the value and the reference is
// deleted, so WriteColorElement writes a colour value from then on instead of an index. With no
// reference the value already holds the colour and stays untouched.
void CXEKShading::ResolveColor(XEKColorEntry*& reference, CColorValue& out) const
{
    if (reference == nullptr)
        return;
    XEKResolveIndexedColor(reference, &out, colorSpaceResource);
    delete reference;
    reference = nullptr;
}

// Axial shadings.

CXEKAxialShading::~CXEKAxialShading()
{
    // References are still present here only if the colours were neither resolved nor edited;
    // deleting a null pointer does nothing.
    delete startColor;
    delete endColor;
}

// The companion type chosen here is what the static_cast in QueryInterface relies on; the two must
// be changed together.
CXEKElement* CXEKAxialShading::GetElement() { return EnsureCompanion<CXEKAxialShadingElement>(); }

void* CXEKAxialShading::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKAxialShading::kInterfaceId)
        return static_cast<IXEKAxialShading*>(&m_axialInterface);
    if (interfaceId == IXEKAxialShadingEditor::kInterfaceId) {
        auto* element = static_cast<CXEKAxialShadingElement*>(GetElement());
        return element != nullptr ? static_cast<IXEKAxialShadingEditor*>(element) : nullptr;
    }
    return CXEKShading::QueryInterface(interfaceId);
}

int32_t CXEKAxialShadingInterface::GetMapType() const { return m_owner.mapType; }

double CXEKAxialShadingInterface::GetMapUnit() const { return m_owner.mapUnit; }

int32_t CXEKAxialShadingInterface::GetExtend() const { return m_owner.extend; }

void CXEKAxialShadingInterface::GetStartPoint(double* x, double* y) const { ReadPoint(m_owner.startPoint, x, y); }

void CXEKAxialShadingInterface::GetEndPoint(double* x, double* y) const { ReadPoint(m_owner.endPoint, x, y); }

void CXEKAxialShadingInterface::GetStartColor(int* alpha, int* red, int* green, int* blue) const
{
    ReadColor(m_owner.startValue, alpha, red, green, blue);
}

void CXEKAxialShadingInterface::GetEndColor(int* alpha, int* red, int* green, int* blue) const
{
    ReadColor(m_owner.endValue, alpha, red, green, blue);
}

// Answers false and leaves the bounds untouched, unlike the radial and triangle versions, which
// fill them from their entries.
bool CXEKAxialShading::ComputeBounds(const CXEKDrawParam*, double*) { return false; }

void CXEKAxialShading::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    if (device == nullptr || invisible)
        return;
    // These are copies, because TransformPoint changes its argument and the stored points must
    // stay in the unit's own space.
    CDoubleVector start = startPoint;
    CDoubleVector end = endPoint;
    // Has to be measured before the points are transformed; the ratio to the length afterwards
    // scales the period.
    const double before = Distance(start, end);
    CFloatMatrix::TransformPoint(matrix, start);
    CFloatMatrix::TransformPoint(matrix, end);
    // Only the values are read here. A colour still held as a reference is not looked up while
    // drawing, so the resources must be resolved first.
    uint32_t colors[2] = {startValue.GetColorWord(), endValue.GetColorWord()};
    PrepareColors(colors, 2);
    AxialShadingParams params{};
    params.mapMode = mapType;
    params.period = ScaledMapUnit(mapType, mapUnit, before, Distance(start, end));
    params.extend = extend;
    params.startX = start.x;
    params.startY = start.y;
    ToDeviceColor(colors[0], params.startColor);
    params.endX = end.x;
    params.endY = end.y;
    ToDeviceColor(colors[1], params.endColor);
    // The two end colours are all this shading has, so the device gets no list of stops.
    params.stops = nullptr;
    params.stopCount = 0;
    device->DrawAxialShading(&params);
}

// There are no entries to count, as the points and colours are plain fields, so loading only needs
// the cluster in which the ID is registered.
int CXEKAxialShading::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    return CXEKGraphicUnit::RegisterId(this, collection);
}

// Called from ResolveShadingResources once the colour space is known.
void CXEKAxialShading::ResolveColors()
{
    ResolveColor(startColor, startValue);
    ResolveColor(endColor, endValue);
}

// Radial shadings.

CXEKRadialShading::~CXEKRadialShading() { XEKDeleteOwnedList(ellipse); }

CXEKElement* CXEKRadialShading::GetElement() { return EnsureCompanion<CXEKRadialShadingElement>(); }

void* CXEKRadialShading::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKRadialShading::kInterfaceId)
        return static_cast<IXEKRadialShading*>(&m_radialInterface);
    if (interfaceId == IXEKRadialShadingEditor::kInterfaceId) {
        auto* element = static_cast<CXEKRadialShadingElement*>(GetElement());
        return element != nullptr ? static_cast<IXEKRadialShadingEditor*>(element) : nullptr;
    }
    return CXEKShading::QueryInterface(interfaceId);
}

int32_t CXEKRadialShadingInterface::GetMapType() const { return m_owner.mapType; }

double CXEKRadialShadingInterface::GetMapUnit() const { return m_owner.mapUnit; }

double CXEKRadialShadingInterface::GetEccentricity() const { return m_owner.eccentricity; }

double CXEKRadialShadingInterface::GetAngle() const { return m_owner.angle; }

// Like the other ellipse getters, this answers kNoEllipse and leaves the outputs alone until the
// shading holds both ellipses, even when the first one exists.
int CXEKRadialShadingInterface::GetEllipseCenter(int index, double* x, double* y) const
{
    const XEKShadingEllipse* entry = m_owner.GetEllipse(index);
    if (entry == nullptr)
        return kNoEllipse;
    ReadPoint(entry->center, x, y);
    return EngineResult::kOk;
}

int CXEKRadialShadingInterface::GetEllipseRadius(int index, double* radius) const
{
    const XEKShadingEllipse* entry = m_owner.GetEllipse(index);
    if (entry == nullptr)
        return kNoEllipse;
    if (radius != nullptr)
        *radius = entry->radius;
    return EngineResult::kOk;
}

int CXEKRadialShadingInterface::GetEllipseExtend(int index, bool* extend) const
{
    const XEKShadingEllipse* entry = m_owner.GetEllipse(index);
    if (entry == nullptr)
        return kNoEllipse;
    if (extend != nullptr)
        *extend = entry->extend;
    return EngineResult::kOk;
}

int CXEKRadialShadingInterface::GetEllipseColor(int index, int* alpha, int* red, int* green, int* blue) const
{
    const XEKShadingEllipse* entry = m_owner.GetEllipse(index);
    if (entry == nullptr)
        return kNoEllipse;
    ReadColor(entry->value, alpha, red, green, blue);
    return EngineResult::kOk;
}

// Gives an ellipse only when there are at least two, so a shading with one behaves as if it had
// none. Index 0 is the first and every other index, negative ones included, the second. The
// shading keeps ownership of the entry.
XEKShadingEllipse* CXEKRadialShading::GetEllipse(int index) const
{
    if (ellipse == nullptr || ellipse->size() < 2)
        return nullptr;
    return (*ellipse)[index == 0 ? 0 : 1];
}

bool CXEKRadialShading::ComputeBounds(const CXEKDrawParam*, double* bounds)
{
    if (bounds == nullptr)
        return false;
    // The zeros are the answer for a shading without both ellipses, which still returns true. Only
    // a missing output array gives false.
    std::fill(bounds, bounds + 4, 0.0);
    const XEKShadingEllipse* first = GetEllipse(0);
    const XEKShadingEllipse* second = GetEllipse(1);
    if (first == nullptr || second == nullptr)
        return true;
    // Each ellipse counts as a full circle of its radius; eccentricity and angle play no part.
    // Centres (0, 0) and (10, 0) with radii 5 and 2 give -5, -5, 12, 5, in the order left and
    // lower limits, then right and upper limits.
    bounds[0] = std::min(first->center.x - first->radius, second->center.x - second->radius);
    bounds[1] = std::min(first->center.y - first->radius, second->center.y - second->radius);
    bounds[2] = std::max(first->center.x + first->radius, second->center.x + second->radius);
    bounds[3] = std::max(first->center.y + first->radius, second->center.y + second->radius);
    return true;
}

void CXEKRadialShading::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    if (device == nullptr || invisible)
        return;
    const XEKShadingEllipse* first = GetEllipse(0);
    const XEKShadingEllipse* second = GetEllipse(1);
    if (first == nullptr || second == nullptr)
        return;
    double scaleX = 0, rotation = 0, skew = 0, scaleY = 0, e = 0, f = 0;
    // Nothing is drawn if the matrix fails the test below. Scales of 2 and 2.00005 pass, 2 and 2.1
    // do not. The scales are compared with their signs, so 2 and -2 fail as well.
    CFloatMatrix::Decompose(matrix, scaleX, rotation, skew, scaleY, e, f);
    // Ellipses stay ellipses of the same shape only under a matrix that
    // scales both axes alike and does not skew.
    if (!(std::fabs(skew) < kShadingTolerance) || !(std::fabs(scaleX - scaleY) <= kShadingTolerance))
        return;
    CDoubleVector start = first->center;
    CDoubleVector end = second->center;
    // Taken between the untransformed centres, as in the axial Draw, to scale the period by the
    // change in their distance.
    const double before = Distance(start, end);
    CFloatMatrix::TransformPoint(matrix, start);
    CFloatMatrix::TransformPoint(matrix, end);
    uint32_t colors[2] = {first->value.GetColorWord(), second->value.GetColorWord()};
    PrepareColors(colors, 2);
    RadialShadingParams params{};
    params.mapMode = mapType;
    params.period = ScaledMapUnit(mapType, mapUnit, before, Distance(start, end));
    // Bit 1 extends the shading at the first ellipse and bit 2 at the second.
    params.extend = (first->extend ? 1 : 0) | (second->extend ? 2 : 0);
    params.startX = start.x;
    params.startY = start.y;
    ToDeviceColor(colors[0], params.startColor);
    params.endX = end.x;
    params.endY = end.y;
    ToDeviceColor(colors[1], params.endColor);
    params.unusedStops = nullptr;
    params.unusedStopCount = 0;
    params.eccentricity = eccentricity;
    // The matrix gives its rotation in radians while the shading's angle is in degrees: a quarter
    // turn and an angle of 30 make 120.
    params.angle = rotation * 180.0 / kShadingPi + angle;
    // One scale serves both radii because the two axes were just found to agree. The absolute
    // value keeps a radius from turning negative under a negative scale.
    params.startRadius = first->radius * std::fabs(scaleX);
    params.endRadius = second->radius * std::fabs(scaleX);
    device->DrawRadialShading(&params);
}

int CXEKRadialShading::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    // The negated range test also catches NaN. A bad value is reported and replaced by 0, and
    // loading goes on, whereas too few ellipses below end it before the ID is registered.
    if (!(eccentricity >= 0.0 && eccentricity <= 1.0)) {
        XEKReportModelError(this, kBadEccentricity, nullptr, id, kXEKDiagError);
        eccentricity = 0.0;
    }
    if (const int checked = CheckEntries(this, ellipse, 2); checked != EngineResult::kOk)
        return checked;
    return CXEKGraphicUnit::RegisterId(this, collection);
}

void CXEKRadialShading::ResolveColors()
{
    // Covers just the two ellipses that are drawn. With fewer than two GetEllipse returns null for
    // both, and a reference that is there stays pending.
    for (int i = 0; i < 2; ++i)
        if (XEKShadingEllipse* entry = GetEllipse(i))
            ResolveColor(entry->color, entry->value);
}

// Triangle shadings.

CXEKTriangleShading::~CXEKTriangleShading() { XEKDeleteOwnedList(point); }

CXEKElement* CXEKTriangleShading::GetElement() { return EnsureCompanion<CXEKTriangleShadingElement>(); }

void* CXEKTriangleShading::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKTriangleShading::kInterfaceId)
        return static_cast<IXEKTriangleShading*>(&m_triangleInterface);
    if (interfaceId == IXEKTriangleShadingEditor::kInterfaceId) {
        auto* element = static_cast<CXEKTriangleShadingElement*>(GetElement());
        return element != nullptr ? static_cast<IXEKTriangleShadingEditor*>(element) : nullptr;
    }
    return CXEKShading::QueryInterface(interfaceId);
}

int CXEKTriangleShadingInterface::GetVertexPoint(int index, double* x, double* y) const
{
    const XEKShadingPoint* entry = m_owner.GetVertex(index);
    if (entry == nullptr)
        return kNoVertex;
    ReadPoint(entry->pos, x, y);
    return EngineResult::kOk;
}

int CXEKTriangleShadingInterface::GetVertexColor(int index, int* alpha, int* red, int* green, int* blue) const
{
    // Past the third point the colour is refused, where the point reads
    // the third one.
    const XEKShadingPoint* entry = index <= 2 ? m_owner.GetVertex(index) : nullptr;
    if (entry == nullptr)
        return kNoVertex;
    ReadColor(entry->value, alpha, red, green, blue);
    return EngineResult::kOk;
}

// Gives a point only when all three exist. An index past 2 is pulled back to the third point and a
// negative one gives null, unlike GetEllipse, where a negative index gives the second ellipse.
XEKShadingPoint* CXEKTriangleShading::GetVertex(int index) const
{
    if (point == nullptr || point->size() < 3 || index < 0)
        return nullptr;
    return (*point)[static_cast<size_t>(std::min(index, 2))];
}

bool CXEKTriangleShading::ComputeBounds(const CXEKDrawParam*, double* bounds)
{
    if (bounds == nullptr)
        return false;
    std::fill(bounds, bounds + 4, 0.0);
    // Testing one vertex is enough, since GetVertex returns null for the first unless the list has
    // three points. The uses below rely on this, as Draw does.
    if (GetVertex(0) == nullptr)
        return true;
    // The box starts as the first point and grows over the other two: (0, 0), (4, 1) and (2, 6)
    // give 0, 0, 4, 6.
    bounds[0] = bounds[2] = GetVertex(0)->pos.x;
    bounds[1] = bounds[3] = GetVertex(0)->pos.y;
    for (int i = 1; i < 3; ++i) {
        const CDoubleVector& p = GetVertex(i)->pos;
        bounds[0] = std::min(bounds[0], p.x);
        bounds[1] = std::min(bounds[1], p.y);
        bounds[2] = std::max(bounds[2], p.x);
        bounds[3] = std::max(bounds[3], p.y);
    }
    return true;
}

void CXEKTriangleShading::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    if (device == nullptr || invisible || GetVertex(0) == nullptr)
        return;
    uint32_t colors[3];
    TriangleShadingParams params{};
    for (int i = 0; i < 3; ++i) {
        CDoubleVector p = GetVertex(i)->pos;
        CFloatMatrix::TransformPoint(matrix, p);
        params.vertices[i].x = p.x;
        params.vertices[i].y = p.y;
        colors[i] = GetVertex(i)->value.GetColorWord();
    }
    // The colours are gathered first so that the function runs once over all three, and only the
    // finished words go into the device vertices.
    PrepareColors(colors, 3);
    for (int i = 0; i < 3; ++i)
        ToDeviceColor(colors[i], params.vertices[i].color);
    device->DrawTriangleShading(&params);
}

int CXEKTriangleShading::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    // Stops before the ID is registered when fewer than three points were read.
    if (const int checked = CheckEntries(this, point, 3); checked != EngineResult::kOk)
        return checked;
    return CXEKGraphicUnit::RegisterId(this, collection);
}

void CXEKTriangleShading::ResolveColors()
{
    // Points after the third are not visited, so their references stay pending and are written
    // back as they were read.
    for (int i = 0; i < 3; ++i)
        if (XEKShadingPoint* entry = GetVertex(i))
            ResolveColor(entry->color, entry->value);
}

// The companions.

void* CXEKShadingElement::QueryInterface(int interfaceId)
{
    if (interfaceId == kXEKUnitElementInterfaceId)
        return static_cast<CXEKGraphicUnitElement*>(this);
    if (interfaceId == IXEKShadingEditor::kInterfaceId)
        return static_cast<IXEKShadingEditor*>(this);
    return CXEKGraphicUnitElement::QueryInterface(interfaceId);
}

void* CXEKAxialShadingElement::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKAxialShadingEditor::kInterfaceId)
        return static_cast<IXEKAxialShadingEditor*>(this);
    return CXEKShadingElement::QueryInterface(interfaceId);
}

void* CXEKRadialShadingElement::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKRadialShadingEditor::kInterfaceId)
        return static_cast<IXEKRadialShadingEditor*>(this);
    return CXEKShadingElement::QueryInterface(interfaceId);
}

void* CXEKTriangleShadingElement::QueryInterface(int interfaceId)
{
    if (interfaceId == IXEKTriangleShadingEditor::kInterfaceId)
        return static_cast<IXEKTriangleShadingEditor*>(this);
    return CXEKShadingElement::QueryInterface(interfaceId);
}

// Moves the shading to another context by translating its two resource IDs through that context's
// map. An ID of 0 means none and is left alone. The base class is called in any case, also for a
// null context or one without a map.
void CXEKShadingElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKShading& shading = Shading();
    if (context != nullptr)
        if (const CXEKIDMap* map = context->GetIDMap()) {
            if (shading.colorSpace > 0)
                shading.colorSpace = map->Translate(shading.colorSpace);
            if (shading.function > 0)
                shading.function = map->Translate(shading.function);
        }
    CXEKGraphicUnitElement::SetContext(context, copy);
}

// Writes child elements, so the callers must have written all attributes of the shading before: an
// XML start tag cannot take attributes once its content has begun.
int CXEKShadingElement::WriteShadingChildren(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    const CXEKShading& shading = Shading();
    // Written even when the ID is 0, unlike the function below, which is left out when there is
    // none.
    if (WriteShadingIntElement(*writer, L"ColorSpace", shading.colorSpace) != EngineResult::kOk)
        return kWriteColorSpace;
    if (shading.function != 0 && profile != kShadingProfileA &&
        WriteShadingIntElement(*writer, L"Function", shading.function) != EngineResult::kOk)
        return kWriteFunction;
    return EngineResult::kOk;
}

// Writes attributes and therefore has to run before WriteShadingChildren. In mode 0 the period is
// left out along with the mode, whatever its value.
int CXEKShadingElement::WriteMapping(CXMLWriter* writer, int32_t mapType, double mapUnit)
{
    if (mapType == 1 || mapType == 2) {
        if (WriteTextAttribute(*writer, L"MapType", CWideString(mapType == 2 ? L"Reflect" : L"Repeat")) !=
            EngineResult::kOk)
            return kWriteMapType;
        // A period of zero, a negative one or NaN is left out, and the mode stands alone.
        if (mapUnit > 0 && WriteRealAttribute(*writer, L"MapUnit", mapUnit) != EngineResult::kOk)
            return kWriteMapUnit;
    }
    return EngineResult::kOk;
}

// Chooses among three sources. A pending reference with a value of its own is written as that
// value, a pending one without a value as its index, and with nothing pending the resolved or
// edited colour is written. Saving before the colours are resolved therefore keeps the reference.
int CXEKShadingElement::WriteColorElement(CXMLWriter* writer, const wchar_t* name, const CColorValue& color,
                                          const XEKColorEntry* pending)
{
    CWideString text;
    if (pending != nullptr && pending->value != nullptr)
        XEKColorText(*pending->value, text);
    else if (pending == nullptr)
        XEKColorText(color, text);
    int result = writer->StartElement(name);
    // The text is still empty at this point for a reference that has only an index; the pending
    // test keeps a plain colour from ever taking that branch.
    if (result == 0)
        result = text.IsEmpty() && pending != nullptr ? WriteIntAttribute(*writer, L"Index", pending->index)
                                                      : WriteTextAttribute(*writer, L"Value", text);
    if (result == 0)
        result = writer->EndElement(name);
    return result;
}

// Out-of-range channels are limited, not refused: 300 becomes 255 and -5 becomes 0.
void CXEKShadingElement::SetColor(CColorValue& color, int alpha, int red, int green, int blue)
{
    color.SetARGB(std::clamp(alpha, 0, 255), std::clamp(red, 0, 255), std::clamp(green, 0, 255),
                  std::clamp(blue, 0, 255));
}

int CXEKAxialShadingElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // The attributes come first, down to the end point, then the shared children, then the two
    // colours. Moving an attribute below the children would break the XML.
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    const CXEKAxialShading& axial = Axial();
    if (const int result = WriteMapping(writer, axial.mapType, axial.mapUnit); result != EngineResult::kOk)
        return result;
    // An extend of 0 is not written, nor is a value outside the range.
    if (axial.extend >= 1 && axial.extend <= kMaxExtend &&
        WriteIntAttribute(*writer, L"Extend", axial.extend) != EngineResult::kOk)
        return kWriteExtend;
    if (WritePointAttribute(*writer, L"StartPoint", axial.startPoint.x, axial.startPoint.y) != EngineResult::kOk)
        return kWriteStartPoint;
    if (WritePointAttribute(*writer, L"EndPoint", axial.endPoint.x, axial.endPoint.y) != EngineResult::kOk)
        return kWriteEndPoint;
    if (const int result = WriteShadingChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (WriteColorElement(writer, L"StartColor", axial.startValue, axial.startColor) != EngineResult::kOk)
        return kWriteStartColor;
    if (WriteColorElement(writer, L"EndColor", axial.endValue, axial.endColor) != EngineResult::kOk)
        return kWriteEndColor;
    return EngineResult::kOk;
}

void CXEKAxialShadingElement::SetMapType(int32_t value)
{
    // A value out of range falls back to 0 and is not limited to the nearest mode: 5 gives 0, not
    // 2.
    Axial().mapType = value >= 0 && value <= kMaxMapType ? value : 0;
    SetModified();
}

void CXEKAxialShadingElement::SetMapUnit(double value)
{
    // Any number is accepted here. ScaledMapUnit passes a tiny or NaN period on unscaled, and
    // WriteMapping writes only a positive one.
    Axial().mapUnit = value;
    SetModified();
}

void CXEKAxialShadingElement::SetExtend(int32_t value)
{
    // The same rule as for the mapping mode: 4 gives 0, not 3.
    Axial().extend = value >= 0 && value <= kMaxExtend ? value : 0;
    SetModified();
}

void CXEKAxialShadingElement::SetStartPoint(double x, double y)
{
    // The bounds need no update after moving a point, since ComputeBounds gives none for an axial
    // shading.
    Axial().startPoint = CDoubleVector(x, y);
    SetModified();
}

void CXEKAxialShadingElement::SetEndPoint(double x, double y)
{
    Axial().endPoint = CDoubleVector(x, y);
    SetModified();
}

void CXEKAxialShadingElement::SetStartColor(int alpha, int red, int green, int blue)
{
    SetColor(Axial().startValue, alpha, red, green, blue);
    DropReference(Axial().startColor);
    SetModified();
}

void CXEKAxialShadingElement::SetEndColor(int alpha, int red, int green, int blue)
{
    SetColor(Axial().endValue, alpha, red, green, blue);
    DropReference(Axial().endColor);
    SetModified();
}

int CXEKRadialShadingElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    const CXEKRadialShading& radial = Radial();
    if (const int result = WriteMapping(writer, radial.mapType, radial.mapUnit); result != EngineResult::kOk)
        return result;
    // Zero is left out, and so is a value beyond 1, which FinishLoad would report and reset to 0.
    if (radial.eccentricity > 0 && radial.eccentricity <= 1 &&
        WriteRealAttribute(*writer, L"Eccentricity", radial.eccentricity) != EngineResult::kOk)
        return kWriteEccentricity;
    if (std::fabs(radial.angle) >= kShadingTolerance && WriteRealAttribute(*writer, L"Angle", radial.angle) != EngineResult::kOk)
        return kWriteAngle;
    if (const int result = WriteShadingChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    // The two ellipses drawn are written; more were reported when read and
    // would make the written shading fail to load if dropped altogether.
    const size_t count = radial.ellipse != nullptr ? std::min<size_t>(radial.ellipse->size(), 2) : 0;
    for (size_t i = 0; i < count; ++i) {
        const XEKShadingEllipse* entry = (*radial.ellipse)[i];
        if (entry == nullptr)
            continue;
        // Inside each ellipse the centre, radius and extend are attributes and have to precede the
        // Color child element. Any failing step skips the rest and is reported under one common
        // code.
        int result = writer->StartElement(L"Ellipse");
        if (result == 0)
            result = WritePointAttribute(*writer, L"Center", entry->center.x, entry->center.y);
        if (result == 0)
            result = WriteRealAttribute(*writer, L"Radius", entry->radius);
        if (result == 0 && entry->extend)
            result = WriteBoolTrue(*writer, L"Extend");
        if (result == 0)
            result = WriteColorElement(writer, L"Color", entry->value, entry->color);
        if (result == 0)
            result = writer->EndElement(L"Ellipse");
        if (result != EngineResult::kOk)
            return kWriteEllipse;
    }
    return EngineResult::kOk;
}

void CXEKRadialShadingElement::SetMapType(int32_t value)
{
    Radial().mapType = value >= 0 && value <= kMaxMapType ? value : 0;
    SetModified();
}

void CXEKRadialShadingElement::SetMapUnit(double value)
{
    Radial().mapUnit = value;
    SetModified();
}

void CXEKRadialShadingElement::SetEccentricity(double value)
{
    // The value is stored unchecked; the range from 0 to 1 is applied when the shading is written
    // or loaded.
    Radial().eccentricity = value;
    UpdateBounds();
    SetModified();
}

void CXEKRadialShadingElement::SetAngle(double value)
{
    Radial().angle = value;
    UpdateBounds();
    SetModified();
}

namespace {

// Entry index of an owned list made on first use, growing it with fresh
// entries up to index; null for an index outside 0..last or out of memory.
template <class Entry>
Entry* EnsureListEntry(std::vector<Entry*>*& list, int index, int last)
{
    // The last index is itself allowed: 1 for ellipses, 2 for the points of a triangle.
    if (index < 0 || index > last)
        return nullptr;
    try {
        if (list == nullptr)
            list = new std::vector<Entry*>();
        // Gaps are filled as well. Asking for index 2 of an empty list makes three entries, the
        // first two with their default contents.
        while (list->size() <= static_cast<size_t>(index)) {
            // The unique pointer owns the entry until the list holds it, so nothing leaks if
            // push_back throws. It is released only afterwards, when the list is the owner.
            auto made = std::make_unique<Entry>();
            list->push_back(made.get());
            made.release();
        }
    } catch (const std::bad_alloc&) {
        // Entries added before memory ran out stay in the list. The setters return their index
        // error for this case too.
        return nullptr;
    }
    return (*list)[static_cast<size_t>(index)];
}

} // namespace

// Setting only ellipse 0 leaves a list of one, which GetEllipse treats as no ellipses, so nothing
// is drawn until the second is set. Setting ellipse 1 first makes both at once.
XEKShadingEllipse* CXEKRadialShadingElement::EnsureEllipse(int index)
{
    return EnsureListEntry(Radial().ellipse, index, 1);
}

int CXEKRadialShadingElement::SetEllipseCenter(int index, double x, double y)
{
    XEKShadingEllipse* entry = EnsureEllipse(index);
    if (entry == nullptr)
        return kEllipseIndex;
    entry->center = CDoubleVector(x, y);
    // The centre and the radius are what ComputeBounds reads, so both of their setters refresh the
    // bounds.
    UpdateBounds();
    SetModified();
    return EngineResult::kOk;
}

int CXEKRadialShadingElement::SetEllipseRadius(int index, double radius)
{
    XEKShadingEllipse* entry = EnsureEllipse(index);
    if (entry == nullptr)
        return kEllipseIndex;
    entry->radius = radius;
    UpdateBounds();
    SetModified();
    return EngineResult::kOk;
}

int CXEKRadialShadingElement::SetEllipseExtend(int index, bool extend)
{
    XEKShadingEllipse* entry = EnsureEllipse(index);
    if (entry == nullptr)
        return kEllipseIndex;
    // Neither this flag nor the colour enters ComputeBounds, so their setters only mark the
    // change.
    entry->extend = extend;
    SetModified();
    return EngineResult::kOk;
}

int CXEKRadialShadingElement::SetEllipseColor(int index, int alpha, int red, int green, int blue)
{
    XEKShadingEllipse* entry = EnsureEllipse(index);
    if (entry == nullptr)
        return kEllipseIndex;
    SetColor(entry->value, alpha, red, green, blue);
    DropReference(entry->color);
    SetModified();
    return EngineResult::kOk;
}

int CXEKTriangleShadingElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (const int result = WriteShadingChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    const CXEKTriangleShading& triangle = Triangle();
    // Without a point list the attributes and common children are still written, and that counts
    // as success.
    if (triangle.point == nullptr)
        return EngineResult::kOk;
    // Writes the whole list, points after the third included, whereas the radial version stops at
    // two ellipses.
    for (const XEKShadingPoint* entry : *triangle.point) {
        if (entry == nullptr)
            continue;
        int result = writer->StartElement(L"Point");
        if (result == 0)
            result = WritePointAttribute(*writer, L"Pos", entry->pos.x, entry->pos.y);
        if (result == 0)
            result = WriteColorElement(writer, L"Color", entry->value, entry->color);
        if (result == 0)
            result = writer->EndElement(L"Point");
        if (result != EngineResult::kOk)
            return kWritePoint;
    }
    return EngineResult::kOk;
}

// Asking for vertex 2 first makes all three points, which is enough for GetVertex and Draw.
// Starting with vertex 0 leaves the triangle undrawn until the list has grown to three.
XEKShadingPoint* CXEKTriangleShadingElement::EnsureVertex(int index)
{
    return EnsureListEntry(Triangle().point, index, 2);
}

int CXEKTriangleShadingElement::SetVertexPoint(int index, double x, double y)
{
    // Null means an index outside 0 to 2 or no memory for the entry; in both cases the shading is
    // not marked as modified.
    XEKShadingPoint* entry = EnsureVertex(index);
    if (entry == nullptr)
        return kVertexIndex;
    entry->pos = CDoubleVector(x, y);
    UpdateBounds();
    SetModified();
    return EngineResult::kOk;
}

int CXEKTriangleShadingElement::SetVertexColor(int index, int alpha, int red, int green, int blue)
{
    XEKShadingPoint* entry = EnsureVertex(index);
    if (entry == nullptr)
        return kVertexIndex;
    SetColor(entry->value, alpha, red, green, blue);
    // The entry may have been loaded with a reference, which would win over the new colour when
    // the point is written.
    DropReference(entry->color);
    SetModified();
    return EngineResult::kOk;
}
