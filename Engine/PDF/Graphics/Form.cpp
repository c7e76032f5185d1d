#include "Engine/PDF/Graphics/Form.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <new>
#include <string_view>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/PDF/Graphics/Function.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/SoftMask.h"
#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/Render/Device/DrawBrush.h"
#include "Engine/Render/Device/IPDFDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/Render/Image/PDFDrawBitmap.h"

namespace {

constexpr double kOpaqueTolerance = 0.0001;
constexpr int kFormClipIntersect = 1;

// A mask value through a component 0..1 back to a byte, clamped.
int ToByte(double component)
{
    if (!(component > 0))
        return 0;
    return component >= 1 ? 255 : static_cast<int>(component * 255);
}

// The highest alpha of each pixel's row neighbours and itself, for the
// shape of paint whose own alpha varies; empty when memory runs short.
std::vector<uint8_t> RowPeakAlphas(CRasterBitmap& layer, int width, int height)
{
    std::vector<uint8_t> peaks;
    try {
        peaks.assign(size_t(width) * size_t(height), 0);
    } catch (const std::bad_alloc&) {
        return peaks;
    }
    for (int y = 0; y < height; ++y) {
        const uint32_t* src = layer.Row32(y);
        uint8_t* out = peaks.data() + size_t(y) * size_t(width);
        for (int x = 0; x < width; ++x) {
            unsigned peak = src[x] >> 24;
            if (x > 0)
                peak = std::max(peak, unsigned(src[x - 1] >> 24));
            if (x + 1 < width)
                peak = std::max(peak, unsigned(src[x + 1] >> 24));
            out[x] = uint8_t(peak);
        }
    }
    return peaks;
}

// Knocks the layer out into the group's pixels, both of one size: where the
// layer holds paint of shape f, the group keeps 1 - f of what it held, and
// the layer's pixels are added. The shape is the layer's alpha over alpha,
// the alpha it was painted with; for alpha 0 (a group of paints of any
// alphas) over the highest alpha around the pixel, so that translucent
// paint knocks out in full and only edges knock out in part.
void KnockOutPixels(CRasterBitmap& group, CRasterBitmap& layer, double alpha)
{
    const int width = std::min(group.Width(), layer.Width());
    const int height = std::min(group.Height(), layer.Height());
    if (width <= 0 || height <= 0)
        return;
    group.BeginDirectAccess();
    layer.BeginDirectAccess();
    const std::vector<uint8_t> peaks = alpha > 0 ? std::vector<uint8_t>() : RowPeakAlphas(layer, width, height);
    const unsigned full = static_cast<unsigned>(std::clamp(alpha, 1.0 / 255, 1.0) * 255 + 0.5);
    for (int y = 0; y < height; ++y) {
        uint32_t* dst = group.Row32(y);
        const uint32_t* src = layer.Row32(y);
        for (int x = 0; x < width; ++x) {
            const uint32_t s = src[x];
            if (s == 0)
                continue;
            unsigned whole = full;
            if (alpha <= 0) {
                whole = s >> 24;
                if (!peaks.empty()) {
                    const size_t at = size_t(y) * size_t(width) + size_t(x);
                    whole = std::max(whole, unsigned(peaks[at]));
                    if (y > 0)
                        whole = std::max(whole, unsigned(peaks[at - size_t(width)]));
                    if (y + 1 < height)
                        whole = std::max(whole, unsigned(peaks[at + size_t(width)]));
                }
            }
            const unsigned shape = whole == 0 ? 255 : std::min(255u, ((s >> 24) * 255 + whole / 2) / whole);
            const unsigned keep = 255 - shape;
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const unsigned channel = (s >> shift & 0xFF) + ((dst[x] >> shift & 0xFF) * keep + 127) / 255;
                out |= std::min(channel, 255u) << shift;
            }
            dst[x] = out;
        }
    }
    layer.EndDirectAccess();
    group.EndDirectAccess();
}

// Knocks out paint that was blended with the group's backdrop: mixed holds
// the paint drawn over a copy of backdrop, layer the same paint drawn alone,
// whose alpha gives the shape as KnockOutPixels takes it. Where the shape
// is whole the group takes the mixed pixel; at a partly covered edge it
// keeps its own pixel for the uncovered part: group + mixed - backdrop when
// nothing of the group lay there before.
void KnockOutMixedPixels(CRasterBitmap& group, CRasterBitmap& layer, CRasterBitmap& mixed, CRasterBitmap& backdrop,
                         double alpha)
{
    const int width = std::min({group.Width(), layer.Width(), mixed.Width(), backdrop.Width()});
    const int height = std::min({group.Height(), layer.Height(), mixed.Height(), backdrop.Height()});
    if (width <= 0 || height <= 0)
        return;
    group.BeginDirectAccess();
    layer.BeginDirectAccess();
    mixed.BeginDirectAccess();
    backdrop.BeginDirectAccess();
    const unsigned full = static_cast<unsigned>(std::clamp(alpha, 1.0 / 255, 1.0) * 255 + 0.5);
    for (int y = 0; y < height; ++y) {
        uint32_t* dst = group.Row32(y);
        const uint32_t* shapes = layer.Row32(y);
        const uint32_t* over = mixed.Row32(y);
        const uint32_t* under = backdrop.Row32(y);
        for (int x = 0; x < width; ++x) {
            if (shapes[x] == 0)
                continue;
            const int keep = 255 - static_cast<int>(std::min(255u, ((shapes[x] >> 24) * 255 + full / 2) / full));
            uint32_t out = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const int own = static_cast<int>(dst[x] >> shift & 0xFF) - static_cast<int>(under[x] >> shift & 0xFF);
                const int channel =
                    static_cast<int>(over[x] >> shift & 0xFF) + (own * keep + (own < 0 ? -127 : 127)) / 255;
                out |= static_cast<uint32_t>(std::clamp(channel, 0, 255)) << shift;
            }
            dst[x] = out;
        }
    }
    backdrop.EndDirectAccess();
    mixed.EndDirectAccess();
    layer.EndDirectAccess();
    group.EndDirectAccess();
}

// Paints into a new layer of the group layer's size and place, clipped as
// the canvas drawing into the group layer is; the layer starts as a copy of
// start when given, transparent otherwise. Null when no layer can be made.
std::unique_ptr<CPDFDrawBitmap> FormPaintLayer(IPDFDrawDevice* device, CDrawCanvas* context, CDrawBitmap* target,
                                               int left, int top, CDrawBitmap* start,
                                               const std::function<void()>& paint)
{
    const int width = target->GetWidth();
    const int height = target->GetHeight();
    device->SaveCanvas(context);
    std::unique_ptr<CPDFDrawBitmap> layer(device->BeginLayer(width, height));
    if (layer == nullptr) {
        device->RestoreCanvas(context);
        return nullptr;
    }
    if (start != nullptr) {
        CRasterBitmap& from = start->Raster();
        CRasterBitmap& to = layer->Raster();
        from.BeginDirectAccess();
        to.BeginDirectAccess();
        for (int y = 0; y < std::min(from.Height(), to.Height()); ++y)
            std::copy_n(from.Row32(y), std::min(from.Width(), to.Width()), to.Row32(y));
        to.EndDirectAccess();
        from.EndDirectAccess();
    }
    const CDoubleRect whole(0, 0, width, height);
    device->ClipRect(context, &whole, 1);
    // What is knocked out replaces the group's pixels only where the
    // group's clip lets it paint.
    device->ClipLayerLike(target);
    device->TranslateLayer(context, -left, -top);
    paint();
    device->EndLayer();
    device->RestoreCanvas(context);
    return layer;
}

} // namespace

bool DPKResourcesUseBlendModes(const CDPKValue& resources)
{
    const CDPKDict* dict = resources.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue states;
    dict->Get(states, DPKNames::ExtGState);
    const CDPKDict* stateDict = states.GetDict();
    if (stateDict == nullptr)
        return false;
    for (int i = 0; i < stateDict->GetCount(); ++i) {
        CDPKValue state;
        stateDict->GetAt(state, i);
        const CDPKDict* gs = state.GetDict();
        if (gs == nullptr)
            continue;
        CDPKValue mode;
        gs->Get(mode, DPKNames::BM);
        if (mode.IsName() && mode.GetName() != DPKNames::Normal && std::strcmp(mode.GetName(), "Normal") != 0)
            return true;
    }
    return false;
}

void CDPKForm::KnockOutInto(IPDFDrawDevice* device, CDrawCanvas* context, const CDPKForm& group,
                            const DPKSoftMask* mask, double alpha, const std::function<void()>& paint, bool blended)
{
    CDrawBitmap* target = group.OpenLayer();
    if (device == nullptr || target == nullptr)
        return;
    const int left = group.LayerLeft();
    const int top = group.LayerTop();
    if (target->GetWidth() <= 0 || target->GetHeight() <= 0)
        return;
    std::unique_ptr<CPDFDrawBitmap> layer = FormPaintLayer(device, context, target, left, top, nullptr, paint);
    if (layer == nullptr)
        return;
    if (mask != nullptr)
        DPKApplySoftMask(*mask, layer->Raster(), left, top);
    // A blend mode mixes each object of a non-isolated knockout group with
    // the group's backdrop: the paint is drawn again over a copy of it.
    CDrawBitmap* backdrop = blended && mask == nullptr ? group.m_backdrop.get() : nullptr;
    if (backdrop != nullptr) {
        if (std::unique_ptr<CPDFDrawBitmap> mixed =
                FormPaintLayer(device, context, target, left, top, backdrop, paint)) {
            KnockOutMixedPixels(target->Raster(), layer->Raster(), mixed->Raster(), backdrop->Raster(),
                                alpha > 0 ? alpha : 1.0 / 255);
            return;
        }
    }
    KnockOutPixels(target->Raster(), layer->Raster(), alpha);
}

bool CDPKForm::DrawsAsGroup(const CDPKGState& state, bool sharedGroup, bool deviceValues, bool knockout)
{
    const bool opaque = std::fabs(state.fillAlpha - 1) <= kOpaqueTolerance || deviceValues;
    return !opaque || sharedGroup || knockout || state.softMask != nullptr || state.blendMode >= kDPKBlendMultiply;
}

void CDPKForm::UseListDeleter::operator()(CDPKResourceUseList* list) const
{
    list->ReleaseAll();
    delete list;
}

CDPKForm::CDPKForm() = default;

CDPKForm::~CDPKForm()
{
    m_useLists.clear();
    m_groupBitmap.reset();
    DPKReleaseSoftMask(m_group);
}

void CDPKForm::SetSource(const CDPKValue& stream, const CDPKValue& reference)
{
    if (!stream.IsStream())
        return;
    m_source = stream;
    m_reference = reference;
}

bool CDPKForm::LoadWrapper(int) { return Load(); }

bool CDPKForm::Load()
{
    if (!m_source.IsStream())
        return false;
    CDPKValue dictValue;
    DPKStreamDict(dictValue, m_source);
    const CDPKDict* dict = dictValue.GetDict();
    if (dict == nullptr)
        return false;
    CDPKValue value;
    dict->Get(value, DPKNames::OrviaWaterMark);
    m_watermark = !value.IsNull() && !value.IsNone();
    dict->Get(value, DPKNames::BBox);
    const CDPKArray* box = value.GetArray();
    if (box == nullptr || box->GetCount() != 4)
        return false;
    m_bbox.left = box->GetNumberAt(0);
    m_bbox.bottom = box->GetNumberAt(1);
    m_bbox.right = box->GetNumberAt(2);
    m_bbox.top = box->GetNumberAt(3);
    dict->Get(value, DPKNames::Matrix);
    const CDPKArray* matrix = value.GetArray();
    if (matrix != nullptr && matrix->GetCount() == 6)
        m_matrix = DPKMatrix{matrix->GetNumberAt(0), matrix->GetNumberAt(1), matrix->GetNumberAt(2),
                             matrix->GetNumberAt(3), matrix->GetNumberAt(4), matrix->GetNumberAt(5)};
    else
        m_matrix = DPKMatrix{};
    // A knockout transparency group: each object inside replaces what the
    // ones before it painted where it paints.
    m_knockout = false;
    m_isolated = false;
    m_isolatedBlends = false;
    m_transparencyGroup = false;
    dict->Get(value, DPKNames::Group);
    if (const CDPKDict* group = value.GetDict(); group != nullptr) {
        CDPKValue knockout;
        group->Get(knockout, DPKNames::K);
        m_knockout = knockout.IsBool() && knockout.GetBool();
        CDPKValue isolated;
        group->Get(isolated, DPKNames::I);
        m_isolated = isolated.IsBool() && isolated.GetBool();
        CDPKValue kind;
        group->Get(kind, DPKNames::S);
        m_transparencyGroup = kind.IsName() && std::string_view(kind.GetName()) == "Transparency";
    }
    dict->Get(value, DPKNames::Resources);
    if (value.IsDict())
        m_resourcesValue = value;
    else
        m_resourcesValue.SetNone();
    // An isolated group's blend modes meet the group's empty backdrop, not
    // the page: it is drawn in a layer of its own whenever it uses them.
    m_isolatedBlends = m_transparencyGroup && m_isolated && DPKResourcesUseBlendModes(value);
    return true;
}

void CDPKForm::GetBBox(DPKRect* rect, CDPKGState*)
{
    if (rect != nullptr)
        *rect = m_bbox;
}

void CDPKForm::TransformRect(DPKRect& rect, const DPKMatrix& matrix) const
{
    const double corners[4][2] = {
        {rect.left, rect.top}, {rect.right, rect.bottom}, {rect.right, rect.top}, {rect.left, rect.bottom}};
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        DPKTransformPoint(corners[i][0], corners[i][1], x, y, matrix);
        minX = i == 0 ? x : std::min(minX, x);
        maxX = i == 0 ? x : std::max(maxX, x);
        minY = i == 0 ? y : std::min(minY, y);
        maxY = i == 0 ? y : std::max(maxY, y);
    }
    rect = DPKRect{minX, maxY, maxX, minY};
}

CDPKResourceUseList* CDPKForm::FindUseList(const CDPKGState* state) const
{
    if (m_useLists.empty())
        return nullptr;
    if (state != nullptr) {
        const auto found = m_useLists.find(state->GetSerial());
        if (found != m_useLists.end())
            return found->second.get();
    }
    return m_useLists.begin()->second.get();
}

void CDPKForm::DetachUseLists(std::vector<CDPKResourceUseList*>& out)
{
    for (auto& [serial, list] : m_useLists)
        out.push_back(list.release());
    m_useLists.clear();
}

void CDPKForm::SetSharedGroup(DPKSoftMask* mask)
{
    if (mask == m_group)
        return;
    if (mask != nullptr)
        ++mask->refCount;
    DPKReleaseSoftMask(m_group);
    m_group = mask;
}

bool CDPKForm::GroupBox(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                        const DPKRect* clip, const CDPKGState& state)
{
    DPKMatrix formToPage;
    DPKMatrix toDevice;
    DPKMultiplyMatrix(m_matrix, state.ctm, formToPage);
    DPKMultiplyMatrix(formToPage, objectMatrix, toDevice);
    DPKRect box = m_bbox;
    TransformRect(box, toDevice);
    double left = box.left, right = box.right, top = box.bottom, bottom = box.top;
    if (clip != nullptr) {
        left = std::max(left, std::min(clip->left, clip->right) - kClipMargin);
        right = std::min(right, std::max(clip->left, clip->right) + kClipMargin);
        top = std::max(top, std::min(clip->top, clip->bottom) - kClipMargin);
        bottom = std::min(bottom, std::max(clip->top, clip->bottom) + kClipMargin);
    }
    // The device's clip also bounds the layer, whatever the caller's
    // rectangle says: a huge form never asks for a huge bitmap.
    CDoubleRect deviceClip;
    if (device->GetClipBounds(context, &deviceClip)) {
        deviceClip.Normalize();
        left = std::max(left, deviceClip.left - 1);
        right = std::min(right, deviceClip.right + 1);
        top = std::max(top, deviceClip.top - 1);
        bottom = std::min(bottom, deviceClip.bottom + 1);
    }
    if (!(right > left && bottom > top))
        return false;
    m_deviceBox = DPKRect{left, top, right, bottom};
    m_originX = static_cast<int>(std::floor(left));
    m_originY = static_cast<int>(std::floor(top));
    return true;
}

void CDPKForm::OpenGroup(IPDFDrawDevice* device, CDrawCanvas* context)
{
    const int width = std::max(1, static_cast<int>(std::ceil(m_deviceBox.right)) - m_originX);
    const int height = std::max(1, static_cast<int>(std::ceil(m_deviceBox.bottom)) - m_originY);
    m_backdrop.reset();
    if (m_knockout && !m_isolated && m_group == nullptr) {
        // Taken before the layer opens: the pixels under the group's box.
        m_backdrop.reset(device->CreateBitmap(width, height));
        if (m_backdrop != nullptr && !device->CopyBackdrop(context, m_originX, m_originY, m_backdrop.get()))
            m_backdrop.reset();
    }
    m_groupBitmap.reset(device->BeginLayer(width, height));
    if (m_groupBitmap == nullptr) {
        m_backdrop.reset();
        return;
    }
    m_layerOpen = true;
    if (m_group != nullptr && !m_group->alpha) {
        // A luminosity group is drawn over its backdrop colour.
        const uint32_t color = 0xFF000000u | uint32_t(ToByte(m_group->backdrop[0])) << 16 |
                               uint32_t(ToByte(m_group->backdrop[1])) << 8 | uint32_t(ToByte(m_group->backdrop[2]));
        std::unique_ptr<CDrawBrush> brush(device->CreateSolidBrush(&color));
        const CDoubleRect whole(0, 0, width, height);
        if (brush != nullptr)
            device->FillRect(context, brush.get(), &whole, 0, 0, 0, 0);
    }
    const CDoubleRect layer(0, 0, width, height);
    device->ClipRect(context, &layer, kFormClipIntersect);
    device->TranslateLayer(context, -m_originX, -m_originY);
}

void CDPKForm::CloseGroup(IPDFDrawDevice* device, CDrawCanvas* context, const CDPKGState& state)
{
    device->EndLayer();
    device->RestoreCanvas(context);
    m_layerOpen = false;
    m_backdrop.reset();
    if (m_group != nullptr) {
        // The mask group is not painted: its pixels become the mask.
        if (m_groupBitmap != nullptr)
            DPKTakeSoftMaskGroup(*m_group, m_groupBitmap->Raster(), m_originX, m_originY);
        else
            DPKTakeEmptySoftMask(*m_group);
        m_groupBitmap.reset();
        return;
    }
    CDPKForm* knockoutParent = m_knockoutParent;
    m_knockoutParent = nullptr;
    if (m_groupBitmap == nullptr)
        return;
    const double alpha = std::clamp(state.fillAlpha, 0.0, 1.0);
    if (const DPKSoftMask* mask = state.softMask; mask != nullptr && mask->drawn)
        DPKApplySoftMask(*mask, m_groupBitmap->Raster(), m_originX, m_originY);
    if (knockoutParent != nullptr && knockoutParent->OpenLayer() != nullptr) {
        // One object of the knockout group: the group's shape is wherever
        // anything inside painted, however translucent.
        KnockOutInto(device, context, *knockoutParent, nullptr, 0,
                     [&] { device->DrawBitmapAlpha(context, m_originX, m_originY, alpha, m_groupBitmap.get()); });
        m_groupBitmap.reset();
        return;
    }
    // Multiply (and every other separable mode) blends the group as a whole
    // through the device's blend mode.
    DPKSetDeviceBlendMode(state.blendMode, device);
    device->DrawBitmapAlpha(context, m_originX, m_originY, alpha, m_groupBitmap.get());
    DPKResetDeviceBlendMode(device);
}

void CDPKForm::ClipToBBox(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix,
                          const CDPKGState& state) const
{
    DPKMatrix formToPage;
    DPKMatrix toDevice;
    DPKMultiplyMatrix(m_matrix, state.ctm, formToPage);
    DPKMultiplyMatrix(formToPage, objectMatrix, toDevice);
    const double corners[4][2] = {{m_bbox.left, m_bbox.bottom},
                                  {m_bbox.right, m_bbox.bottom},
                                  {m_bbox.right, m_bbox.top},
                                  {m_bbox.left, m_bbox.top}};
    float points[8];
    for (int i = 0; i < 4; ++i) {
        double x = 0, y = 0;
        DPKTransformPoint(corners[i][0], corners[i][1], x, y, toDevice);
        points[2 * i] = static_cast<float>(x);
        points[2 * i + 1] = static_cast<float>(y);
    }
    // An upright box clips as a rectangle, anything else as its polygon.
    if (std::fabs(toDevice.b) < kOpaqueTolerance && std::fabs(toDevice.c) < kOpaqueTolerance) {
        const CDoubleRect box(points[0], points[1], points[4], points[5]);
        device->ClipRect(context, &box, kFormClipIntersect);
        return;
    }
    const int count = 4;
    device->ClipPolygons(context, points, &count, 1, 1);
}

int CDPKForm::Draw(IPDFDrawDevice* device, CDrawCanvas* context, const DPKMatrix& objectMatrix, const DPKRect* clip,
                   int, CDPKGState* state, void* passThrough1, void*)
{
    if (device == nullptr || state == nullptr)
        return 0;
    if (m_drawState == kDrawsNothing) {
        // An empty mask group still masks: with its backdrop alone.
        if (m_group != nullptr)
            DPKTakeEmptySoftMask(*m_group);
        return 0;
    }
    if (m_drawState != kBracketOpen) {
        m_deviceToken = device->SaveCanvas(context);
        m_layerOpen = false;
        if (DrawsAsGroup(*state, m_group != nullptr, passThrough1 != nullptr, m_knockout) ||
            (m_knockoutParent != nullptr && m_transparencyGroup) || m_isolatedBlends) {
            m_groupBitmap.reset();
            if (GroupBox(device, context, objectMatrix, clip, *state)) {
                OpenGroup(device, context);
            } else {
                // Nothing of the group is visible: its items draw nowhere.
                if (m_group != nullptr)
                    DPKTakeEmptySoftMask(*m_group);
                const CDoubleRect none(0, 0, 0, 0);
                device->ClipRect(context, &none, kFormClipIntersect);
            }
        }
        ClipToBBox(device, context, objectMatrix, *state);
        m_drawState = kBracketOpen;
        return 1;
    }
    if (m_layerOpen)
        CloseGroup(device, context, *state);
    else
        device->RestoreCanvas(context);
    m_knockoutParent = nullptr;
    m_drawState = kIdle;
    return 1;
}
