#include "Engine/PDF/Graphics/Form.h"

#include <algorithm>
#include <cmath>
#include <new>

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

} // namespace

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
    dict->Get(value, DPKNames::Group);
    if (const CDPKDict* group = value.GetDict(); group != nullptr) {
        CDPKValue knockout;
        group->Get(knockout, DPKNames::K);
        m_knockout = knockout.IsBool() && knockout.GetBool();
    }
    dict->Get(value, DPKNames::Resources);
    if (value.IsDict())
        m_resourcesValue = value;
    else
        m_resourcesValue.SetNone();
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
    m_groupBitmap.reset(device->BeginLayer(width, height));
    if (m_groupBitmap == nullptr)
        return;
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
    if (m_group != nullptr) {
        // The mask group is not painted: its pixels become the mask.
        if (m_groupBitmap != nullptr)
            DPKTakeSoftMaskGroup(*m_group, m_groupBitmap->Raster(), m_originX, m_originY);
        else
            DPKTakeEmptySoftMask(*m_group);
        m_groupBitmap.reset();
        return;
    }
    if (m_groupBitmap == nullptr)
        return;
    const double alpha = std::clamp(state.fillAlpha, 0.0, 1.0);
    if (const DPKSoftMask* mask = state.softMask; mask != nullptr && mask->drawn)
        DPKApplySoftMask(*mask, m_groupBitmap->Raster(), m_originX, m_originY);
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
        if (DrawsAsGroup(*state, m_group != nullptr, passThrough1 != nullptr, m_knockout)) {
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
    m_drawState = kIdle;
    return 1;
}
