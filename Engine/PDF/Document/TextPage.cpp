#include "Engine/PDF/Document/TextPage.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Engine/PDF/Action/Action.h"
#include "Engine/PDF/Annot/Annotation.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Image/Image.h"
#include "Engine/Render/Font/CacheMutexGuard.h"

namespace {

constexpr int kInterfaceBase = 0;
constexpr int kInterfaceTextPage = 4;
constexpr int kFlowMode = 1;
constexpr int kLinkKind = 3;

// Text coordinates put the page's top at y = 0 with y growing upward; the
// page's drawing puts its bottom there, the height of the visible box lower.
void DrawingPoint(CDPKPage& page, int x, int y, double key[2])
{
    DPKRect box;
    page.GetRenderBox(box);
    key[0] = x;
    key[1] = y + (box.top - box.bottom);
}

// Annotations lie in default user space: the drawing's base matrix (the crop
// box's corner and the page's rotation) undone. False before the page has
// run its content.
bool UserPoint(CDPKPage& page, int x, int y, double& userX, double& userY)
{
    const CDPKGState* state = page.Interpreter().GetState();
    DPKMatrix inverse;
    if (state == nullptr || DPKInvertMatrix(state->baseMatrix, inverse) == 0)
        return false;
    double key[2];
    DrawingPoint(page, x, y, key);
    DPKTransformPoint(key[0], key[1], userX, userY, inverse);
    return true;
}

} // namespace

CDPKTextPage* CDPKTextPage::GetInterface(int id)
{
    return id == kInterfaceBase || id == kInterfaceTextPage ? this : nullptr;
}

int CDPKTextPage::IsNearText(int x, int y, int anchorX, int anchorY) const
{
    return m_store.IsNearText(x, y, anchorX, anchorY) ? 1 : 0;
}

double CDPKTextPage::GetTextDirectionAt(int x1, int y1, int x2, int y2)
{
    const CDPKTextSpanList* list = m_store.SelectText(x1, y1, x2, y2, kFlowMode);
    const CDPKTextSpan* first = list != nullptr ? list->GetAt(0) : nullptr;
    return first != nullptr ? first->rotation : 0;
}

int CDPKTextPage::IsOnText(int x, int y) const { return m_store.IsOnText(x, y) ? 1 : 0; }

CDPKTextSpanList* CDPKTextPage::FindText(const CWideString& pattern, bool caseSensitive, bool wholeWord,
                                         bool splitWords, int startRun, int startCharacter, int context, int)
{
    DPKTextSearchOptions options;
    options.caseSensitive = caseSensitive;
    options.wholeWord = wholeWord;
    options.splitWords = splitWords;
    options.context = context;
    return m_store.FindText(pattern, options, {startRun, startCharacter});
}

int CDPKTextPage::CollectMatches(const CWideString& pattern, const DPKTextSearchOptions& options,
                                 std::vector<DPKTextMatch>& matches)
{
    matches.clear();
    DPKTextPosition resume;
    // A page full of a short pattern stays bounded: the search stops at
    // kMaxMatches.
    while (static_cast<int>(matches.size()) < kMaxMatches) {
        const CDPKTextSpanList* list = m_store.FindText(pattern, options, resume);
        if (list == nullptr)
            return 0;
        if (list->GetCount() == 0)
            break;
        try {
            DPKTextMatch match;
            for (int i = 0; i < list->GetCount(); ++i) {
                std::array<double, 4> rect;
                list->GetAt(i)->GetRect(rect.data());
                match.rects.push_back(rect);
            }
            // The last span carries the text of every piece; the others hold
            // a placeholder that would shift the match's offset.
            const CDPKTextSpan* last = list->GetAt(list->GetCount() - 1);
            match.text = last->text;
            match.matchOffset = last->matchStart;
            match.matchLength = last->matchEnd - last->matchStart;
            matches.push_back(std::move(match));
            resume = {last->resumeRun, last->resumeChar};
        } catch (const std::bad_alloc&) {
            break;
        }
    }
    return matches.empty() ? 2 : 1;
}

CDPKImage* CDPKTextPage::ImageAt(int x, int y) const
{
    if (m_page == nullptr || !m_page->IsContentLoaded() || !m_page->IsContentInterpreted())
        return nullptr;
    CDPKRenderCache* cache = m_page->GetRenderCache();
    if (cache == nullptr)
        return nullptr;
    double key[2];
    DrawingPoint(*m_page, x, y, key);
    return static_cast<CDPKImage*>(cache->FindObject(kDPKResourceImage, key));
}

int CDPKTextPage::IsImageAt(int x, int y)
{
    if (m_page == nullptr)
        return 0;
    const CCacheMutexGuard scope(m_page->Lock());
    return ImageAt(x, y) != nullptr ? 1 : 0;
}

int CDPKTextPage::GetImageAt(int x, int y, DPKTextImage* out)
{
    if (m_page == nullptr || out == nullptr)
        return 0;
    const CCacheMutexGuard scope(m_page->Lock());
    CDPKImage* image = ImageAt(x, y);
    const DPKBitmapHeader* header = nullptr;
    const uint8_t* bits = nullptr;
    if (image == nullptr || !image->DecodeScaled(&header, &bits))
        return 0;
    const int64_t width = header->width, height = std::abs(static_cast<int64_t>(header->height));
    const int64_t stride = DPKBitmapStride(width, header->bitCount);
    if (width <= 0 || height <= 0 || stride <= 0)
        return 0;
    const size_t headerSize = sizeof(DPKBitmapHeader) + 4 * static_cast<size_t>(DPKBitmapPaletteCount(*header));
    try {
        out->header.assign(reinterpret_cast<const uint8_t*>(header),
                           reinterpret_cast<const uint8_t*>(header) + headerSize);
        out->bits.resize(static_cast<size_t>(stride * height));
    } catch (const std::bad_alloc&) {
        out->header.clear();
        out->bits.clear();
        return 0;
    }
    // The hit test left the matrix it was drawn with in the image. Rows are
    // stored first image row first, which a matrix turned upside down puts
    // at the bottom of the page.
    const bool upsideDown = image->GetImageMatrix().d < 0;
    for (int64_t row = 0; row < height; ++row) {
        const int64_t from = upsideDown ? height - 1 - row : row;
        std::memcpy(out->bits.data() + row * stride, bits + from * stride, static_cast<size_t>(stride));
    }
    out->width = static_cast<int>(width);
    out->height = static_cast<int>(height);
    out->bitsPerPixel = header->bitCount;
    return 1;
}

int CDPKTextPage::GetLinkAt(int x, int y, DPKTextLink* out)
{
    double userX = 0, userY = 0;
    if (m_page == nullptr || out == nullptr || !UserPoint(*m_page, x, y, userX, userY))
        return 0;
    DPKRect rect;
    CDPKAction* action = nullptr;
    CDPKAnnotation* link = m_page->HitTestLink(userX, userY, &rect, &action);
    if (link == nullptr)
        return 0;
    out->rect = rect;
    out->found = 1;
    out->annotationKind = kLinkKind;
    out->actionKind = link->GetKind() == kLinkKind && action != nullptr ? action->GetType() : -1;
    return 1;
}

int CDPKTextPage::GetLinkActionAt(int x, int y, int, void* out)
{
    double userX = 0, userY = 0;
    if (m_page == nullptr || out == nullptr || !UserPoint(*m_page, x, y, userX, userY))
        return 0;
    CDPKAction* action = nullptr;
    CDPKAnnotation* link = m_page->HitTestLink(userX, userY, nullptr, &action);
    if (link == nullptr || link->GetKind() != kLinkKind || action == nullptr)
        return 0;
    // A block that cannot be filled (a URI too long for it) is no answer.
    return action->GetInfo(out) != 0 ? 1 : 0;
}
