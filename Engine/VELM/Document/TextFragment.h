// Page text read back from drawn pieces. One visible line is often split over
// many text runs, the same text is sometimes drawn twice at nearly the same
// place (a shadow or a bold imitation), words are split by a line-end hyphen
// and spaces often live only in the gaps between pieces. A fragment is one
// positioned run with the tests and joins that undo this; the collector
// turns a list of positioned pieces into one string with character boxes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FloatMatrix.h"
#include "Engine/VELM/Document/PageSearch.h"

class CXEKTextUnit;
struct CXEKTextCode;

// The thresholds of reading text back, in one place.
namespace XEKTextThresholds {
// A gap wider than this share of the average character width is a space.
constexpr double kSpaceGap = 0.35;
// Same text overlapping by more than this share of the shorter length is a
// duplicate...
constexpr double kDuplicateOverlap = 0.65;
// ...and so is same text whose ends differ by less than this share of it.
constexpr double kDuplicateEnd = 0.35;
} // namespace XEKTextThresholds

// Reading directions are 0, 90, 180 and 270: 0 and 180 run along x, 90 and
// 270 along y. Any other value counts as 0.
inline bool XEKIsHorizontalRotation(int32_t rotation) { return rotation != 90 && rotation != 270; }

// The box of the characters from..to of a run read in the rotation, in the
// run's own space. With countGroups the run's inserted spaces (kerning gaps
// wide enough to read as a space) count as characters. Out-of-range ends are
// clamped (a negative or too large end becomes the last character, a start
// likewise the first); a run that was never laid out gives its box.
void XEKGetTextRangeBox(CDoubleRect* out, const CXEKTextCode* run, int32_t rotation, int from, int to,
                        bool countGroups);

class CXEKTextFragment {
public:
    // Copies the run's box and its text with the inserted spaces; the matrix
    // when given (identity otherwise). The unit and run are not owned.
    CXEKTextFragment(const CXEKTextUnit* unit, const CXEKTextCode* run, const CFloatMatrix* matrix, int32_t rotation);
    // A fragment of plain text and box, without a run behind it.
    CXEKTextFragment(const std::wstring& text, const CDoubleRect& box, int32_t rotation);

    // Takes the matrix into the box: the box, and every test and join after
    // this, are then in the matrix's space (the page's), so runs that only
    // their objects' transforms set apart are told apart. The run's
    // characters still reach their range boxes through the old matrix.
    void PlaceOnPage();

    // The text's length less the space a join appended.
    int GetTextLength() const;
    // The box mapped through the matrix.
    void TransformBox(CDoubleRect* out) const;
    // The box of characters from..to (inserted spaces counted) through the
    // matrix; without a run the whole box.
    void GetRangeBox(CDoubleRect* out, int from, int to) const;

    bool IsOnSameLine(const CXEKTextFragment& other) const;
    bool IsDuplicateOf(const CXEKTextFragment& other, bool skipLineTest) const;
    // Appends a space when the gap to next (both read at 0 degrees) is wide
    // enough; true when the fragment is (now) joined.
    bool JoinWithSpace(const CXEKTextFragment& next);
    // Meets next across a line end: drops a hyphen that breaks a word, or
    // appends a space between words. previous is the fragment before this
    // one on its line, next the first of the following line; either may be
    // null.
    void JoinHyphenated(const CXEKTextFragment* previous, const CXEKTextFragment* next);

    static bool LessByLeft(const CXEKTextFragment* a, const CXEKTextFragment* b) { return a->x0 < b->x0; }
    static bool LessByTop(const CXEKTextFragment* a, const CXEKTextFragment* b) { return a->y0 < b->y0; }

    const CXEKTextUnit* unit = nullptr;
    const CXEKTextCode* run = nullptr;
    CFloatMatrix matrix;
    // Maps the run's own space into the box's: identity until PlaceOnPage.
    CFloatMatrix runMatrix;
    int32_t rotation = 0;
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    std::wstring text;
    uint8_t joined = 0;
};

// A line (content order) or a row (layout order) of fragments; a list of
// them owns its fragments.
using XEKFragmentLine = std::vector<std::unique_ptr<CXEKTextFragment>>;
using XEKFragmentLines = std::vector<XEKFragmentLine>;

// One element of a collector: a box, its reading direction and its text.
struct XEKTextPiece {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    int32_t rotation = 0;
    std::wstring text;
};

// Same line as for fragments; when it holds, near tells whether b follows a
// closely (gap below twice the larger cross-line extent) and wideGap whether
// the gap reads as a space. near becomes false when the test fails.
bool XEKTextPieceIsOnSameLine(const XEKTextPiece& a, const XEKTextPiece& b, bool* near, bool* wideGap);
bool XEKTextPieceIsDuplicateOf(const XEKTextPiece& a, const XEKTextPiece& b, bool skipLineTest);

class XEKTextCollector {
public:
    XEKTextCollector() = default;
    ~XEKTextCollector() { Clear(); }
    XEKTextCollector(const XEKTextCollector&) = delete;
    XEKTextCollector& operator=(const XEKTextCollector&) = delete;

    void Clear();
    // Joins the pieces in order into one string: duplicates of the piece
    // before on the same line are skipped; spaceJoin adds a space for a wide
    // gap on a line and between lines after a letter or digit; lineBreaks
    // puts "\n" between lines; mergeBoxes unites the boxes of near pieces of
    // a line. The outputs point into the collector and stay valid until the
    // next BuildText or Clear. 0, or 8 when memory runs out.
    int BuildText(const XEKTextBox** boxes, int* boxCount, const wchar_t** text, int* length, bool spaceJoin,
                  bool lineBreaks, bool mergeBoxes);

    // Filled by the caller in reading order.
    std::vector<std::unique_ptr<XEKTextPiece>> pieces;

private:
    std::unique_ptr<XEKTextBox[]> m_boxes;
    std::wstring m_text;
};
