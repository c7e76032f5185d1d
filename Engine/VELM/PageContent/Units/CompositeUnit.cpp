/*
 * Draws a composite unit, a sized piece of page content with an optional mask and Function, and
 * loads, resolves, edits and writes it. FinishLoad checks the size and registers the ID; resolving
 * then loads the unit's own resources and links the content, mask image and Function through them.
 * Draw sends plain content straight to the device, but with a usable mask or a Function it renders
 * a bitmap, filters its pixels and keeps it in m_cached. The companion's edits that change the
 * picture must drop that bitmap. A load or resolve failure empties the unit, so later draws do
 * nothing.
 */
#include "Engine/VELM/PageContent/Units/CompositeUnit.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <memory>
#include <new>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/DrawGuard.h"
#include "Engine/VELM/PageContent/DrawParam.h"
#include "Engine/VELM/PageContent/Expressions/Function.h"
#include "Engine/VELM/PageContent/PageContentElement.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr int kCompositeUnitInterfaceId = 28;
constexpr int kCompositeUnitEditorInterfaceId = 108;
constexpr int32_t kCompositeUnitProfileA = 1;
constexpr int32_t kCompositeUnitVersion11 = 0x101;
// The layer type of a content's body.
constexpr int kBodyLayer = 4;

// A NaN fails the comparison and infinity fails the second test, so callers may divide by the
// value and round it.
bool IsPositive(double value) { return value > 0 && std::isfinite(value); }

bool IsChannelDepth(int32_t bits)
{
    return bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 || bits == 32;
}

CWideString CompositeUnitIdText(int32_t id)
{
    // The longest value, -2147483648, takes 11 characters and the terminator, so 16 are enough.
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", id);
    return CWideString(text);
}

// The colour kind a Function sees: the draw parameter's colour space type,
// RGB without one.
int ColorKindOf(const CXEKDrawParam* drawParam)
{
    const CXEKColorSpace* space = drawParam != nullptr ? drawParam->GetColorSpace() : nullptr;
    return space != nullptr ? space->type : CColorValue::kARGB;
}

// The components of one colour in the Function's colour kind besides alpha:
// 1 for gray, 4 for CMYK, 3 for the RGB kinds.
int ComponentsOf(int colorKind)
{
    if (colorKind == CColorValue::kGray)
        return 1;
    if (colorKind == CColorValue::kCMYK || colorKind == CColorValue::kAlphaCMYK)
        return 4;
    return 3;
}

// One group of device columns (alpha, red, green, blue) written into the
// Function's columns (alpha, then the kind's components). CMYK uses the
// plain complement with the black taken out, so that a Function that keeps
// its values gives the pixel back unchanged.
void ToKind(int colorKind, double* const* rgb, double** out, int count)
{
    for (int i = 0; i < count; ++i) {
        const double r = rgb[1][i], g = rgb[2][i], b = rgb[3][i];
        out[0][i] = rgb[0][i];
        // Only gray and CMYK may come here. The other branch fills out[4], a fifth column that the
        // four-column RGB kinds do not have; EvaluateFunction returns before this for them.
        if (colorKind == CColorValue::kGray) {
            out[1][i] = 0.299 * r + 0.587 * g + 0.114 * b;
        } else {
            // Red 0.5, green 0.25, blue 0 gives black 0.5 and then 0, 0.5 and 1 for the other
            // three. FromKind turns these back into 0.5, 0.25 and 0. Pure black leaves rest at
            // zero, and the test avoids dividing by it.
            const double k = 1.0 - std::max({r, g, b});
            const double rest = 1.0 - k;
            out[1][i] = rest > 0 ? (1.0 - r - k) / rest : 0.0;
            out[2][i] = rest > 0 ? (1.0 - g - k) / rest : 0.0;
            out[3][i] = rest > 0 ? (1.0 - b - k) / rest : 0.0;
            out[4][i] = k;
        }
    }
}

void FromKind(int colorKind, double* const* values, double** rgb, int count)
{
    for (int i = 0; i < count; ++i) {
        rgb[0][i] = values[0][i];
        if (colorKind == CColorValue::kGray) {
            // Gray has one value for three channels, so a coloured pixel comes back gray even from
            // a Function that changes nothing.
            rgb[1][i] = rgb[2][i] = rgb[3][i] = values[1][i];
        } else {
            const double rest = 1.0 - values[4][i];
            rgb[1][i] = (1.0 - values[1][i]) * rest;
            rgb[2][i] = (1.0 - values[2][i]) * rest;
            rgb[3][i] = (1.0 - values[3][i]) * rest;
        }
    }
}

// The Mask image without a Function covers by its luminosity times its
// alpha: on premultiplied pixels that is the luminosity of the stored
// channels. The coverage goes through the bitmap as an 8-bit sample mask,
// so a transparent part of the mask hides the content as well.
bool LuminosityCoverage(CDrawBitmap& mask, std::vector<uint8_t>& out)
{
    if (!mask.EnsureARGB32())
        return false;
    CRasterBitmap& raster = mask.Raster();
    const int w = raster.Width();
    const int h = raster.Height();
    // The buffer is sized before direct access begins, so a failed allocation can return without
    // leaving the raster open.
    try {
        out.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    } catch (const std::bad_alloc&) {
        return false;
    }
    raster.BeginDirectAccess();
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = raster.Row32(y);
        uint8_t* coverage = out.data() + static_cast<size_t>(y) * static_cast<size_t>(w);
        for (int x = 0; x < w; ++x) {
            const uint32_t p = row[x];
            // The weights add up to 1000, and the 500 rounds to the nearest step: white gives
            // (255000 + 500) / 1000 = 255, full red gives (76245 + 500) / 1000 = 76.
            const uint32_t weighted = 299 * ((p >> 16) & 0xFF) + 587 * ((p >> 8) & 0xFF) + 114 * (p & 0xFF);
            coverage[x] = static_cast<uint8_t>((weighted + 500) / 1000);
        }
    }
    raster.EndDirectAccess();
    return true;
}

} // namespace

CXEKCompositeUnit::~CXEKCompositeUnit()
{
    // functionResource and the mask's imageUnit are not deleted here, since they are found by
    // lookup and belong to the container that holds them.
    DropCache();
    delete ownResources;
    delete thumbnail;
    delete substitution;
    delete mask;
    delete content;
}

CXEKElement* CXEKCompositeUnit::GetElement() { return EnsureElement(); }

CXEKCompositeUnitElement* CXEKCompositeUnit::EnsureElement() { return EnsureCompanion<CXEKCompositeUnitElement>(); }

void* CXEKCompositeUnit::QueryInterface(int interfaceId)
{
    if (interfaceId == kCompositeUnitInterfaceId)
        return this;
    if (interfaceId == kCompositeUnitEditorInterfaceId)
        return EnsureElement();
    return CXEKGraphicUnit::QueryInterface(interfaceId);
}

bool CXEKCompositeUnit::ComputeBounds(const CXEKDrawParam*, double* box)
{
    if (box == nullptr)
        return false;
    box[0] = 0;
    box[1] = 0;
    box[2] = width;
    box[3] = height;
    return true;
}

void CXEKCompositeUnit::DropCache()
{
    // Must run after each change to what the bitmap shows, because DrawThroughBitmap renders only
    // when m_cached is null.
    delete m_cached;
    m_cached = nullptr;
}

void CXEKCompositeUnit::Empty()
{
    // The Function may live in ownResources, so its pointer has to go together with them. With
    // content null, Draw returns at once and Resolve reports kNoContent. The size, the res path,
    // the thumbnail and the substitution stay.
    delete ownResources;
    ownResources = nullptr;
    delete content;
    content = nullptr;
    delete mask;
    mask = nullptr;
    functionResource = nullptr;
    DropCache();
}

CXEKResourcePart* CXEKCompositeUnit::HoldingPart(CXEKResourceContainer* container) const
{
    // The part that holds the unit names its paths; the container a page
    // object resolves with may be the page's whole resource set.
    if (const auto* cluster = dynamic_cast<const CXEKResourceCluster*>(GetParent()))
        if (CXEKResourcePart* part = cluster->GetResourcePart())
            return part;
    // Null when neither the parent nor the container is a part; callers then leave paths
    // unresolved or fall back to the root folder.
    return dynamic_cast<CXEKResourcePart*>(container);
}

CXEKResourceContainer* CXEKCompositeUnit::LookupContainer() const
{
    // The unit's own resources come first once they are loaded, so ResolveLinks has to load them
    // before it looks anything up here.
    return ownResources != nullptr ? static_cast<CXEKResourceContainer*>(ownResources) : parentResources;
}

int CXEKCompositeUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr)
        return EngineResult::kInvalidArgument;
    if (CXEKResourcePart* part = collection->GetResourcePart())
        parentResources = part;
    // A bad size returns before RegisterId, so a unit emptied here is not entered under its ID.
    if (!IsPositive(width) || !IsPositive(height)) {
        XEKReportModelError(this, kBadSize, nullptr, id, kXEKDiagError);
        Empty();
        return kBadSize;
    }
    // An alpha array beside an image ID is checked once the image is
    // looked up: a found image replaces it.
    if (mask != nullptr && mask->image == 0 && mask->alphaArray != nullptr)
        if (const int result = CheckAlphaArray(); result != EngineResult::kOk) {
            Empty();
            return result;
        }
    return CXEKGraphicUnit::RegisterId(this, collection);
}

int CXEKCompositeUnit::CheckAlphaArray()
{
    XEKAlphaArray& alphaArray = *mask->alphaArray;
    // If either dimension is zero, both are taken from the unit's size rounded up: a unit of 99.2
    // by 50 gives 100 by 50. The cap keeps a huge size within the range of int32_t before the
    // cast.
    if (alphaArray.width == 0 || alphaArray.height == 0) {
        alphaArray.width = static_cast<int32_t>(std::min(std::ceil(width), 2147483647.0));
        alphaArray.height = static_cast<int32_t>(std::min(std::ceil(height), 2147483647.0));
    }
    // This test runs after the defaults are filled in, so it sees the final dimensions. A negative
    // dimension is not replaced above and is refused here.
    if (alphaArray.data.GetPath().IsEmpty() || !IsChannelDepth(alphaArray.bitsPerChannel) || alphaArray.width <= 0 ||
        alphaArray.height <= 0) {
        XEKReportModelError(this, kBadMask, nullptr, id, kXEKDiagError);
        return kBadMask;
    }
    // The data reference gets its parent only after the checks pass; ResolveMask resolves its path
    // and AlphaBytes reads it later.
    alphaArray.data.SetParent(this);
    return EngineResult::kOk;
}

int CXEKCompositeUnit::ResolveMask(CXEKResourceContainer* container)
{
    // A mask whose image is already linked is left alone, so resolving again does no second
    // lookup.
    if (mask == nullptr || mask->imageUnit != nullptr)
        return EngineResult::kOk;
    // The image wins over an alpha array, which is deleted as soon as the image is found.
    // RenderBitmap relies on the same order.
    if (mask->image != 0 && container != nullptr)
        if (auto* image = dynamic_cast<CXEKImageUnit*>(FindResourceInChain(container, mask->image, kXEKKindImage))) {
            mask->imageUnit = image;
            delete mask->alphaArray;
            mask->alphaArray = nullptr;
            return EngineResult::kOk;
        }
    // Neither source is usable, so the mask is removed and the unit draws as if it had none. This
    // is not an error.
    if (mask->alphaArray == nullptr) {
        delete mask;
        mask = nullptr;
        return EngineResult::kOk;
    }
    // FinishLoad skips this check when an image ID is present, so an array that stands in for an
    // image not found is first checked here. The path is resolved only after that.
    const int result = CheckAlphaArray();
    if (result == EngineResult::kOk)
        if (CXEKResourcePart* holder = HoldingPart(container))
            mask->alphaArray->data.ResolvePath(holder->GetPartFolder());
    return result;
}

int CXEKCompositeUnit::LoadOwnResources(CXEKResourceContainer* container)
{
    // The stored path is relative to the folder of the holding part. Without such a part it is
    // used as it stands.
    CXEKResourcePart* holder = HoldingPart(container);
    CWideString path = res;
    if (holder != nullptr && !CombinePath(path, holder->GetPartFolder()))
        return kOwnResourcesFailed;
    std::unique_ptr<CXEKResourcePart> part(new (std::nothrow) CXEKResourcePart(this, path.GetString(), container));
    if (part == nullptr)
        return EngineResult::kOutOfMemory;
    part->SetParent(this);
    CXEKDocContext* context = GetContext();
    int32_t listed = 0;
    // A part listed as encrypted takes the segment listed for it. When the list gives zero, the
    // unit's own segment serves for both segment and readSegment. This has to be set before Load
    // reads the part.
    if (context != nullptr && context->FindSegmentOfEncryptedPart(path, &listed)) {
        part->segment = listed != 0 ? listed : segment;
        if (listed == 0)
            part->readSegment = segment;
    }
    // ownResources is set only after a successful load; on failure the unique_ptr frees the part
    // and lookups stay with the parent container.
    if (part->Load() != EngineResult::kOk)
        return kOwnResourcesFailed;
    ownResources = part.release();
    return EngineResult::kOk;
}

int CXEKCompositeUnit::ResolveLinks(CXEKResourceContainer* container)
{
    // Set before any work, so ResolveResources does not try again even after a failure. Resolve
    // does not test the flag and resolves each time it is called.
    m_resolved = true;
    parentResources = container;
    CXEKResourcePart* holder = HoldingPart(container);
    if (holder != nullptr)
        for (CXEKPartRef* ref : {thumbnail, substitution})
            if (ref != nullptr) {
                ref->SetParent(this);
                ref->ResolvePath(holder->GetPartFolder());
            }
    // This comes before the content, the mask and the Function because LookupContainer answers
    // with ownResources once they exist. Resources that are already there, from an earlier call or
    // from EnsureOwnResources, are kept.
    if (!res.IsEmpty() && ownResources == nullptr)
        if (const int result = LoadOwnResources(container); result != EngineResult::kOk)
            return result;
    if (content != nullptr)
        if (const int result = content->ForEachLayer(LookupContainer()); result != EngineResult::kOk)
            return Propagate(result, ownResources != nullptr ? kOwnResourcesFailed : kContentResolveFailed);
    if (const int result = ResolveMask(LookupContainer()); result != EngineResult::kOk)
        return result;
    // Cleared first, so a changed or removed Function ID leaves no old pointer behind.
    functionResource = nullptr;
    if (function != 0) {
        functionResource =
            dynamic_cast<CXEKFunction*>(FindResourceInChain(LookupContainer(), function, kXEKKindFunction));
        // A Function that did not compile would fail on every pixel: the
        // unit draws as if it had none.
        if (functionResource != nullptr && functionResource->status != EngineResult::kOk)
            functionResource = nullptr;
        // A missing Function is only a warning: the result stays kOk and the unit keeps its
        // content.
        if (functionResource == nullptr)
            XEKReportModelError(this, kBadFunction, nullptr, id, kXEKDiagWarning);
    }
    // A bitmap rendered before this call may show the old mask, Function or resources.
    DropCache();
    return EngineResult::kOk;
}

int CXEKCompositeUnit::Resolve(CXEKResourceContainer* container)
{
    // These two refusals leave the content as it is. Failures further down go through Empty, which
    // discards it.
    if (container == nullptr)
        return kNoContainer;
    parentResources = container;
    if (content == nullptr)
        return kNoContent;
    int result = EngineResult::kOk;
    if (!IsPositive(width) || !IsPositive(height)) {
        XEKReportModelError(this, kBadSize, nullptr, id, kXEKDiagError);
        result = kBadSize;
    } else {
        result = ResolveLinks(container);
    }
    if (result != EngineResult::kOk)
        Empty();
    return result;
}

void CXEKCompositeUnit::ResolveResources(CXEKResourceContainer* container)
{
    // A composite that holds itself resolves once.
    CXEKNestingGuard nesting(this);
    // The m_resolved test also makes this cheap for a unit that many page objects share. A failure
    // is not returned; the unit is left empty and draws nothing.
    if (!nesting.Entered() || m_resolved || container == nullptr)
        return;
    if (ResolveLinks(container) != EngineResult::kOk)
        Empty();
}

int CXEKCompositeUnit::InitContent(CXEKResourceContainer* resources)
{
    parentResources = resources;
    // Existing content is kept, and only parentResources changes.
    if (content != nullptr)
        return EngineResult::kOk;
    std::unique_ptr<CXEKPageContent> made(new (std::nothrow) CXEKPageContent());
    if (made == nullptr)
        return EngineResult::kOutOfMemory;
    made->SetParent(this);
    CXEKPageContentElement* element = made->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    // The content joins the unit only after its layer exists, so a failure on the way leaves
    // content null and the unique_ptr frees the unfinished object.
    if (const int result = element->EnsureLayer(); result != EngineResult::kOk)
        return Propagate(result, CXEKCompositeUnitElement::kInitContent);
    content = made.release();
    return EngineResult::kOk;
}

int CXEKCompositeUnit::ExpectedArgumentCount(int colorKind, bool maskImage)
{
    // One alpha plus the components, for the pixel and the result, and for the mask pixel between
    // them if there is a mask image. RGB takes 4 * 2 = 8 or 4 * 3 = 12, gray 4 or 6, CMYK 10 or
    // 15.
    const int values = 1 + ComponentsOf(colorKind);
    return values * (maskImage ? 3 : 2);
}

int CXEKCompositeUnit::EvaluateFunction(void* transferRecord, int, double** columns, int count)
{
    // RenderBitmap passes its XEKCompositeTransfer as an untyped pointer. transferKind says how
    // the columns are laid out: 1 is alpha, sample and result; 2 is pixel, mask pixel and result;
    // 3 is pixel and result.
    const auto* transfer = static_cast<const XEKCompositeTransfer*>(transferRecord);
    if (transfer == nullptr || transfer->function == nullptr || columns == nullptr || count < 0)
        return EngineResult::kInvalidArgument;
    CXEKFunction* function = transfer->function;
    const size_t lanes = static_cast<size_t>(count);
    if (transfer->transferKind == 1) {
        // Pixel alpha and sample in, alpha out: the same in every kind.
        if (function->GetInOutArgCount() != 3)
            return kArgumentCount;
        // The result starts as the pixel's alpha, so a Function that does not write it leaves the
        // alpha unchanged.
        std::copy(columns[0], columns[0] + lanes, columns[2]);
        return function->RunOverArrays(columns, 3, lanes) == EngineResult::kOk ? EngineResult::kOk : kEvaluateFailed;
    }
    // Each group is four device columns. Kind 2 has 12 with the result in 8 to 11, and kind 3 has
    // 8 with the result in 4 to 7.
    const int groups = transfer->transferKind == 2 ? 3 : 2;
    const int deviceColumns = 4 * groups;
    // Results start as the pixel's own values: what the Function leaves
    // alone stays as drawn.
    for (int c = 0; c < 4; ++c)
        std::copy(columns[c], columns[c] + lanes, columns[deviceColumns - 4 + c]);
    const int perGroup = 1 + ComponentsOf(transfer->colorKind);
    const int values = perGroup * groups;
    if (function->GetInOutArgCount() != values)
        return kArgumentCount;
    // For the RGB kinds the device columns already have the Function's layout, so it works on them
    // directly without a copy.
    if (perGroup == 4)
        return function->RunOverArrays(columns, values, lanes) == EngineResult::kOk ? EngineResult::kOk
                                                                                    : kEvaluateFailed;
    std::vector<double> store;
    std::vector<double*> arrays;
    try {
        // One block holds the columns end to end: CMYK with a mask image has 15 columns, and 100
        // pixels need 1500 doubles. Column v starts at v times lanes.
        store.resize(static_cast<size_t>(values) * lanes);
        arrays.resize(static_cast<size_t>(values));
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    for (int v = 0; v < values; ++v)
        arrays[static_cast<size_t>(v)] = store.data() + static_cast<size_t>(v) * lanes;
    // The result group is converted too. It already holds the pixel's own values, so the Function
    // finds them in its colour kind as well.
    for (int g = 0; g < groups; ++g)
        ToKind(transfer->colorKind, columns + 4 * g, arrays.data() + perGroup * g, count);
    if (function->RunOverArrays(arrays.data(), values, lanes) != EngineResult::kOk)
        return kEvaluateFailed;
    // Only the last group goes back to device columns; the inputs stay as they were.
    FromKind(transfer->colorKind, arrays.data() + perGroup * (groups - 1), columns + deviceColumns - 4, count);
    return EngineResult::kOk;
}

const std::vector<uint8_t>* CXEKCompositeUnit::AlphaBytes()
{
    if (m_alphaRead)
        return m_alphaBytes.empty() ? nullptr : &m_alphaBytes;
    // Set before the read, so a part that is missing or unreadable is not read again on each
    // render. An empty array stands for that failure and gives null.
    m_alphaRead = true;
    XEKFileData data;
    if (mask == nullptr || mask->alphaArray == nullptr ||
        ReadPartOf(&mask->alphaArray->data, EngineResult::kFailed, EngineResult::kFailed, &data) != EngineResult::kOk)
        return nullptr;
    try {
        m_alphaBytes.assign(data.data, data.data + data.size);
    } catch (const std::bad_alloc&) {
        m_alphaBytes.clear();
    }
    // The bytes have been copied by now, so the buffer is released whether or not the copy
    // succeeded.
    data.Release();
    return m_alphaBytes.empty() ? nullptr : &m_alphaBytes;
}

CDrawBitmap* CXEKCompositeUnit::RenderBitmap(IDrawDevice* device, int w, int h, const CXEKDrawParam* drawParam)
{
    const int colorKind = ColorKindOf(drawParam);
    CXEKImageUnit* maskImage = mask != nullptr ? mask->imageUnit : nullptr;
    // The alpha array counts only if no mask image is linked, so at most one of the two is in use
    // below.
    const XEKAlphaArray* alphaArray = maskImage == nullptr && mask != nullptr ? mask->alphaArray : nullptr;
    XEKCompositeTransfer transfer;
    transfer.colorKind = colorKind;
    if (functionResource != nullptr) {
        const int count = functionResource->GetInOutArgCount();
        // A Function takes part only if its argument count fits the case: 3 with an alpha array,
        // otherwise the count for the colour kind. With any other count transfer.function stays
        // null, and the mask, if there is one, is applied without it.
        const bool used =
            alphaArray != nullptr ? count == 3 : count == ExpectedArgumentCount(colorKind, maskImage != nullptr);
        if (used)
            transfer.function = functionResource;
    }
    std::unique_ptr<CDrawBitmap> bitmap(device->BeginLayer(w, h));
    if (bitmap == nullptr)
        return nullptr;
    // The content is drawn from the unit's origin and scaled to fill the bitmap: 200 units on 100
    // pixels give a scale of 0.5. Placement on the page and the unit's alpha are left to
    // DrawThroughBitmap.
    const double sx = w / width;
    const double sy = h / height;
    content->Draw(device, CFloatMatrix{static_cast<float>(sx), 0, 0, static_cast<float>(sy), 0, 0}, nullptr, false,
                  nullptr);
    device->EndLayer();
    if (maskImage != nullptr) {
        std::unique_ptr<CDrawBitmap> maskBitmap(device->BeginLayer(w, h));
        if (maskBitmap == nullptr)
            return bitmap.release();
        // The image is stretched over the whole bitmap, whatever its own size. A size of zero or
        // less becomes 1, which avoids a division by zero.
        const double ux = maskImage->GetUnitWidth() > 0 ? maskImage->GetUnitWidth() : 1.0;
        const double uy = maskImage->GetUnitHeight() > 0 ? maskImage->GetUnitHeight() : 1.0;
        maskImage->Draw(device, CFloatMatrix{static_cast<float>(w / ux), 0, 0, static_cast<float>(h / uy), 0, 0},
                        drawParam);
        device->EndLayer();
        if (transfer.function != nullptr) {
            // In each Function case transferKind equals the first field of the desc, because
            // EvaluateFunction takes the column layout from it.
            transfer.transferKind = 2;
            PixelFunctionDesc desc{2, 0, &EvaluateFunction, &transfer, maskBitmap.get(), nullptr};
            bitmap->ApplyPixelFunction(&desc);
        } else if (std::vector<uint8_t> coverage; LuminosityCoverage(*maskBitmap, coverage)) {
            const PixelSampleMask samples{maskBitmap->GetWidth(), maskBitmap->GetHeight(), 8, coverage.data(),
                                          static_cast<int>(coverage.size())};
            PixelFunctionDesc desc{1, 0, nullptr, nullptr, nullptr, &samples};
            bitmap->ApplyPixelFunction(&desc);
        }
    } else if (alphaArray != nullptr) {
        if (const std::vector<uint8_t>* bytes = AlphaBytes()) {
            // The samples keep the array's own width, height and depth, which may differ from the
            // bitmap's. The byte count is capped because the field is an int.
            const PixelSampleMask samples{alphaArray->width, alphaArray->height, alphaArray->bitsPerChannel,
                                          bytes->data(), static_cast<int>(std::min<size_t>(bytes->size(), 0x7FFFFFFF))};
            transfer.transferKind = 1;
            // Without a Function both the callback and its record are null, and the samples alone
            // are applied.
            PixelFunctionDesc desc{1,
                                   0,
                                   transfer.function != nullptr ? &EvaluateFunction : nullptr,
                                   transfer.function != nullptr ? &transfer : nullptr,
                                   nullptr,
                                   &samples};
            bitmap->ApplyPixelFunction(&desc);
        }
    } else if (transfer.function != nullptr) {
        transfer.transferKind = 3;
        PixelFunctionDesc desc{3, 0, &EvaluateFunction, &transfer, nullptr, nullptr};
        bitmap->ApplyPixelFunction(&desc);
    }
    return bitmap.release();
}

void CXEKCompositeUnit::DrawThroughBitmap(IDrawDevice* device, const CFloatMatrix& matrix,
                                          const CXEKDrawParam* drawParam)
{
    double sx = 0, rotation = 0, skew = 0, sy = 0, e = 0, f = 0;
    CFloatMatrix::Decompose(matrix, sx, rotation, skew, sy, e, f);
    // A matrix that is not a number places nothing.
    for (double value : {sx, rotation, skew, sy, e, f})
        if (!std::isfinite(value))
            return;
    // One pixel per unit, rounded; the count is formed in 64 bits and a
    // larger unit is rendered proportionally smaller.
    double w = std::trunc(width + 0.5);
    double h = std::trunc(height + 0.5);
    // A side under half a unit rounds to zero pixels, as 0.4 does, and nothing is drawn.
    if (!(w >= 1) || !(h >= 1))
        return;
    const double limit = static_cast<double>(kMaxBitmapPixels);
    if (w * h > limit) {
        // The square root spreads the reduction over both sides: four times the limit gives 0.5,
        // so each side is halved.
        const double shrink = std::sqrt(limit / (w * h));
        w = std::max(1.0, std::floor(w * shrink));
        h = std::max(1.0, std::floor(h * shrink));
        // Raising a thin side back to 1 can push the product over the limit again. Four times the
        // limit by 1 becomes twice the limit by 1 above, and this line cuts the width down to the
        // limit.
        w = std::min(w, std::floor(limit / h));
        h = std::min(h, std::floor(limit / w));
    }
    const int pixelsWide = static_cast<int>(w);
    const int pixelsHigh = static_cast<int>(h);
    // The pixel size comes from the unit and not from the matrix, so the same bitmap serves each
    // placement and zoom.
    if (m_cached == nullptr)
        m_cached = RenderBitmap(device, pixelsWide, pixelsHigh, drawParam);
    if (m_cached == nullptr)
        return;
    CFloatMatrix place;
    // The matrix scales units but the bitmap is counted in pixels, so the ratio is divided out.
    // With width 10.4, 10 pixels and a scale of 2, the factor is 2.08 and the bitmap still covers
    // 20.8.
    CFloatMatrix::Compose(sx / (w / width), sy / (h / height), skew, rotation, e, f, place);
    device->DrawLayer(m_cached, 0, 0, alpha, &place);
    // A bitmap above this size is not held between draws, so such a unit is rendered anew each
    // time. The product is formed in 64 bits.
    if (static_cast<int64_t>(pixelsWide) * pixelsHigh > kMaxCachedPixels)
        DropCache();
}

void CXEKCompositeUnit::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam* drawParam)
{
    if (content == nullptr || !IsPositive(width) || !IsPositive(height))
        return;
    // A composite whose content leads back to itself would recurse without end; the inner call
    // finds the unit already entered and returns.
    CXEKNestingGuard nesting(this);
    if (!nesting.Entered())
        return;
    if (device == nullptr || invisible) {
        content->Draw(nullptr, matrix, nullptr, false, nullptr);
        return;
    }
    // A mask record with neither a linked image nor an alpha array has nothing to apply, so it
    // does not force the bitmap path.
    const bool usableMask = mask != nullptr && (mask->imageUnit != nullptr || mask->alphaArray != nullptr);
    if (functionResource == nullptr && !usableMask) {
        // The guards end in reverse order, the layer before the clip, so the layer is closed while
        // the clip still holds. The content takes its matrix from the layer guard and not from the
        // caller.
        CXEKClipGuard clip(device, matrix, width, height);
        CXEKLayerGuard layer(device, matrix, width, height, alpha);
        content->Draw(device, layer.GetMatrix(), nullptr, false, nullptr);
        return;
    }
    DrawThroughBitmap(device, matrix, drawParam);
}

int CXEKCompositeUnit::ReadPartOf(CXEKPartRef* part, int missing, int failed, XEKFileData* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    // Callers choose the two codes: missing for no reference or an empty path, failed for a read
    // that went wrong.
    if (part == nullptr || part->GetPath().IsEmpty())
        return missing;
    CXEKDocContext* context = GetContext();
    const CXEKPartKey key =
        context != nullptr ? context->GetPartKey(segment, part->GetPath().GetString(), segment) : CXEKPartKey();
    const int result = part->ReadPart(key, out);
    // A type already in the buffer is kept; only an empty one is taken from the path.
    if (result == EngineResult::kOk && out->fileType[0] == 0)
        out->SetFileTypeFromPath(part->GetPath());
    return Propagate(result, failed);
}

int CXEKCompositeUnit::GetThumbnail(XEKFileData* buffer)
{
    return ReadPartOf(thumbnail, kNoThumbnail, kThumbnailRead, buffer);
}

int CXEKCompositeUnit::GetSubstitution(XEKFileData* buffer)
{
    return ReadPartOf(substitution, kNoSubstitution, kSubstitutionRead, buffer);
}

int CXEKCompositeUnit::FreeBuffer(XEKFileData* buffer)
{
    if (buffer != nullptr) {
        buffer->Release();
        // ReadPartOf sets the type only when it is empty, so a reused buffer would otherwise keep
        // the type of the previous image.
        buffer->fileType[0] = 0;
    }
    return EngineResult::kOk;
}

void CXEKCompositeUnit::CollectFilePaths(std::vector<CWideString>& paths) const
{
    // The list grows by the base's paths, those of the loaded own resources, and then the
    // thumbnail, the substitution and the alpha data where each has a path. Nothing checks for
    // duplicates.
    CXEKGraphicUnit::CollectFilePaths(paths);
    if (ownResources != nullptr)
        ownResources->CollectFilePaths(paths);
    const CXEKPartRef* parts[] = {thumbnail, substitution,
                                  mask != nullptr && mask->alphaArray != nullptr ? &mask->alphaArray->data : nullptr};
    for (const CXEKPartRef* part : parts)
        if (part != nullptr && !part->GetPath().IsEmpty())
            paths.push_back(part->GetPath());
}

void CXEKCompositeUnit::PropagateToResources(int32_t value)
{
    if (ownResources != nullptr)
        ownResources->SetSegment(value);
}

CXEKPageObjectIterator* CXEKCompositeUnit::GetIterator() { return CreateIterator(0); }

CXEKPageObjectIterator* CXEKCompositeUnit::CreateIterator(int kind)
{
    // Null without content, which the caller has to test, as FitToContent does.
    return content != nullptr ? content->CreateIterator(kind) : nullptr;
}

// The companion.

void CXEKCompositeUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKCompositeUnit& unit = Composite();
    if (context != nullptr)
        if (const CXEKIDMap* map = context->GetIDMap()) {
            // Zero means no Function and is not translated. The IDs are overwritten in place, so a
            // second call with a map would translate the new values again.
            if (unit.function > 0)
                unit.function = map->Translate(unit.function);
            if (unit.mask != nullptr && unit.mask->image > 0)
                unit.mask->image = map->Translate(unit.mask->image);
        }
    if (unit.mask != nullptr && unit.mask->alphaArray != nullptr)
        if (CXEKElement* element = unit.mask->alphaArray->data.GetElement())
            element->SetContext(context, copy);
    for (CXEKPartRef* ref : {unit.thumbnail, unit.substitution})
        if (ref != nullptr)
            if (CXEKElement* element = ref->GetElement())
                element->SetContext(context, copy);
    if (unit.content != nullptr)
        if (CXEKElement* element = unit.content->GetElement())
            element->SetContext(context, copy);
    CXEKGraphicUnitElement::SetContext(context, copy);
}

namespace {

int WriteIdChild(CXMLWriter& writer, const wchar_t* name, int32_t value)
{
    // The first failure skips the remaining calls and is returned, so a failed value leaves its
    // element open.
    int result = writer.StartElement(name);
    if (result == EngineResult::kOk)
        result = writer.WriteInt(value);
    if (result == EngineResult::kOk)
        result = writer.EndElement(name);
    return result;
}

int WritePathChild(CXMLWriter& writer, const wchar_t* name, const CWideString& path)
{
    // MakeRelative changes its argument, and the copy keeps the unit's stored path as it is.
    CWideString relative = path;
    writer.MakeRelative(relative);
    return WriteTextElement(writer, name, relative);
}

} // namespace

int CXEKCompositeUnitElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKCompositeUnit& unit = Composite();
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    // Width and Height are attributes of the unit's own element, so they have to be written before
    // the first child element.
    if (WriteRealAttribute(*writer, L"Width", unit.width) != EngineResult::kOk)
        return kWriteWidth;
    if (WriteRealAttribute(*writer, L"Height", unit.height) != EngineResult::kOk)
        return kWriteHeight;
    if (!IsPositive(unit.width) || !IsPositive(unit.height))
        return CXEKCompositeUnit::kBadSize;
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (!unit.res.IsEmpty() && WritePathChild(*writer, L"Res", unit.res) != EngineResult::kOk)
        return kWriteRes;
    if (unit.thumbnail != nullptr && !unit.thumbnail->GetPath().IsEmpty() &&
        WritePathChild(*writer, L"Thumbnail", unit.thumbnail->GetPath()) != EngineResult::kOk)
        return kWriteThumbnail;
    if (unit.substitution != nullptr && !unit.substitution->GetPath().IsEmpty() &&
        WritePathChild(*writer, L"Substitution", unit.substitution->GetPath()) != EngineResult::kOk)
        return kWriteSubstitution;
    if (unit.function != 0 && profile != kCompositeUnitProfileA &&
        WriteIdChild(*writer, L"Function", unit.function) != EngineResult::kOk)
        return kWriteFunction;
    if (const XEKMaskRecord* mask = unit.mask) {
        // The image form is written only for an image that was found. Otherwise the alpha array is
        // tried, and if there is none the mask is left out without an error.
        if (mask->image != 0 && mask->imageUnit != nullptr && profile != kCompositeUnitProfileA) {
            if (writer->StartElement(L"Mask") != EngineResult::kOk ||
                WriteIdChild(*writer, L"Image", mask->image) != EngineResult::kOk ||
                writer->EndElement(L"Mask") != EngineResult::kOk)
                return kWriteMaskImage;
        } else if (const XEKAlphaArray* array = mask->alphaArray) {
            if (version > kCompositeUnitVersion11 && (array->width == 0 || array->height == 0))
                return CXEKCompositeUnit::kBadSize;
            if (!IsChannelDepth(array->bitsPerChannel) || array->data.GetPath().IsEmpty())
                return CXEKCompositeUnit::kBadMask;
            // Versions above 0x101 write both dimensions. Up to 0x101 a dimension equal to the
            // unit's size rounded up is left out, such as 100 for a unit 99.2 wide.
            const bool allSizes = version > kCompositeUnitVersion11;
            if (writer->StartElement(L"Mask") != EngineResult::kOk || writer->StartElement(L"AlphaArray") != 0)
                return kWriteMaskArray;
            if ((allSizes || array->width != std::ceil(unit.width)) &&
                WriteIntAttribute(*writer, L"Width", array->width) != EngineResult::kOk)
                return kWriteMaskArray;
            if ((allSizes || array->height != std::ceil(unit.height)) &&
                WriteIntAttribute(*writer, L"Height", array->height) != EngineResult::kOk)
                return kWriteMaskArray;
            CWideString relative = array->data.GetPath();
            writer->MakeRelative(relative);
            if (WriteIntAttribute(*writer, L"BitsPerChannel", array->bitsPerChannel) != EngineResult::kOk ||
                WriteTextAttribute(*writer, L"Data", relative) != EngineResult::kOk ||
                writer->EndElement(L"AlphaArray") != EngineResult::kOk ||
                writer->EndElement(L"Mask") != EngineResult::kOk)
                return kWriteMaskArray;
        }
    }
    // Content is required, and this is found only after the earlier children are written, so the
    // output is incomplete on this return.
    if (unit.content == nullptr)
        return kWriteNoContent;
    if (unit.content->EnsureElement() == nullptr)
        return EngineResult::kOutOfMemory;
    if (writer->StartElement(L"Content") != EngineResult::kOk)
        return kWriteContent;
    if (const int result = unit.content->WriteLayers(writer, profile, version); result != EngineResult::kOk)
        return Propagate(result, kWriteContent);
    return writer->EndElement(L"Content") == EngineResult::kOk ? EngineResult::kOk : kWriteContent;
}

void CXEKCompositeUnitElement::SetWidth(double value)
{
    // The value is stored unchecked. Draw skips a unit whose size is not positive and finite, and
    // WriteContent returns kBadSize for it.
    Composite().width = value;
    Composite().DropCache();
    SetModified();
    UpdateBounds();
}

void CXEKCompositeUnitElement::SetHeight(double value)
{
    Composite().height = value;
    // The cached bitmap was rendered for the old height and would be stretched to the new one.
    Composite().DropCache();
    SetModified();
    UpdateBounds();
}

int CXEKCompositeUnitElement::NewUnitFolder(CXEKPartNamer& namer, CWideString& folder) const
{
    CXEKCompositeUnit& unit = Composite();
    CXEKResourcePart* holder = unit.HoldingPart(unit.parentResources);
    // Without a holding part the new folder is made under the root.
    const CWideString parentFolder = holder != nullptr ? holder->GetPartFolder() : CWideString(L"/");
    return namer.NewCGUFolder(parentFolder, CompositeUnitIdText(unit.id), folder);
}

CXEKResourcePart* CXEKCompositeUnitElement::EnsureOwnResources()
{
    CXEKCompositeUnit& unit = Composite();
    if (unit.ownResources != nullptr)
        return unit.ownResources;
    CXEKDocContext* context = unit.GetContext();
    CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
    if (namer == nullptr)
        return nullptr;
    CWideString folder;
    CWideString name;
    // Both names are made before the unit is touched, so a failure returns null and changes
    // nothing.
    if (NewUnitFolder(*namer, folder) != EngineResult::kOk || namer->NewResPartName(folder, name) != EngineResult::kOk)
        return nullptr;
    auto* part = new (std::nothrow) CXEKResourcePart(&unit, name.GetString(), unit.parentResources);
    if (part == nullptr)
        return nullptr;
    part->SetParent(&unit);
    // The unit owns the part from here on. Setting res as well makes WriteContent write the path;
    // the part itself is written by CopyTo.
    unit.ownResources = part;
    unit.res = name;
    SetModified();
    return part;
}

CDoubleVector CXEKCompositeUnitElement::FitToContent()
{
    CXEKCompositeUnit& unit = Composite();
    std::unique_ptr<CXEKPageObjectIterator> walk(unit.GetIterator());
    std::vector<CXEKPageObject*> objects;
    CDoubleRect all;
    bool any = false;
    while (walk != nullptr && walk->Next()) {
        CXEKPageObject* object = walk->GetObject();
        if (object == nullptr)
            continue;
        // The object is noted before its boundary is tested, so one without a usable boundary
        // still moves along with the others. Moving waits until the walk is over, because the
        // offset is known only then.
        objects.push_back(object);
        CDoubleRect box = object->GetBoundary();
        box.Normalize();
        // A boundary that is not a number would make the whole box one.
        if (!std::isfinite(box.left) || !std::isfinite(box.top) || !std::isfinite(box.right) ||
            !std::isfinite(box.bottom))
            continue;
        // The first box is taken as it is. A union with the default rectangle could pull the
        // origin into the result.
        if (any)
            CDoubleRect::Union(all, all, box);
        else
            all = box;
        any = true;
    }
    // Without a single usable boundary the size stays as it was and the default vector is
    // returned.
    if (!any)
        return CDoubleVector();
    // Boxes from 10 to 30 and from 20 to 50 join to 10 to 50: the width becomes 40, each object
    // moves by -10, and the returned x is 10. The result is the old position of the corner that
    // now lies at the origin.
    unit.width = std::fabs(all.Width());
    unit.height = std::fabs(all.Height());
    for (CXEKPageObject* object : objects)
        if (CXEKPageObjectElement* element = object->EnsureElement())
            element->Translate(-all.left, -all.top);
    unit.DropCache();
    SetModified();
    UpdateBounds();
    return CDoubleVector(all.left, all.top);
}

int CXEKCompositeUnitElement::ApplyToBodyLayer(CXEKPageObject* object)
{
    if (object == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKCompositeUnit& unit = Composite();
    // A unit without content gets it here, with the containers it already had, so the content
    // pointer below is not null.
    if (const int made = unit.InitContent(unit.parentResources); made != EngineResult::kOk)
        return made;
    CXEKPageContentElement* content = unit.content->EnsureElement();
    if (content == nullptr)
        return EngineResult::kOutOfMemory;
    if (const int added = content->ApplyToLayerOfType(kBodyLayer, object, nullptr); added != EngineResult::kOk)
        return added;
    unit.DropCache();
    SetModified();
    return EngineResult::kOk;
}

int CXEKCompositeUnitElement::RemapGotos(int32_t first, int32_t offset, double factor)
{
    // The unit's own gotos go first and those in its resources second, each with its own code, so
    // a caller can tell which half failed. A failure in the second half does not undo the first.
    if (const int result = CXEKGraphicUnitElement::RemapGotos(first, offset, factor); result != EngineResult::kOk)
        return Propagate(result, kShiftGotos);
    CXEKResourcePart* own = Composite().ownResources;
    if (own == nullptr)
        return EngineResult::kOk;
    CXEKResourcePartElement* element = own->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    return Propagate(element->ShiftGotos(first, offset, factor), kShiftOwnGotos);
}

int CXEKCompositeUnitElement::RemoveGotosInRange(int32_t first, int32_t last)
{
    // Same order as in RemapGotos: the unit itself, then the own resources if they are loaded.
    if (const int result = CXEKGraphicUnitElement::RemoveGotosInRange(first, last); result != EngineResult::kOk)
        return Propagate(result, kRemoveGotos);
    CXEKResourcePart* own = Composite().ownResources;
    if (own == nullptr)
        return EngineResult::kOk;
    CXEKResourcePartElement* element = own->EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    return Propagate(element->RemoveGotosInRange(first, last), kRemoveOwnGotos);
}

int CXEKCompositeUnitElement::SetImagePart(CXEKPartRef*& part, const XEKFileData* buffer, const wchar_t* suffix,
                                           int badBuffer, int failed)
{
    CXEKCompositeUnit& unit = Composite();
    CXEKDocContext* context = unit.GetContext();
    if (context == nullptr)
        return kNoContext;
    // The buffer is checked before a name is made or a reference created, so bad input leaves the
    // unit as it was.
    if (buffer == nullptr || buffer->size < 1 || buffer->data == nullptr)
        return badBuffer;
    CXEKPartNamer* namer = context->GetPartNamer();
    if (namer == nullptr)
        return kNoPartNamer;
    CWideString folder;
    if (NewUnitFolder(*namer, folder) != EngineResult::kOk)
        return Propagate(EngineResult::kFailed, kNameFolder);
    CWideString name;
    if (namer->NewImagePartName(folder, CWideString(buffer->fileType), CompositeUnitIdText(unit.id), CWideString(suffix), name) !=
        EngineResult::kOk)
        return kNamePart;
    // part refers to the unit's own pointer, so the new reference belongs to the unit at once. If
    // the write then fails, its path stays empty, which reading, writing and CopyTo treat as no
    // image.
    if (part == nullptr) {
        part = new (std::nothrow) CXEKPartRef();
        if (part == nullptr)
            return EngineResult::kOutOfMemory;
        part->SetParent(&unit);
    }
    // The new part is written before the old one goes, so a failed write
    // leaves the unit with the image it had.
    const int written =
        context->WritePartFromBuffer(name.GetString(), buffer->data, buffer->size,
                                     context->GetPartKeyIfActive(unit.segment, name.GetString(), unit.segment),
                                     kXEKFilterDeflate);
    if (written != EngineResult::kOk)
        return Propagate(written, failed);
    const CWideString old = part->GetPath();
    part->SetPath(name.GetString());
    // If the namer gives the same name again, the write has already replaced the part, and
    // removing the old name would delete the new image.
    if (!old.IsEmpty() && old != name)
        if (CVPKPackage* package = context->GetTargetPackage())
            (void)package->RemovePart(old);
    SetModified();
    return EngineResult::kOk;
}

int CXEKCompositeUnitElement::SetThumbnail(const XEKFileData* buffer)
{
    return SetImagePart(Composite().thumbnail, buffer, L"Thumbnail", kThumbnailBadBuffer, kThumbnailFailed);
}

int CXEKCompositeUnitElement::SetSubstitution(const XEKFileData* buffer)
{
    return SetImagePart(Composite().substitution, buffer, L"Substitution", kSubstitutionBadBuffer, kSubstitutionFailed);
}

int CXEKCompositeUnitElement::CopyTo(CXEKDocContext* target)
{
    CXEKCompositeUnit& unit = Composite();
    // The own resources are written even without a target, using the profile and version of the
    // unit's own context.
    if (unit.ownResources != nullptr) {
        CXEKResourcePartElement* element = unit.ownResources->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        CXEKDocContext* context = target != nullptr ? target : unit.GetContext();
        const int32_t profile = context != nullptr ? context->GetProfile() : 16;
        const int32_t version = context != nullptr ? context->GetFormatVersion() : 0x102;
        if (const int result = element->WritePart(profile, version); result != EngineResult::kOk)
            return Propagate(result, kCopyOwnResources);
    }
    if (target == nullptr)
        return EngineResult::kOk;
    // Each part is paired with the code reported if its copy fails. Entries without a reference or
    // a path are skipped, and the first failure ends the loop with the earlier copies in place.
    const struct {
        CXEKPartRef* part;
        int code;
    } parts[] = {{unit.mask != nullptr && unit.mask->alphaArray != nullptr ? &unit.mask->alphaArray->data : nullptr,
                  kCopyAlphaData},
                 {unit.thumbnail, kCopyThumbnail},
                 {unit.substitution, kCopySubstitution}};
    for (const auto& entry : parts) {
        if (entry.part == nullptr || entry.part->GetPath().IsEmpty())
            continue;
        CXEKPartRefData* data = entry.part->EnsureElement();
        if (data == nullptr)
            return EngineResult::kOutOfMemory;
        const int result = data->CopyPart(unit.segment, unit.segment, target, entry.part->GetPath());
        if (result != EngineResult::kOk)
            return Propagate(result, entry.code);
    }
    return EngineResult::kOk;
}
