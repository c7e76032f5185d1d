/*
 * Starts, resumes and finishes the pagination of one chapter at a time and keeps the records that
 * outlive a call. PrepareChapters must come first, as it sizes those records and takes the
 * processor slot without which LayoutChapter returns 0. LayoutChapter then builds or picks up the
 * chapter's page context, lets FlowItems advance through the items, and on completion stores the
 * page count and releases the context. Item, ShownText, Store and the image registration depend on
 * m_context or m_currentChapter, which name the chapter in work. Position and percentage queries
 * read the chapter records alone.
 */
#include "Engine/EPUB/Layout/Layout.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "Engine/EPUB/Layout/TextRuns.h"
#include "Engine/EPUB/Package.h"

namespace {

constexpr double kLayoutMmPerInch = 25.4;
constexpr int kSmallCaps = 2;

// At 96 dpi, 50.8 mm gives 50.8 / 25.4 * 96 = 192 px.
double MmToPx(double mm, unsigned dpi) { return mm / kLayoutMmPerInch * dpi; }

// Lengths keep a reference to the settings they read.
const __EKLAYOUTPARAM& ParamOf(const CEPKLayoutSettings* settings)
{
    // Static because the lengths object holds on to the reference; a local would be gone when the
    // constructor body runs.
    static const __EKLAYOUTPARAM defaults;
    return settings != nullptr ? settings->LayoutParam() : defaults;
}

// The one picture of a chapter that shows nothing else: no visible text,
// no other picture, no rule, list, table or frame around it. -1 otherwise.
int LonePictureOf(const EPKChapterContent& content)
{
    constexpr int kRuleTag = 43;
    int picture = -1;
    for (size_t i = 0; i < content.items.size(); ++i) {
        const EPKContentItem* item = content.items[i].get();
        if (item == nullptr)
            continue;
        switch (item->type) {
        case EPKItemType::kBody:
        case EPKItemType::kBlockStart:
        case EPKItemType::kBlockEnd:
            break;
        case EPKItemType::kBreak:
            if (item->tagId == kRuleTag)
                return -1;
            break;
        case EPKItemType::kTextRun: {
            const auto* data = dynamic_cast<const EPKTextData*>(item->data.get());
            if (data == nullptr)
                break;
            const wchar_t* text = data->text.GetString();
            // Control characters, spaces, no-break spaces (0xA0) and soft hyphens (0xAD) show
            // nothing, so a chapter of one picture and blank text still counts as a lone picture.
            for (int n = 0; text != nullptr && n < data->text.GetLength(); ++n)
                if (text[n] > 32 && text[n] != 0xA0 && text[n] != 0xAD)
                    return -1;
            break;
        }
        case EPKItemType::kPicture:
        case EPKItemType::kSvgPicture:
            if (picture >= 0)
                return -1;
            picture = static_cast<int>(i);
            break;
        default:
            return -1;
        }
    }
    return picture;
}

} // namespace

// ---------------------------------------------------------------------------
// Processor pool

CEPKProcessorPool::~CEPKProcessorPool()
{
    // The slots are freed only after this body, so each processor is destroyed while the feeder it
    // was created with still exists.
    CEPKBookHost* host = m_owner->Book().host;
    for (auto& [id, slot] : m_slots) {
        if (slot->processor != nullptr && host != nullptr)
            host->DestroyBlockProcessor(slot->processor);
    }
}

// Hands out the slot released last, or makes one with its own feeder and processor. The pool keeps
// ownership in m_slots; callers hold a bare pointer that is good until the pool is destroyed.
EPKProcessorSlot* CEPKProcessorPool::Acquire()
{
    EPKProcessorSlot* slot = nullptr;
    if (!m_free.empty()) {
        slot = m_free.back();
        m_free.pop_back();
        return slot;
    }
    CEPKBookHost* host = m_owner->Book().host;
    if (host == nullptr)
        return nullptr;
    auto made = std::make_unique<EPKProcessorSlot>();
    made->id = ++m_counter;
    made->feeder = std::make_unique<CEPKElementFeeder>(m_owner);
    made->processor = host->CreateBlockProcessor(made->feeder.get(), &CEPKElementFeeder::FeedElement);
    if (made->processor == nullptr)
        return nullptr;
    // The address is taken before the move; moving the unique_ptr leaves the slot and its feeder
    // where they are, so this pointer and the one given to the processor stay valid.
    slot = made.get();
    m_slots.emplace(slot->id, std::move(made));
    return slot;
}

// Each acquired slot may come back once only: a second release would list it twice and give two
// users the same processor.
void CEPKProcessorPool::Release(EPKProcessorSlot* slot)
{
    if (slot != nullptr)
        m_free.push_back(slot);
}

// ---------------------------------------------------------------------------
// Engine

CEPKLayout::CEPKLayout(const EPKLayoutBook& book) : m_book(book), m_lengths(ParamOf(book.settings))
{
    if (m_book.host != nullptr) {
        CEPKBookHost* host = m_book.host;
        m_lengths.SetImageSizeQuery(
            [host](const EPKImageRef& image, int& w, int& h) { return host->GetImageSize(image, w, h); });
        // Reads m_counting and m_currentChapter when an image is reported, not now, so images go
        // to the chapter then in work and a counting pass registers none.
        m_lengths.SetImageRegistration([this, host](const EPKImageRef& image) {
            if (!m_counting)
                host->RegisterImage(m_currentChapter, image);
        });
    }
}

// The pool's destructor asks this object for the host, so the pool goes while m_book is still
// intact.
CEPKLayout::~CEPKLayout()
{
    m_contexts.clear();
    m_context = nullptr;
    m_pool.reset();
}

// May be called again: records below the new count are kept, and the slot already held is reused.
// Resizing can move the records, so pointers from Chapter() do not survive it.
bool CEPKLayout::PrepareChapters(int count)
{
    if (m_book.package == nullptr || m_book.host == nullptr || m_book.settings == nullptr || count < 1)
        return false;
    m_chapters.resize(static_cast<size_t>(count));
    if (!m_pool)
        m_pool = std::make_unique<CEPKProcessorPool>(this);
    if (m_slot == nullptr)
        m_slot = m_pool->Acquire();
    return m_slot != nullptr;
}

// Chapters are numbered from 1, so chapter 1 is record 0; 0 and numbers past the count give null.
const EPKChapterLayout* CEPKLayout::Chapter(int chapter) const
{
    if (chapter < 1 || chapter > ChapterCount())
        return nullptr;
    return &m_chapters[static_cast<size_t>(chapter - 1)];
}

// A chapter number out of range counts as laid out.
bool CEPKLayout::IsChapterLaidOut(int chapter) const
{
    const EPKChapterLayout* c = Chapter(chapter);
    return c == nullptr || c->laidOut;
}

EPKPageContext* CEPKLayout::FindContext(int chapter)
{
    auto it = m_contexts.find(chapter);
    return it == m_contexts.end() ? nullptr : it->second.get();
}

// The lookup adds an empty entry for a chapter that has none, which is why this is not const.
// FindContext returns null for such an entry just as for a missing one.
bool CEPKLayout::HasPageContext(int chapter) { return m_contexts[chapter] != nullptr; }

// Drops the chapter's context along with the text and anchor state. That state and the fallback
// store are shared by all chapters, so they are cleared even when this chapter has no context.
void CEPKLayout::ReleasePageContext(int chapter)
{
    auto it = m_contexts.find(chapter);
    if (it != m_contexts.end()) {
        // Compared before the erase, which frees the context m_context may point to.
        if (it->second.get() == m_context) {
            m_context = nullptr;
            m_currentChapter = 0;
        }
        m_contexts.erase(it);
    }
    m_textObject = nullptr;
    m_textRun = nullptr;
    m_anchor = nullptr;
    m_pendingStyles.clear();
    m_anchorItem = -1;
    m_lastBackgroundMarker = -1;
    m_lastBackgroundPage = 0;
    ClearDisplayStore(m_fallbackStore);
}

void CEPKLayout::ResetChapter(int chapter, bool clearPositions)
{
    if (chapter < 1 || chapter > ChapterCount())
        return;
    ReleasePageContext(chapter);
    // Keys sort by chapter and then item, so these bounds enclose exactly this chapter's entries.
    // Text pointers from ShownText for the chapter are dead after this.
    m_transformed.erase(m_transformed.lower_bound({chapter, INT_MIN}), m_transformed.upper_bound({chapter, INT_MAX}));
    m_markers.erase(m_markers.lower_bound({chapter, INT_MIN}), m_markers.upper_bound({chapter, INT_MAX}));
    EPKChapterLayout& c = m_chapters[static_cast<size_t>(chapter - 1)];
    // Without clearPositions the weights stay, and LayoutChapter then refuses to start the chapter
    // again, since it takes filled weights as the sign of an earlier start.
    if (clearPositions && !c.weights.empty()) {
        c.positions.clear();
        c.pageStarts.clear();
        c.weights.clear();
    }
    c.laidOut = false;
    c.pageCount = 0;
}

void CEPKLayout::ComputeWeights(EPKChapterLayout& chapter, const EPKChapterContent& content)
{
    chapter.weights = ComputeChapterWeights(content);
}

// Returns the page count when the chapter is complete, the last finished page when it stopped
// early, and 0 when it cannot start. A call that resumes uses the content and page kept in the
// context and ignores content and startPage; only the two limits are taken anew.
int CEPKLayout::LayoutChapter(const EPKChapterContent* content, int chapter, int startPage, int stopPage, int itemLimit)
{
    if (chapter < 1 || chapter > ChapterCount() || m_slot == nullptr)
        return 0;
    EPKChapterLayout& record = m_chapters[static_cast<size_t>(chapter - 1)];
    if (record.laidOut)
        return record.pageCount;
    EPKPageContext* ctx = FindContext(chapter);
    if (ctx == nullptr) {
        // A chapter whose layout was started and released is not resumed
        // from here.
        if (content == nullptr || !record.weights.empty())
            return 0;
        auto made = std::make_unique<EPKPageContext>();
        ctx = made.get();
        m_contexts[chapter] = std::move(made);
        const __EKLAYOUTPARAM& p = Param();
        const bool landscape = p.orientation == 1;
        const __EK_BOX& box = landscape ? p.landscapeBox : p.portraitBox;
        const __EKMARGIN& margin = landscape ? p.landscapeMargin : p.portraitMargin;
        ctx->pageLeft = MmToPx(box.left, p.dpi);
        ctx->pageTop = MmToPx(box.top, p.dpi);
        ctx->pageRight = MmToPx(box.right, p.dpi);
        ctx->pageBottom = MmToPx(box.bottom, p.dpi);
        ctx->marginTop = MmToPx(margin.top, p.dpi);
        ctx->marginBottom = MmToPx(margin.bottom, p.dpi);
        ctx->marginLeft = MmToPx(margin.left, p.dpi);
        ctx->marginRight = MmToPx(margin.right, p.dpi);
        ctx->content = content;
        // Numbering goes on from startPage: 0 begins at page 1, 5 at page 6. An empty chapter adds
        // no page after 5 and stays at 5, but after 0 it still gets page 1.
        ctx->page = startPage + ((!content->items.empty() || startPage < 1) ? 1 : 0);
        ctx->x0 = ctx->marginLeft;
        // A page 600 px wide with margins of 50 gives x0 = 50 and x1 = 550. The absolute value
        // lets the box's edges come in either order.
        ctx->x1 = std::fabs(ctx->pageRight - ctx->pageLeft) - ctx->marginRight;
        ctx->bodyLeft = ctx->x0;
        ctx->bodyRight = ctx->x1;
        ctx->y = 0;
        ctx->contentHeight = std::fabs(ctx->pageBottom - ctx->pageTop) - ctx->marginTop - ctx->marginBottom;
        ctx->collapsed = std::fabs(ctx->pageBottom - ctx->pageTop) * 0.25;
        ctx->bodyBackground.Alpha = 255;
        // Only a picture book's page is its picture: a chapter of a
        // reflowed book showing one picture keeps the size the book gives it.
        const EPKSpineEntry* entry = m_book.package != nullptr ? m_book.package->SpineEntry(chapter) : nullptr;
        ctx->lonePicture = entry != nullptr && entry->picturePage ? LonePictureOf(*content) : -1;
        ComputeWeights(record, *content);
    }
    // Set before FlowItems, because looking up items, shown text and the display store goes
    // through these two.
    m_context = ctx;
    m_currentChapter = chapter;
    m_textObject = nullptr;
    m_textRun = nullptr;
    ctx->stopPage = stopPage;
    ctx->itemLimit = itemLimit;
    const int firstPage = ctx->page;
    int index = ctx->resumeIndex;
    // Taken from the context's content, since the content argument may be null on a resumed call.
    const int count = static_cast<int>(ctx->content->items.size());
    FlowItems(nullptr, *ctx, index, count, false);
    ctx->resumeIndex = index;
    if (!m_counting && ctx->bodyBackground.Kind == EPKColorKind::kRgb)
        AddPageBackgrounds(*ctx, firstPage);
    // The host need keep no record beyond this call.
    FlushAnchors();
    // Glyphs of a later call must begin a text object of their own, not be appended to one from
    // this call.
    m_textObject = nullptr;
    m_textRun = nullptr;
    // The current page is still being filled: stopping on page 4 reports 3.
    if (ctx->resumeIndex < count)
        return ctx->page - 1;
    // Nothing was placed on the page just opened, so it is not counted: ending at the top of page
    // 4 gives 3. The page this call began on is never taken away.
    if (ctx->y == 0 && ctx->page > firstPage)
        ctx->page -= 1;
    record.pageCount = ctx->page;
    // Frees ctx, so the page count is copied out first; record lies in m_chapters and stays valid.
    ReleasePageContext(chapter);
    record.laidOut = true;
    return record.pageCount;
}

// Never null. Records that land in the fallback last only until the next context is released,
// which includes the one LayoutChapter releases on completion.
EPKDisplayStore* CEPKLayout::Store()
{
    EPKDisplayStore* store = m_book.host != nullptr ? m_book.host->GetDisplayStore(m_currentChapter) : nullptr;
    return store != nullptr ? store : &m_fallbackStore;
}

// Covers the whole page box, margins included, on every page from fromPage to the current one.
// Pages count from 1, hence the lower bound.
void CEPKLayout::AddPageBackgrounds(const EPKPageContext& ctx, int fromPage)
{
    EPKDisplayStore* store = Store();
    for (int page = std::max(fromPage, 1); page <= ctx.page; ++page) {
        EPKBackgroundRecord record;
        record.left = ctx.pageLeft;
        record.top = ctx.pageTop;
        record.right = ctx.pageRight;
        record.bottom = ctx.pageBottom;
        record.color = ctx.bodyBackground;
        store->backgrounds[0][page].push_back(record);
    }
}

// This and the three queries below return false for an unknown chapter and then leave the output
// untouched.
bool CEPKLayout::PageOfPosition(int chapter, const __EKFLOWPOSITION& position, int& page) const
{
    const EPKChapterLayout* c = Chapter(chapter);
    return c != nullptr && c->PageOfPosition(position, page);
}

bool CEPKLayout::PositionOfPage(int chapter, int page, __EKFLOWPOSITION& position) const
{
    const EPKChapterLayout* c = Chapter(chapter);
    return c != nullptr && c->PositionOfPage(page, position);
}

bool CEPKLayout::PositionAtPercent(int chapter, double fraction, __EKFLOWPOSITION& position) const
{
    const EPKChapterLayout* c = Chapter(chapter);
    return c != nullptr && c->PositionAtPercent(fraction, position);
}

bool CEPKLayout::PercentOfPosition(int chapter, const __EKFLOWPOSITION& position, double& fraction) const
{
    const EPKChapterLayout* c = Chapter(chapter);
    return c != nullptr && c->PercentOfPosition(position, fraction);
}

const EPKContentItem* CEPKLayout::Item(int index) const
{
    const EPKPageContext* ctx = m_context;
    if (ctx == nullptr || ctx->content == nullptr || index < 0 ||
        static_cast<size_t>(index) >= ctx->content->items.size())
        return nullptr;
    return ctx->content->items[static_cast<size_t>(index)].get();
}

// One length serves both the shown text and original, because the transform works in place and
// keeps the character count. Both pointers stay owned by the content or by this object's maps.
const wchar_t* CEPKLayout::ShownText(int index, int& length, const wchar_t*& original)
{
    length = 0;
    original = nullptr;
    const EPKContentItem* item = Item(index);
    if (item == nullptr)
        return nullptr;
    if (item->type == EPKItemType::kListItemStart) {
        auto it = m_markers.find({m_currentChapter, index});
        if (it == m_markers.end())
            return nullptr;
        length = it->second.GetLength();
        original = it->second.GetString();
        return original;
    }
    const auto* data = dynamic_cast<const EPKTextData*>(item->data.get());
    if (item->type != EPKItemType::kTextRun || data == nullptr || data->text.IsEmpty())
        return nullptr;
    original = data->text.GetString();
    length = data->text.GetLength();
    // A copy made earlier is returned without looking at the style again, so a changed transform
    // shows only after ResetChapter.
    auto found = m_transformed.find({m_currentChapter, index});
    if (found != m_transformed.end())
        return found->second.c_str();
    int mode = 0;
    if (item->style != nullptr) {
        if (item->style->TextStyle != nullptr)
            mode = item->style->TextStyle->Transform;
        // Small caps override the style's own transform: "Abc" is shown as "ABC", while original
        // keeps the case and so still tells which letters were lower-case.
        if (item->style->Font != nullptr && item->style->Font->Variant == kSmallCaps)
            mode = EPKTransformMode::kUppercase;
    }
    if (mode != EPKTransformMode::kCapitalize && mode != EPKTransformMode::kUppercase &&
        mode != EPKTransformMode::kLowercase)
        return original;
    // Text the transform would leave as it is, such as digits under uppercase, needs no copy.
    if (!TransformChangesText(original, length, mode))
        return original;
    std::wstring copy(original, static_cast<size_t>(length));
    TransformText(copy.data(), length, mode, true);
    auto placed = m_transformed.emplace(std::make_pair(m_currentChapter, index), std::move(copy));
    // Map entries do not move when others are added, so this pointer holds even for a short string
    // kept inside the wstring itself.
    return placed.first->second.c_str();
}
