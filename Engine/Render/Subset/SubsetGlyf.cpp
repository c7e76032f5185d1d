/*
 * Gathers the glyphs of a subset and packs their outlines into one table. AppendGlyph queues a
 * source range; Layout adds the components that composites need, breaks reference circles and
 * assigns output offsets; AppendOutput copies the ranges and rewrites component indices through
 * m_remap. Build runs both steps into m_data. Attach empties the queue, so it must come before the
 * first AppendGlyph, and Layout must follow the last one, because a record without an outLength is
 * not written.
 */
#include "Engine/Render/Subset/SubsetGlyf.h"

#include "Engine/Render/Subset/SubsetHmtx.h"
#include "Engine/Render/Subset/SubsetLoca.h"

#include <algorithm>
#include <climits>

namespace {

constexpr uint16_t kArgsAreWords = 0x0001;
constexpr uint16_t kHaveScale = 0x0008;
constexpr uint16_t kMoreComponents = 0x0020;
constexpr uint16_t kHaveXYScale = 0x0040;
constexpr uint16_t kHaveTwoByTwo = 0x0080;
constexpr size_t kGlyphHeader = 10;
constexpr int kExit = 1; // Build result when the output cannot be addressed

enum VisitState : uint8_t { kUnvisited, kVisiting, kDone };

size_t ArgumentBytes(uint16_t flags)
{
    // Bytes after a component's flags and glyph index: its two arguments, then an optional
    // transform. Flags 0x0009 (word arguments, one scale) give 4 + 2 = 6.
    size_t n = (flags & kArgsAreWords) ? 4 : 2;
    if (flags & kHaveScale)
        n += 2;
    else if (flags & kHaveXYScale)
        n += 4;
    else if (flags & kHaveTwoByTwo)
        n += 8;
    return n;
}

} // namespace

void CSubsetGlyf::Attach(const CSubsetLoca* loca, CSubsetHmtx* hmtx)
{
    m_loca = loca;
    m_hmtx = hmtx;
    ClearOutput();
}

void CSubsetGlyf::ClearOutput()
{
    m_records.clear();
    // One entry for each 16-bit glyph index, so a component's index needs no range check before it
    // is used here.
    m_remap.assign(65536, 0);
    m_total = 0;
    m_box[0] = m_box[1] = 32767;
    m_box[2] = m_box[3] = 0;
    m_data.clear();
}

void CSubsetGlyf::AppendGlyph(uint32_t sourceGlyph)
{
    // Each record is paired with one metric in the same order, so glyphs must be added through
    // this method, not by pushing to m_records.
    if (m_hmtx)
        m_hmtx->AppendMetric(sourceGlyph);
    // Without a location table the range stays 0 to 0, which is an empty glyph.
    Record r;
    if (m_loca)
        m_loca->GetRange(sourceGlyph, static_cast<uint32_t>(m_source.Size()), &r.start, &r.end);
    m_records.push_back(r);
}

bool CSubsetGlyf::ReadComponents(const Record& r, std::vector<Component>* out, size_t* endOfComponents) const
{
    out->clear();
    CByteSpan glyph = m_source.Sub(r.start, r.end - r.start);
    size_t at = kGlyphHeader;
    uint16_t flags;
    do {
        if (!glyph.Has(at, 4))
            return false;
        flags = glyph.U16BE(at);
        out->push_back({at + 2, glyph.U16BE(at + 2)});
        // The step depends on the flags: 0x0021 (word arguments, more to come) takes 4 + 4 bytes,
        // so the component after the one at 10 starts at 18.
        at += 4 + ArgumentBytes(flags);
        if (at > glyph.Size())
            return false;
    } while (flags & kMoreComponents);
    *endOfComponents = at;
    return true;
}

void CSubsetGlyf::Examine(size_t index)
{
    Record& r = m_records[index];
    r.pending = false;
    if (r.end == r.start)
        return;
    CByteSpan glyph = m_source.Sub(r.start, r.end - r.start);
    if (!glyph.Has(0, kGlyphHeader)) {
        MakeEmpty(r); // too short to be a glyph
        return;
    }
    r.numberOfContours = glyph.I16BE(0);
    r.xMin = glyph.I16BE(2);
    r.yMin = glyph.I16BE(4);
    r.xMax = glyph.I16BE(6);
    r.yMax = glyph.I16BE(8);
    if (r.numberOfContours >= 0)
        return;
    std::vector<Component> parts;
    size_t end = 0;
    if (!ReadComponents(r, &parts, &end)) {
        MakeEmpty(r);
        return;
    }
    for (const Component& c : parts) {
        if (m_remap[c.glyph] != 0)
            continue;
        // Set before the append, while the record count is still the new record's index: with 5
        // records queued the component becomes output glyph 8. The entry also stops a component
        // from being queued twice, so circular references cannot grow the list forever. Glyphs
        // queued by callers get no entry here, so one that is also a component gets a second
        // record.
        m_remap[c.glyph] = kFirstOutputGlyph + static_cast<uint32_t>(m_records.size());
        AppendGlyph(c.glyph); // may move m_records; r is not used after this
    }
}

void CSubsetGlyf::CloseComposites()
{
    // Each pass examines the records the previous pass appended, so a pass
    // is one level of components inside components.
    size_t begin = 0;
    for (int depth = 0; depth <= kMaxComponentDepth && begin < m_records.size(); ++depth) {
        // The end is fixed before the pass because Examine appends to m_records.
        size_t end = m_records.size();
        for (size_t i = begin; i < end; ++i)
            if (m_records[i].pending)
                Examine(i);
        begin = end;
    }
    // Composites nested deeper than that refer to glyphs the subset lacks.
    for (size_t i = begin; i < m_records.size(); ++i) {
        // A simple glyph at this depth needs nothing further, so it is kept and only its header is
        // read. A composite is emptied, since its components were never queued.
        Record& r = m_records[i];
        if (!r.pending)
            continue;
        r.pending = false;
        CByteSpan glyph = m_source.Sub(r.start, r.end - r.start);
        if (r.end != r.start && (!glyph.Has(0, kGlyphHeader) || glyph.I16BE(0) < 0))
            MakeEmpty(r);
        else if (r.end != r.start) {
            r.numberOfContours = glyph.I16BE(0);
            r.xMin = glyph.I16BE(2);
            r.yMin = glyph.I16BE(4);
            r.xMax = glyph.I16BE(6);
            r.yMax = glyph.I16BE(8);
        }
    }
}

uint32_t CSubsetGlyf::OutputIndexOf(uint16_t sourceGlyph) const
{
    return m_remap[sourceGlyph] != 0 ? m_remap[sourceGlyph] : sourceGlyph;
}

// A damaged font can make composites refer to each other in a circle, which
// the renumbered copy would keep; the glyph that closes a circle, or that
// lies deeper than any font needs, is written empty instead.
void CSubsetGlyf::Visit(size_t index, int depth, std::vector<uint8_t>& state)
{
    Record& r = m_records[index];
    // Covers the early returns below. kVisiting marks glyphs on the current path, and kDone those
    // that need no second visit.
    state[index] = kDone;
    if (r.end == r.start || r.numberOfContours >= 0)
        return;
    if (depth > kMaxComponentDepth) {
        MakeEmpty(r);
        return;
    }
    state[index] = kVisiting;
    size_t end = 0;
    std::vector<Component> parts;
    // The result can be ignored: Examine already emptied composites whose components cannot be
    // read.
    ReadComponents(r, &parts, &end);
    for (const Component& c : parts) {
        uint32_t out = OutputIndexOf(c.glyph);
        if (out < kFirstOutputGlyph || out - kFirstOutputGlyph >= m_records.size())
            continue;
        size_t child = out - kFirstOutputGlyph;
        // The child is an ancestor on the current path. If A uses B and B uses A, a walk from A
        // empties B; A keeps its reference, which now leads to an empty glyph.
        if (state[child] == kVisiting) {
            MakeEmpty(m_records[index]);
            break;
        }
        if (state[child] == kUnvisited)
            Visit(child, depth + 1, state);
    }
    state[index] = kDone;
}

void CSubsetGlyf::BreakCycles()
{
    std::vector<uint8_t> state(m_records.size(), kUnvisited);
    for (size_t i = 0; i < m_records.size(); ++i)
        if (state[i] == kUnvisited)
            Visit(i, 0, state);
}

int CSubsetGlyf::Build()
{
    m_data.clear();
    if (Layout() != 0)
        return kExit;
    // The extra 3 bytes leave room for the final padding.
    m_data.reserve(static_cast<size_t>(m_total) + 3);
    AppendOutput(m_data);
    return 0;
}

int CSubsetGlyf::Layout()
{
    CloseComposites();
    BreakCycles();

    // Summed in 64 bits so that the check sees the true total; the offsets below are 32-bit, and
    // the margin of 3 is for padding.
    uint64_t total = 0;
    for (const Record& r : m_records)
        total += r.end - r.start;
    if (total > UINT32_MAX - 3)
        return kExit;

    m_box[0] = m_box[1] = 32767;
    m_box[2] = m_box[3] = 0;
    uint32_t at = 0;
    for (Record& r : m_records) {
        r.outOffset = at;
        r.outLength = r.end - r.start;
        // Skipping here also keeps the old bounds of an emptied glyph out of the bounding box.
        if (r.outLength == 0)
            continue;
        // The location table keeps ranges inside 'glyf'; never written past it.
        if (m_source.Ptr(r.start, r.outLength) == nullptr) {
            r.outLength = 0;
            continue;
        }
        at += r.outLength;
        m_box[0] = std::min(m_box[0], r.xMin);
        m_box[1] = std::min(m_box[1], r.yMin);
        m_box[2] = std::max(m_box[2], r.xMax);
        m_box[3] = std::max(m_box[3], r.yMax);
    }
    // Glyphs are packed end to end, and this length excludes the padding that AppendOutput adds.
    m_total = at;
    return 0;
}

void CSubsetGlyf::AppendOutput(std::vector<uint8_t>& out) const
{
    const size_t base = out.size();
    std::vector<Component> parts;
    for (const Record& r : m_records) {
        // The same order and the same skips as in Layout put each record at base + outOffset.
        if (r.outLength == 0)
            continue;
        const uint8_t* src = m_source.Ptr(r.start, r.outLength);
        const size_t at = out.size();
        PutBytes(out, src, r.outLength);
        size_t componentsEnd = 0;
        if (r.numberOfContours < 0 && ReadComponents(r, &parts, &componentsEnd)) {
            for (const Component& c : parts) {
                uint32_t index = OutputIndexOf(c.glyph);
                // Component offsets count from the glyph's start, so they hold in the copy as
                // well. Both bytes are replaced, high byte first: index 0x0105 is written as 01
                // 05.
                out[at + c.indexOffset] = static_cast<uint8_t>(index >> 8);
                out[at + c.indexOffset + 1] = static_cast<uint8_t>(index);
            }
        }
    }
    // Padding is measured from base, not from the start of the buffer: 10 bytes of glyphs get 2
    // zeros wherever the table begins.
    while ((out.size() - base) % 4 != 0)
        out.push_back(0);
}

void CSubsetGlyf::GetBoundingBox(int16_t* xMin, int16_t* yMin, int16_t* xMax, int16_t* yMax) const
{
    *xMin = m_box[0];
    *yMin = m_box[1];
    *xMax = m_box[2];
    *yMax = m_box[3];
}
