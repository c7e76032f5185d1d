/*
 * Moves gathered items through the inner complex processor and into the owner's record list.
 * LayOutPendingItems sets the processor up for one region, lays the items out and has
 * CopyComplexOutput shift the results into place. When a region fills, ConsumeStreamItems can drop
 * the placed characters, counted by StreamItemChars, so that a second region carries on from
 * there. Block objects bypass the processor through AddBlockObject, which sizes them with
 * FitBlockObject.
 */
#include "Engine/Layout/Stream/StreamItemFeed.h"

#include <algorithm>
#include <cwchar>

namespace {

int TextRunLength(const StreamLayoutItem& item)
{
    if (item.pText == nullptr) {
        return 0;
    }
    // A negative length marks text that ends at its null character.
    return item.nTextLength >= 0 ? item.nTextLength : static_cast<int>(std::wcslen(item.pText));
}

int SubItemChars(const ComplexSubItem* subs, int count)
{
    int total = 0;
    for (int i = 0; subs != nullptr && i < count; ++i) {
        total += subs[i].nKind == kItemObject ? 1 : SubItemTextLength(subs[i]);
    }
    return total;
}

// 1 when the size fits the room, below 1 when it must shrink, 0 or less when
// there is no room.
double FitFactor(double size, double room)
{
    // Nothing shrinks when it just fits, even a zero size in zero room. A size of 200 in a room of
    // 150 gives 0.75, and a negative room gives 0 or less.
    if (!(size > room)) {
        return 1.0;
    }
    return size > 0 ? room / size : 0.0;
}

} // namespace

bool FitBlockObject(double w, double h, double l, double r, double b, double y, double width, double height,
                    int alignment, __MP_BOX& box)
{
    const double hs = FitFactor(w, width - l - r);
    const double vs = FitFactor(h, height - y - b);
    if (!(hs > 0) || !(vs > 0)) {
        return false;
    }
    auto placeAlong = [&](double objectWidth) {
        if (alignment == 1) {
            box.X1 = width - r;
            box.X0 = box.X1 - objectWidth;
        } else if (alignment == 2) {
            // Centred in the room between the margins: width 300, margins 20 and 40 and an object
            // of 100 start at 20 + 140 / 2 = 90.
            box.X0 = l + (width - l - r - objectWidth) / 2;
            box.X1 = box.X0 + objectWidth;
        } else {
            box.X0 = l;
            box.X1 = l + objectWidth;
        }
    };
    if (hs == 1.0 && vs == 1.0) {
        box.Y0 = y;
        box.Y1 = y + h;
        placeAlong(w);
    } else if (hs > vs) {
        // Height is the tighter limit: the object fills the height left, and its width shrinks by
        // the same factor to keep its proportions before it is aligned.
        box.Y0 = y;
        box.Y1 = height - b;
        placeAlong(w * vs);
    } else {
        // Width is the tighter limit, or both are equal: 400 by 100 in a width of 300 without
        // margins becomes 300 by 75.
        box.X0 = l;
        box.X1 = width - r;
        box.Y0 = y;
        box.Y1 = y + h * hs;
    }
    return true;
}

int StreamItemChars(const StreamLayoutItem& item)
{
    switch (item.nKind) {
    case kItemText:
        return TextRunLength(item);
    case kItemRuby: {
        const auto* ruby = static_cast<const ComplexRubyGroup*>(item.pNested);
        return ruby == nullptr
                   ? 0
                   : SubItemChars(ruby->pText, ruby->nTextCount) + SubItemChars(ruby->pBase, ruby->nBaseCount);
    }
    case kItemUpright: {
        const auto* group = static_cast<const ComplexUprightGroup*>(item.pNested);
        return group == nullptr ? 0 : SubItemChars(group->pRuns, group->nCount);
    }
    case kItemEmbedded: {
        const auto* block = static_cast<const ComplexEmbeddedBlock*>(item.pNested);
        if (block == nullptr) {
            return 0;
        }
        const int total = SubItemChars(block->pRuns, block->nCount);
        // Characters consumed earlier no longer count: 10 in all with a progress of 4 leave 6. A
        // progress outside 0 to the total is clamped.
        return std::max(total - std::clamp(block->nProgress, 0, total), 0);
    }
    default:
        return 1;
    }
}

bool ConsumeStreamItems(std::vector<StreamLayoutItem>& items, int count, std::deque<ComplexEmbeddedBlock>& blocks)
{
    bool lineFeed = false;
    size_t removed = 0;
    // Taking 5 from the runs "abc" and "defgh" removes the first and leaves "fgh" of the second. A
    // ruby or upright group longer than what remains is removed whole, driving count below 0,
    // which ends the loop.
    while (count > 0 && removed < items.size()) {
        StreamLayoutItem& item = items[removed];
        const int chars = StreamItemChars(item);
        if (item.nKind == kItemText && chars > count) {
            // Read before pText moves, while count still indexes from the old start.
            lineFeed = item.pText[count - 1] == L'\n';
            item.nTextPosition += count;
            item.pText += count;
            if (item.nTextLength >= 0) {
                item.nTextLength -= count;
            }
            break;
        }
        if (item.nKind == kItemEmbedded && chars > count) {
            // A deque keeps its earlier elements in place as it grows at the end, so pNested
            // pointers to older copies stay valid until it is cleared.
            blocks.push_back(*static_cast<const ComplexEmbeddedBlock*>(item.pNested));
            blocks.back().nProgress = std::max(blocks.back().nProgress, 0) + count;
            item.pNested = &blocks.back();
            item.nTextPosition += count;
            lineFeed = false;
            break;
        }
        if (item.nKind == kItemText) {
            lineFeed = chars > 0 && item.pText[chars - 1] == L'\n';
        } else {
            lineFeed = item.nKind == kItemLineBreak;
        }
        count -= chars;
        ++removed;
    }
    items.erase(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(removed));
    return lineFeed;
}

int CopyComplexOutput(CComplexBlockProcessor& complex, CStreamRecordList& out, int textPosition, double along,
                      double across, bool measureOnly)
{
    auto* enumerator = static_cast<CComplexBlockLayoutEnumerator*>(complex.GetLayoutEnumerator());
    if (enumerator == nullptr) {
        return 0;
    }
    int position = textPosition;
    for (const LayoutOutputItem& from : enumerator->Records()) {
        StreamOutputItem to;
        // Measuring adds one bare record for each placed one, without text positions or lines.
        if (measureOnly) {
            to.bVisible = 1;
            to.dScale = 1.0;
            to.nTextPosition = 0;
            out.AddRecord(to);
            continue;
        }
        to.nTextPosition = position;
        to.nKind = from.nKind;
        to.bVisible = from.bVisible;
        to.nExtraQuarterTurns = from.nExtraQuarterTurns;
        to.nLineQuarterTurns = from.nLineQuarterTurns;
        to.box = {from.box.X0 + along, from.box.Y0 + across, from.box.X1 + along, from.box.Y1 + across};
        if (from.nKind == kItemText) {
            to.nChar = from.nChar;
            to.x = from.x + along;
            to.y = from.y + across;
            to.nGlyphIndex = from.nGlyphIndex;
            to.dScale = from.dScale;
        }
        out.AddRecord(to);
        // An inserted record is no character of the caller's text, so the record after it gets the
        // same position.
        if (from.bInserted == 0) {
            ++position;
        }
    }
    int lines = 0;
    if (!measureOnly) {
        for (const __MP_LINEINFO& line : enumerator->Lines()) {
            StreamLineRecord record;
            record.nFirstTextPosition = line.nFirstTextIndex + textPosition;
            record.nItemCount = line.nItemCount;
            record.dStart = line.dStart + along;
            record.dEnd = line.dEnd + along;
            // The descent is signed: baseline 40 moved by 100, with ascent 10 and descent -3,
            // gives a top of 130 and a bottom of 143.
            record.dTop = line.dBaseline + across - line.dAscent;
            record.dBottom = line.dBaseline + across - line.dDescent;
            out.AddLine(record);
            ++lines;
        }
    }
    // Added when measuring too, since later placement asks CharCount whether the area is still
    // empty.
    out.AddCharCount(enumerator->GetCharCount());
    return lines;
}

PendingResult LayOutPendingItems(CComplexBlockProcessor& complex, std::vector<StreamLayoutItem>& items,
                                 IPendingItemSource* more, CStreamRecordList& out, const PendingRegion& region)
{
    PendingResult done;
    const bool empty = out.CharCount() == 0;
    complex.SetLayoutArea({0, 0, region.width, std::max(region.height, 0.0)});
    complex.SetEmergencyBreak(region.emergencyBreak);
    complex.SetFirstContent(region.firstContent);
    complex.SetOverflowAllowance(region.allowance);
    bool fresh = region.freshStart;
    done.result = complex.LayoutItemVector(items, &fresh, region.measureOnly, region.allowOverflow, more);
    // The complex processor serves later calls as well, so this region's allowance is not left
    // behind in it.
    complex.SetOverflowAllowance(-1.0);
    IComplexBlockLayoutEnumerator* enumerator = complex.GetLayoutEnumerator();
    if (done.result != kComplexLayoutDone && done.result != kComplexLayoutFull) {
        if (enumerator != nullptr) {
            enumerator->Clear();
        }
        if (done.result == kComplexLayoutTooBig && !region.allowOverflow && !empty) {
            done.result = kComplexLayoutFull;
        }
        return done;
    }
    done.chars = enumerator->GetCharCount();
    // Needs at least one item; the front one supplies the text position for the whole run.
    done.lines =
        CopyComplexOutput(complex, out, items.front().nTextPosition, region.left, region.top, region.measureOnly);
    enumerator->Clear();
    return done;
}

int AddBlockObject(const StreamLayoutItem& item, StreamOutputItem& record, double w, double h, double l, double t,
                   double r, double b, double y, double width, double height, bool measureOnly, CStreamRecordList& out)
{
    // With content in the area, an object of 100 at 450 in a height of 500 is full; in an empty
    // area without a bottom margin it shrinks to 50 instead. The bottom margin is not part of this
    // test, so it can still shrink an object that passes.
    if (out.CharCount() > 0 && y + h > height) {
        return kComplexLayoutFull;
    }
    if (!FitBlockObject(w, h, l, r, b, y, width, height, item.nBlockAlignment, record.box)) {
        return kComplexLayoutTooBig;
    }
    record.nTextPosition = item.nTextPosition;
    record.nKind = item.nKind;
    record.bVisible = 1;
    out.AddRecord(record);
    out.AddCharCount(1);
    if (!measureOnly) {
        StreamLineRecord line;
        line.nFirstTextPosition = item.nTextPosition;
        line.nItemCount = 1;
        line.dStart = record.box.X0 - l;
        line.dEnd = record.box.X1 + r;
        line.dTop = record.box.Y0 - t;
        line.dBottom = record.box.Y1 + b;
        out.AddLine(line);
    }
    return kComplexLayoutDone;
}
