/*
 * Builds, copies and frees the linked runs and glyphs of a page's text, and widens narrow names.
 * Glyph nodes come from a free list kept per thread, which the class operators of DPKTextGlyph
 * fill and empty. AddRun has CopyForList clone a run, which rebuilds the glyph chain through
 * AddGlyph, and links the clone at the list's tail. Freeing goes the other way: Clear deletes the
 * runs, and each run deletes its glyphs and clip path.
 */
#include "Engine/PDF/Graphics/TextList.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <new>
#include <string>

#include "Engine/Base/Charset.h"

namespace {

// At most this many freed nodes wait for reuse on a thread (a few MiB): a
// page's worth, so that one huge page does not keep its memory for good.
constexpr size_t kMaxKeptGlyphs = 16384;

// Lies over the first bytes of a freed glyph's block, so the free list needs no memory of its own.
struct FreeGlyph {
    FreeGlyph* next;
};

static_assert(sizeof(DPKTextGlyph) >= sizeof(FreeGlyph));

// The freed nodes of one thread, handed back to the heap when it ends.
struct GlyphCache {
    FreeGlyph* first = nullptr;
    size_t count = 0;
    ~GlyphCache();
};

thread_local GlyphCache t_glyphs;
// Set once the thread's cache is gone: nodes freed later in the thread's
// exit go straight to the heap.
thread_local bool t_glyphsGone = false;

GlyphCache::~GlyphCache()
{
    // The flag has no destructor, so glyphs deleted later in the thread's exit can still read it
    // and keep away from the dead cache.
    t_glyphsGone = true;
    while (first != nullptr) {
        FreeGlyph* next = first->next;
        std::free(first);
        first = next;
    }
    count = 0;
}

void* TakeGlyphBlock() noexcept
{
    // The flag is tested first because t_glyphs must not be touched once it is destroyed.
    if (!t_glyphsGone && t_glyphs.first != nullptr) {
        FreeGlyph* block = t_glyphs.first;
        t_glyphs.first = block->next;
        --t_glyphs.count;
        return block;
    }
    return std::malloc(sizeof(DPKTextGlyph));
}

} // namespace

void* DPKTextGlyph::operator new(size_t size)
{
    // Only blocks of exactly one glyph's size come from the cache; a larger derived object gets
    // its own block.
    void* block = size == sizeof(DPKTextGlyph) ? TakeGlyphBlock() : std::malloc(size);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
}

void* DPKTextGlyph::operator new(size_t size, const std::nothrow_t&) noexcept
{
    return size == sizeof(DPKTextGlyph) ? TakeGlyphBlock() : std::malloc(size);
}

void DPKTextGlyph::operator delete(void* block) noexcept
{
    if (block == nullptr)
        return;
    // The cache is that of the deleting thread, which need not be the one that allocated the
    // glyph.
    if (t_glyphsGone || t_glyphs.count >= kMaxKeptGlyphs) {
        std::free(block);
        return;
    }
    // The glyph's destructor has run by now, so its bytes are free to hold the link.
    auto* node = static_cast<FreeGlyph*>(block);
    node->next = t_glyphs.first;
    t_glyphs.first = node;
    ++t_glyphs.count;
}

void DPKTextGlyph::operator delete(void* block, const std::nothrow_t&) noexcept { operator delete(block); }

CWideString DPKWidenName(const std::string& text)
{
    CWideString out;
    DPKWidenNameInto(text, out);
    return out;
}

void DPKWidenNameInto(const std::string& text, CWideString& out)
{
    if (text.empty()) {
        out.Clear();
        return;
    }
    // Glyph names and most font names are ASCII, which converts as it is.
    if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        wchar_t shortText[64];
        // Up to 63 characters and the terminator fit the stack array; longer names go through a
        // temporary wide string.
        if (text.size() < std::size(shortText)) {
            std::copy(text.begin(), text.end(), shortText);
            shortText[text.size()] = L'\0';
            out = shortText;
        } else {
            out = std::wstring(text.begin(), text.end()).c_str();
        }
        return;
    }
    wchar_t* wide = NarrowToWidePath(text.c_str(), 0);
    if (wide != nullptr) {
        out = wide;
        // The converter's result is an array owned by this function.
        delete[] wide;
    } else {
        out.Clear();
    }
}

// Leaves next alone: the following run belongs to the list, which deletes runs one by one.
DPKTextRun::~DPKTextRun()
{
    while (glyphs != nullptr) {
        DPKTextGlyph* next = glyphs->next;
        delete glyphs;
        glyphs = next;
    }
    DPKFreeSegmentChain(clipPath);
}

void DPKTextRun::AddGlyph(DPKTextGlyph* glyph)
{
    if (glyph == nullptr)
        return;
    // Cuts whatever chain the glyph came from; for a copied glyph this is the source's next
    // pointer.
    glyph->next = nullptr;
    if (glyphs == nullptr) {
        glyphs = glyph;
        box = DPKRect{glyph->left, glyph->top, glyph->right, glyph->bottom};
    } else {
        m_lastGlyph->next = glyph;
        // Top is the larger y, so it grows by max and bottom by min: y ranges 8 to 20 and 9 to 22
        // join to 8 to 22.
        box.left = std::min(box.left, glyph->left);
        box.bottom = std::min(box.bottom, glyph->bottom);
        box.top = std::max(box.top, glyph->top);
        box.right = std::max(box.right, glyph->right);
    }
    m_lastGlyph = glyph;
}

// The clip path comes from the argument, not from the run's own clipPath, and next stays null for
// the caller to link.
DPKTextRun* DPKTextRun::CopyForList(const DPKSegmentNode* clip) const
{
    auto* copy = new (std::nothrow) DPKTextRun;
    if (copy == nullptr)
        return nullptr;
    copy->text = text;
    copy->displayName = displayName;
    copy->lookupName = lookupName;
    copy->fontId = fontId;
    copy->programObject = programObject;
    copy->resourceName = resourceName;
    copy->style = style;
    copy->fontSizeX = fontSizeX;
    copy->fontSizeY = fontSizeY;
    copy->hasProgram = hasProgram;
    copy->charSpacing = charSpacing;
    copy->wordSpacing = wordSpacing;
    copy->renderMode = renderMode;
    copy->vertical = vertical;
    copy->fillColor = fillColor;
    copy->fillRed = fillRed;
    copy->fillGreen = fillGreen;
    copy->fillBlue = fillBlue;
    copy->lineWidth = lineWidth;
    std::copy(matrix, matrix + 6, copy->matrix);
    copy->encodingName = encodingName;
    copy->markedContent = markedContent;
    copy->fontObject = fontObject;
    for (const DPKTextGlyph* glyph = glyphs; glyph != nullptr; glyph = glyph->next) {
        auto* g = new (std::nothrow) DPKTextGlyph(*glyph);
        if (g == nullptr) {
            // The destructor also frees the glyphs added so far.
            delete copy;
            return nullptr;
        }
        copy->AddGlyph(g);
    }
    // The box as the run had it, also for a run without glyphs.
    copy->box = box;
    copy->clipPath = DPKCopySegmentChain(clip);
    // A null chain is a failure only when there was a clip to copy.
    if (clip != nullptr && copy->clipPath == nullptr) {
        delete copy;
        return nullptr;
    }
    return copy;
}

void CDPKTextList::AddRun(const DPKTextRun* run, const DPKSegmentNode* clipPath, int32_t markedContent)
{
    if (run == nullptr)
        return;
    DPKTextRun* copy = run->CopyForList(clipPath);
    // Out of memory leaves the list as it was, without this run.
    if (copy == nullptr)
        return;
    // Replaces the number that CopyForList took from the run.
    copy->markedContent = markedContent;
    (m_last == nullptr ? m_first : m_last->next) = copy;
    m_last = copy;
}

void CDPKTextList::Clear()
{
    while (m_first != nullptr) {
        DPKTextRun* next = m_first->next;
        delete m_first;
        m_first = next;
    }
    // AddRun decides by m_last whether the list is empty, so a stale pointer here would make it
    // write into a freed run.
    m_last = nullptr;
}
