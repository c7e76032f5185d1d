// Selection and hit tests on page text: the flow of text between two points,
// the characters inside a rectangle, and whether a point lies on or near a
// run.
#include <algorithm>
#include <cmath>
#include <string>

#include "Engine/PDF/Text/TextRunStore.h"

namespace {

constexpr double kTolerance = 1e-4;
// Stands for no distance measured: the comparisons in SelectText are strict, so a run left at this
// value can never become the nearest candidate.
constexpr double kFarAway = 100000;
constexpr int kSelectionFlowMode = 1;

// The flags of a drag from p to q: backward when q lies left of p (or, at
// the same x, not below it), upward when q lies above p (or, at the same y,
// left of it).
struct DragFlags {
    bool backward;
    bool upward;
};

// The y axis grows upward here. A drag from (10, 10) to (50, 10) sets neither flag; a drag of zero
// length sets backward only.
DragFlags FlagsOf(DPKTextPoint p, DPKTextPoint q)
{
    DragFlags flags;
    flags.backward = q.x < p.x || (std::fabs(p.x - q.x) <= kTolerance && q.y >= p.y);
    flags.upward = q.y > p.y || (std::fabs(p.y - q.y) <= kTolerance && q.x < p.x);
    return flags;
}

// Vertical runs read the drag turned a quarter; the turned flags carry on
// to the runs after them.
void RemapForVertical(const CDPKTextRun& run, DragFlags& flags)
{
    if (run.IsHorizontal())
        return;
    // For upward runs the pair (backward, upward) steps from (0,0) to (0,1), (1,1), (1,0) and back
    // to (0,0), one step for each vertical run met, so the outcome depends on how many the caller
    // has passed. The flip for downward runs makes the steps go the other way round.
    if (flags.backward) {
        flags.backward = flags.upward;
        flags.upward = false;
    } else if (flags.upward) {
        flags.backward = true;
    } else {
        flags.upward = true;
    }
    if (run.rotation == kDPKTextDownward) {
        flags.backward = !flags.backward;
        flags.upward = !flags.upward;
    }
}

double AlongOf(const CDPKTextRun& run, DPKTextPoint p) { return run.IsHorizontal() ? p.x : p.y; }

// The three nearness tests of a point against a run. asRightward makes a
// leftward run's end and side edges those of a rightward one.
struct Nearness {
    bool pastEnd = false;
    bool beside = false;
    double besideDistance = kFarAway;
    bool corner = false;
    double cornerDistance = kFarAway;
};

// For a rightward run f picks the right edge over the left one and g the bottom over the top;
// other rotations turn the choice with the text. The beside and corner distances are kept even
// when they exceed the limit for being near, so that SelectText can rank runs further away.
Nearness NearnessOf(const CDPKTextRun& run, DPKTextPoint p, bool f, bool g, bool asRightward = false)
{
    Nearness out;
    const double r = asRightward && run.rotation == kDPKTextLeftward ? kDPKTextRightward : run.rotation;
    double endEdge, sideEdge;
    if (r == kDPKTextLeftward) {
        endEdge = f ? run.x0 : run.x1;
        sideEdge = g ? run.y1 : run.y0;
    } else if (r == kDPKTextUpward) {
        endEdge = f ? run.y1 : run.y0;
        sideEdge = g ? run.x1 : run.x0;
    } else if (r == kDPKTextDownward) {
        endEdge = f ? run.y0 : run.y1;
        sideEdge = g ? run.x0 : run.x1;
    } else {
        endEdge = f ? run.x1 : run.x0;
        sideEdge = g ? run.y0 : run.y1;
    }
    const bool horizontal = run.IsHorizontal();
    const double along = horizontal ? p.x : p.y, across = horizontal ? p.y : p.x;
    const int count = run.Count();
    // Past the end counts only within one average character: an extent of 60 over 12 characters
    // allows less than 5. The count test guards the division.
    if (run.IsPastEnd(p.x, p.y, f, r) && count > 0 && std::fabs(along - endEdge) < run.Extent() / count)
        out.pastEnd = true;
    if (run.IsBesideLine(p.x, p.y, g, r)) {
        out.besideDistance = std::fabs(across - sideEdge);
        out.beside = out.besideDistance < run.Thickness() / 2;
    }
    const double cornerX = f ? run.x1 : run.x0, cornerY = g ? run.y0 : run.y1;
    // The corner test uses the page axes for every rotation. The distance is the sum of both
    // offsets: 3 across and 4 down make 7, which is near for a thickness of 12.
    if ((f ? p.x > run.x1 : p.x < run.x0) && (g ? p.y < run.y0 : p.y > run.y1)) {
        out.cornerDistance = std::fabs(p.x - cornerX) + std::fabs(p.y - cornerY);
        out.corner = out.cornerDistance < run.Thickness();
    }
    return out;
}

} // namespace

// The flags f and g say that the point lies right of the anchor and below it, with ties settled by
// the other axis. Unlike in SelectText they are not turned at vertical runs, so the order of the
// runs does not affect the answer.
bool CDPKTextRunStore::IsNearText(double x, double y, double anchorX, double anchorY) const
{
    const DPKTextPoint p{x, y};
    const bool f = x > anchorX || (std::fabs(x - anchorX) <= kTolerance && y <= anchorY);
    const bool g = y <= anchorY || (std::fabs(y - anchorY) <= kTolerance && x > anchorX);
    for (const auto& entry : m_content) {
        const CDPKTextRun& run = *entry;
        if (run.CharIndexAt(x, y) >= 0)
            return true;
        const Nearness near = NearnessOf(run, p, f, g, true);
        if (near.pastEnd || near.beside || near.corner)
            return true;
    }
    return false;
}

// Flow mode finds a run and a character for each point and hands both to SelectRange. Exact hits
// get a pass of their own, so a run that holds the point wins over an earlier run that is merely
// near it.
CDPKTextSpanList* CDPKTextRunStore::SelectText(double x1, double y1, double x2, double y2, int mode)
{
    if (mode != kSelectionFlowMode)
        return SelectRect(x1, y1, x2, y2);
    const DPKTextPoint p{x1, y1}, q{x2, y2};
    DragFlags flags = FlagsOf(p, q);

    const CDPKTextRun* startRun = nullptr;
    int startIndex = -1;
    for (const auto& entry : m_content) {
        const int index = entry->CharIndexAt(p.x, p.y);
        if (index >= 0) {
            startRun = entry.get();
            startIndex = index;
            break;
        }
    }
    if (startRun == nullptr) {
        for (const auto& entry : m_content) {
            // This changes flags for the rest of the method: the fallback after the loop and the
            // reversed flags of the end point start from the turned values.
            RemapForVertical(*entry, flags);
            const Nearness near = NearnessOf(*entry, p, flags.backward, flags.upward);
            if (near.pastEnd || near.corner) {
                startRun = entry.get();
                break;
            }
            if (near.beside) {
                startRun = entry.get();
                startIndex = entry->CharIndexAtOffset(AlongOf(*entry, p));
                break;
            }
        }
        if (startRun == nullptr && !m_content.empty())
            startRun = flags.upward ? m_content.back().get() : m_content.front().get();
    }

    const CDPKTextRun* endRun = nullptr;
    int endIndex = -1;
    for (const auto& entry : m_content) {
        const int index = entry->CharIndexAt(q.x, q.y);
        if (index >= 0) {
            endRun = entry.get();
            endIndex = index;
            break;
        }
    }
    if (endRun == nullptr) {
        DragFlags reverse{!flags.backward, !flags.upward};
        const CDPKTextRun* candidate = nullptr;
        double bestBeside = kFarAway, bestCorner = kFarAway;
        for (const auto& entry : m_content) {
            RemapForVertical(*entry, reverse);
            const Nearness near = NearnessOf(*entry, q, reverse.backward, reverse.upward);
            if (near.pastEnd) {
                endRun = entry.get();
                break;
            }
            if (near.beside) {
                endRun = entry.get();
                endIndex = entry->CharIndexAtOffset(AlongOf(*entry, q));
                break;
            }
            // Beside and corner distances compete with each other: after a beside distance of 30 a
            // corner at 20 takes over, and a later run must then be below 20. A candidate leaves
            // endIndex at -1, and without one endRun stays null, for which SelectRange adds no
            // spans.
            if (near.besideDistance < bestBeside && near.besideDistance < bestCorner) {
                candidate = entry.get();
                bestBeside = near.besideDistance;
            }
            if (near.cornerDistance < bestBeside && near.cornerDistance < bestCorner) {
                candidate = entry.get();
                bestCorner = near.cornerDistance;
            }
        }
        if (endRun == nullptr)
            endRun = candidate;
    }
    return SelectRange(startRun, startIndex, endRun, endIndex);
}

// Both runs must be in m_content, or no spans are added. An index of -1 means that no character
// was found: for the start point it becomes character 0, for the end point the run's last
// character, or character 0 after a swap.
CDPKTextSpanList* CDPKTextRunStore::SelectRange(const CDPKTextRun* startRun, int startIndex, const CDPKTextRun* endRun,
                                                int endIndex)
{
    CDPKTextSpanList* list = NewResults();
    if (list == nullptr || startRun == nullptr || endRun == nullptr)
        return list;
    int startAt = -1, endAt = -1, at = 0;
    for (const auto& entry : m_content) {
        if (entry.get() == startRun)
            startAt = at;
        if (entry.get() == endRun)
            endAt = at;
        ++at;
    }
    if (startAt < 0 || endAt < 0)
        return list;
    // Puts the two ends in content order: a start at run 3, character 5 and an end at run 1,
    // character 2 become a range from run 1, character 2 to run 3, character 5. Within one run an
    // endIndex of -1 must not cause a swap, as it stands for the last character.
    const bool swapped = (startRun == endRun && endIndex != -1 && endIndex < startIndex) || endAt < startAt;
    const CDPKTextRun* firstRun = swapped ? endRun : startRun;
    const CDPKTextRun* lastRun = swapped ? startRun : endRun;
    const int firstIndex = std::max(swapped ? endIndex : startIndex, 0);
    int lastIndex = swapped ? startIndex : endIndex;
    if (lastIndex == -1)
        lastIndex = swapped ? 0 : lastRun->Count() - 1;

    bool inside = false;
    for (const auto& entry : m_content) {
        const CDPKTextRun& run = *entry;
        const bool isFirst = &run == firstRun, isLast = &run == lastRun;
        if (isFirst)
            inside = true;
        if (!inside)
            continue;
        const int count = run.Count();
        int from = isFirst ? firstIndex : 0;
        int to = isLast ? lastIndex : count - 1;
        from = std::min(from, count - 1);
        // Keeping to at or above from makes each run in the range yield at least one character.
        to = std::min(std::max(to, from), count - 1);
        const double start = run.StartOf(from), end = run.boundaries[static_cast<size_t>(to)];
        double r[4] = {run.x0, run.y0, run.x1, run.y1};
        const double c = run.rotation;
        // With both ends in one run, both edges are cut in reading order, so in a leftward or
        // downward run the first value of the pair is the greater one.
        if (isFirst && isLast) {
            if (run.IsHorizontal()) {
                r[0] = start;
                r[2] = end;
            } else {
                r[1] = start;
                r[3] = end;
            }
        } else if (isFirst) {
            // The first of several runs is cut only on the side where its reading begins, such as
            // the right edge of a leftward run; the last run is cut on the opposite side, and runs
            // between keep their full box.
            if (c == kDPKTextLeftward)
                r[2] = start;
            else if (c == kDPKTextUpward)
                r[1] = start;
            else if (c == kDPKTextDownward)
                r[3] = start;
            else
                r[0] = start;
        } else if (isLast) {
            if (c == kDPKTextLeftward)
                r[0] = end;
            else if (c == kDPKTextUpward)
                r[3] = end;
            else if (c == kDPKTextDownward)
                r[1] = end;
            else
                r[2] = end;
        }
        CDPKTextSpan* span = list->Append();
        if (span == nullptr)
            break;
        span->rotation = c;
        std::copy(r, r + 4, span->rect);
        std::wstring text;
        // If the append fails, the span keeps the single space its constructor set.
        if (DPKAppendCodePoints(&run.codes[static_cast<size_t>(from)], to - from + 1, text))
            span->text = text.c_str();
        if (isLast)
            break;
    }
    return list;
}

CDPKTextSpanList* CDPKTextRunStore::SelectRect(double x1, double y1, double x2, double y2)
{
    CDPKTextSpanList* list = NewResults();
    if (list == nullptr)
        return list;
    const double left = std::min(x1, x2), right = std::max(x1, x2);
    const double top = std::max(y1, y2), bottom = std::min(y1, y2);
    for (const auto& entry : m_ordered) {
        const CDPKTextRun& run = *entry;
        // Boxes that only touch count as overlapping. The negated form also skips a run when a
        // coordinate is NaN, because such comparisons are false.
        if (!(left <= run.x1 && run.x0 <= right && run.y0 <= top && bottom <= run.y1))
            continue;
        const bool horizontal = run.IsHorizontal();
        const int lastChar = run.Count() - 1;
        int first = run.CharIndexAt(left, top);
        // A corner outside the run takes a character by offset if it lies beside the line;
        // otherwise the selection reaches that end of the run. Upward text ends at the top, so
        // there the top-left corner stands for the last character.
        if (first < 0) {
            if (run.IsBesideLine(left, top, false))
                first = run.CharIndexAtOffset(horizontal ? left : top);
            else
                first = run.rotation == kDPKTextUpward ? lastChar : 0;
        }
        int last = run.CharIndexAt(right, bottom);
        if (last < 0) {
            if (run.IsBesideLine(right, bottom, true))
                last = run.CharIndexAtOffset(horizontal ? right : bottom);
            else
                last = run.rotation == kDPKTextUpward ? 0 : lastChar;
        }
        // A corner that finds no character ends the selection.
        if (first < 0 || last < 0)
            break;
        // Needed for upward runs, where the top corner gives the higher index.
        if (last < first)
            std::swap(first, last);
        // Runs placed leftward start at their leftmost edge, and each
        // character ends where the next one is placed.
        double start, end;
        // For a leftward placement, characters 2 to 4 run from boundaries[1] to boundaries[5], or
        // to x1 if 4 is the last character.
        if (run.leftward != 0) {
            start = first == 0 ? std::min(run.x0, run.boundaries[0]) : run.boundaries[static_cast<size_t>(first - 1)];
            end = last == lastChar ? run.x1 : run.boundaries[static_cast<size_t>(last + 1)];
        } else {
            start = run.StartOf(first);
            end = run.boundaries[static_cast<size_t>(last)];
        }
        CDPKTextSpan* span = list->Append();
        if (span == nullptr)
            break;
        if (horizontal) {
            span->rect[0] = start;
            span->rect[1] = run.y0;
            span->rect[2] = end;
            span->rect[3] = run.y1;
        } else {
            span->rect[0] = run.x0;
            span->rect[1] = start;
            span->rect[2] = run.x1;
            span->rect[3] = end;
        }
        std::wstring text;
        if (DPKAppendCodePoints(&run.codes[static_cast<size_t>(first)], last - first + 1, text))
            span->text = text.c_str();
    }
    return list;
}
