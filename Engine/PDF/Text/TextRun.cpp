/*
 * Builds a run one character at a time and answers geometric lookups on it. AddChar keeps codes
 * and boundaries in step, one entry each per character, and moves only the box edge the text grows
 * towards, so the caller sets the box before the first character. The rotation it derives from the
 * advances decides which edge is the start and whether boundaries rise or fall, and the lookups
 * depend on both.
 */
#include "Engine/PDF/Text/TextRun.h"

#include <algorithm>
#include <cmath>

#include "Engine/PDF/Graphics/GraphicsState.h"

namespace {

// Advances up to this size count as no movement on their axis.
constexpr double kRunDirection = 0.001;
// How far below its origin a downward character's end lies, in font sizes.
constexpr double kDescent = 0.15;
constexpr int kQuarterTurn = 90;

} // namespace

// The allocators are passed on explicitly because a plain copy of a pmr vector would use the
// default memory resource.
CDPKTextRun::CDPKTextRun(const CDPKTextRun& other)
    : fontSize(other.fontSize), spaceShare(other.spaceShare), rotation(other.rotation), x0(other.x0), x1(other.x1), y0(other.y0), y1(other.y1),
      codes(other.codes, other.codes.get_allocator()), boundaries(other.boundaries, other.boundaries.get_allocator()),
      leftward(other.leftward)
{
}

void CDPKTextRun::Reserve(int count)
{
    if (count <= static_cast<int>(codes.capacity()))
        return;
    // Whole steps of kGrowth, at least doubling: merging a line's pieces one after
    // another must not copy the line again at every step.
    const size_t rounded = (static_cast<size_t>(count) + kGrowth - 1) / kGrowth * kGrowth;
    // With room for 32, a request for 33 rounds to 48 but doubling gives 64; with room for 16, a
    // request for 100 takes the rounded 112.
    const size_t capacity = std::max(rounded, 2 * codes.capacity());
    codes.reserve(capacity);
    boundaries.reserve(capacity);
}

void CDPKTextRun::AddChar(const CDPKGState* state, double x, double y, double dx, double dy, uint32_t code)
{
    const int n = Count();
    Reserve(n + 1);
    codes.push_back(code);
    boundaries.push_back(0);
    double& boundary = boundaries.back();
    if (dy > kRunDirection) {
        // The advance alone does not settle the direction; the place relative to the run does.
        // After a first character at y 100 with dy 10 (boundary 110), one at y 88 lies below y0,
        // so the run turns downward: the first boundary becomes 100, its lower edge, and the new
        // one 88.
        if (n == 0 || y0 <= y) {
            boundary = y + dy;
            y1 = y + dy;
            rotation = kDPKTextUpward;
        } else {
            // The character lies below the run: the run reads downward.
            if (n == 1 && rotation == kDPKTextUpward)
                boundaries[0] = y0;
            boundary = y;
            y0 = y;
            rotation = kDPKTextDownward;
        }
    } else if (dy < -kRunDirection) {
        // The mirrored case: a character above the run turns it upward, and a single earlier
        // character then ends at its top edge.
        if (n >= 1 && y > y1) {
            if (n == 1 && rotation == kDPKTextDownward)
                boundaries[0] = y1;
            boundary = y;
            y1 = y;
            rotation = kDPKTextUpward;
        } else {
            const bool turned = state != nullptr && state->rotation == kQuarterTurn;
            // Unless the state is turned by 90, the advance is ignored: at y 100 and size 20 the
            // character ends at 97.
            const double end = turned ? y + dy : y - kDescent * fontSize;
            boundary = end;
            y0 = end;
            rotation = kDPKTextDownward;
        }
    } else if (dx < -kRunDirection) {
        leftward = 1;
        boundary = x;
        x0 = x;
        rotation = kDPKTextLeftward;
    } else {
        // Glyphs without an advance also come here and end at their own origin. The rotation is
        // left as it was.
        leftward = 0;
        boundary = x + dx;
        x1 = x + dx;
    }
}

double CDPKTextRun::StartEdge() const
{
    if (rotation == kDPKTextLeftward)
        return x1;
    if (rotation == kDPKTextUpward)
        return y0;
    if (rotation == kDPKTextDownward)
        return y1;
    return x0;
}

double CDPKTextRun::EndEdge() const
{
    if (rotation == kDPKTextUpward)
        return y1;
    if (rotation == kDPKTextDownward)
        return y0;
    return rotation == kDPKTextLeftward ? x0 : x1;
}

double CDPKTextRun::StartOf(int i) const
{
    // An i equal to Count() is allowed and gives the last boundary, the end of the last character.
    if (i <= 0 || i > Count())
        return StartEdge();
    return boundaries[static_cast<size_t>(i - 1)];
}

double CDPKTextRun::Extent() const { return IsHorizontal() ? x1 - x0 : y1 - y0; }

double CDPKTextRun::Thickness() const { return IsHorizontal() ? y1 - y0 : x1 - x0; }

int CDPKTextRun::CharIndexAt(double x, double y) const
{
    // Points exactly on an edge count as outside.
    if (!(x0 < x && x < x1 && y0 < y && y < y1))
        return -1;
    // The first boundary beyond the point names the character. In a rightward run with boundaries
    // 10, 25 and 40, x 12 gives 1, and so does x 10, because a boundary belongs to the character
    // after it.
    for (int i = 0; i < Count(); ++i) {
        const double b = boundaries[static_cast<size_t>(i)];
        if (rotation == kDPKTextLeftward   ? b < x
            : rotation == kDPKTextUpward   ? y < b
            : rotation == kDPKTextDownward ? b < y
                                           : x < b)
            return i;
    }
    return -1;
}

int CDPKTextRun::CharIndexAtOffset(double v) const
{
    const bool horizontal = rotation == kDPKTextRightward || rotation == kDPKTextLeftward;
    if (horizontal ? !(x0 < v && v < x1) : !(y0 < v && v < y1))
        return -1;
    for (int i = 0; i < Count(); ++i) {
        const double b = boundaries[static_cast<size_t>(i)];
        // Boundaries fall in leftward and downward runs, so the comparison turns round.
        if (rotation == kDPKTextLeftward || rotation == kDPKTextDownward ? b < v : v < b)
            return i;
    }
    return -1;
}

bool CDPKTextRun::IsPastEnd(double x, double y, bool forward, double asClass) const
{
    // The test includes 0 because rightward is a valid class to ask for.
    const double rotation = asClass >= 0 ? asClass : this->rotation;
    if (rotation == kDPKTextUpward)
        return (forward ? y > y1 : y < y0) && x0 < x && x < x1;
    if (rotation == kDPKTextDownward)
        return (forward ? y < y0 : y > y1) && x0 < x && x < x1;
    if (rotation == kDPKTextLeftward)
        return (forward ? x < x0 : x > x1) && y0 < y && y < y1;
    return (forward ? x > x1 : x < x0) && y0 < y && y < y1;
}

bool CDPKTextRun::IsBesideLine(double x, double y, bool flag, double asClass) const
{
    const double rotation = asClass >= 0 ? asClass : this->rotation;
    if (rotation == kDPKTextUpward)
        return (flag ? x > x1 : x < x0) && y0 < y && y < y1;
    if (rotation == kDPKTextDownward)
        return (flag ? x > x0 : x < x1) && y0 < y && y < y1;
    if (rotation == kDPKTextLeftward)
        return (flag ? y > y1 : y < y0) && x0 < x && x < x1;
    // The flag side turns with the text: below a rightward run, above a leftward one.
    return (flag ? y < y0 : y > y1) && x0 < x && x < x1;
}
