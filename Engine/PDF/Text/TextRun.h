// CDPKTextRun: one run of page text, the characters of one line piece with
// their Unicode code points, the end boundary of each character along the
// writing direction, the run's box and its writing direction. The lookups
// here (character under a point, past the end, beside the line) answer the
// geometric questions of selection and hit testing on one run.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory_resource>
#include <vector>

class CDPKGState;

// Writing directions as fractions of a turn.
constexpr double kDPKTextRightward = 0;
constexpr double kDPKTextUpward = 0.25;
constexpr double kDPKTextLeftward = 0.5;
constexpr double kDPKTextDownward = 0.75;

// True when the class lies within 1e-4 of the value.
inline bool DPKSameTextClass(double a, double b) { return std::fabs(a - b) <= 1e-4; }
// Rightward and leftward runs are horizontal: their lines stack along y.
inline bool DPKIsHorizontalTextClass(double rotation)
{
    return DPKSameTextClass(rotation, kDPKTextRightward) || DPKSameTextClass(rotation, kDPKTextLeftward);
}

struct DPKTextPoint {
    double x = 0;
    double y = 0;
};

// The word-space share of the font size for fonts that tell no space width.
constexpr double kDPKDefaultSpaceShare = 0.22;

class CDPKTextRun {
public:
    // Arrays grow by this many entries.
    static constexpr int kGrowth = 16;

    CDPKTextRun() = default;
    // The arrays take their memory from the resource (a page's store keeps
    // one for all its runs); a copy takes it from where the original does.
    explicit CDPKTextRun(std::pmr::memory_resource* memory) : codes(memory), boundaries(memory) {}
    CDPKTextRun(const CDPKTextRun& other);
    CDPKTextRun& operator=(const CDPKTextRun&) = default;

    int Count() const { return static_cast<int>(codes.size()); }
    bool IsHorizontal() const { return DPKIsHorizontalTextClass(rotation); }
    // Places one character (origin x, y; device advance dx, dy) and moves
    // the box, the boundaries and the writing direction with it.
    void AddChar(const CDPKGState* state, double x, double y, double dx, double dy, uint32_t code);
    // Room for count entries, in whole steps of kGrowth.
    void Reserve(int count);

    // Where character i begins along the writing direction: boundary i - 1,
    // or for character 0 the run's start edge (x0, x1 for leftward runs, y0
    // upward, y1 downward).
    double StartOf(int i) const;
    // The run's edges along the line: where its first character begins and
    // where its last one ends.
    double StartEdge() const;
    double EndEdge() const;
    // Extent along the line and thickness across it.
    double Extent() const;
    double Thickness() const;

    // The character whose box holds the point, -1 when the point is outside
    // the run.
    int CharIndexAt(double x, double y) const;
    // The character at a coordinate along the line, -1 outside the run.
    int CharIndexAtOffset(double v) const;
    // The point lies beyond the run's end (forward) or start, within the
    // run's thickness. asClass, when not negative, judges the run as if it
    // had that writing direction.
    bool IsPastEnd(double x, double y, bool forward, double asClass = -1) const;
    // The point lies off the line on one side (flag) or the other, within
    // the run's extent.
    bool IsBesideLine(double x, double y, bool flag, double asClass = -1) const;

    double fontSize = 0;
    // A gap along the line wider than this share of the font size is a word
    // space: set from the font's own space width where it has one.
    double spaceShare = kDPKDefaultSpaceShare;
    double rotation = kDPKTextRightward;
    double x0 = 0;
    double x1 = 0;
    double y0 = 0;
    double y1 = 0;
    std::pmr::vector<uint32_t> codes;
    std::pmr::vector<double> boundaries;
    uint8_t leftward = 0;
};
