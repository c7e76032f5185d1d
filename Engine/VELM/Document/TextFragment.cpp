/*
 * Turns positioned text back into readable text by geometry alone. Boxes are first reduced to one
 * interval across the line and one along it, so the same line and duplicate tests serve all four
 * reading directions, for fragments and collector pieces alike. A fragment starts from a run's box
 * and spaced text, can be moved into page space once, and is then tested against and joined to its
 * neighbours, which changes its text and box in place. The collector walks its pieces in list
 * order, comparing each with the one before, and keeps the resulting string and boxes itself,
 * since callers get pointers into them.
 */
#include "Engine/VELM/Document/TextFragment.h"

#include <algorithm>
#include <cmath>
#include <cwctype>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/TextHelpers.h"
#include "Engine/VELM/PageContent/Units/TextUnit.h"

namespace {

using namespace XEKTextThresholds;

// The interval across the line and along it of a box read in a rotation.
struct Extents {
    // Both intervals expect start <= end: the tests below take the differences as lengths.
    double crossStart, crossEnd, alongStart, alongEnd;
};

Extents ExtentsOf(int32_t rotation, double x0, double y0, double x1, double y1)
{
    if (XEKIsHorizontalRotation(rotation))
        return {y0, y1, x0, x1};
    return {x0, x1, y0, y1};
}

// Two boxes share a line when they overlap across it by more than half the smaller extent. With
// 0..10 and 4..14 the union is 14, the overlap 10 + 10 - 14 = 6, and 6 > 5 passes; with 0..10 and
// 6..16 the overlap is 4 and the ends lie 6 apart, so both tests fail. A box with no extent across
// the line gives m = 0 and matches nothing, as both comparisons are strict.
bool SameLine(int32_t rotationA, const Extents& a, int32_t rotationB, const Extents& b)
{
    if (XEKIsHorizontalRotation(rotationA) != XEKIsHorizontalRotation(rotationB))
        return false;
    const double lengthA = a.crossEnd - a.crossStart;
    const double lengthB = b.crossEnd - b.crossStart;
    const double m = std::min(lengthA, lengthB) / 2;
    const double overlap =
        lengthA + lengthB - (std::max(a.crossEnd, b.crossEnd) - std::min(a.crossStart, b.crossStart));
    return overlap > m || std::fabs(a.crossEnd - b.crossEnd) < m;
}

bool DuplicateAlong(const Extents& a, const Extents& b)
{
    const double n = std::min(a.alongEnd - a.alongStart, b.alongEnd - b.alongStart);
    const double overlap = (a.alongEnd - a.alongStart) + (b.alongEnd - b.alongStart) -
                           (std::max(a.alongEnd, b.alongEnd) - std::min(a.alongStart, b.alongStart));
    return overlap > kDuplicateOverlap * n || std::fabs(a.alongEnd - b.alongEnd) < kDuplicateEnd * n;
}

// The number of characters of a run, inserted spaces counted or not.
int RunLength(const CXEKTextCode* run, bool countGroups)
{
    int length = run->text.GetLength();
    if (countGroups && run->positionEntries != nullptr)
        for (const XEKPositionEntry& entry : *run->positionEntries)
            length += entry.isSpace ? 1 : 0;
    return length;
}

} // namespace

void XEKGetTextRangeBox(CDoubleRect* out, const CXEKTextCode* run, int32_t rotation, int from, int to, bool countGroups)
{
    if (out == nullptr)
        return;
    *out = CDoubleRect();
    if (run == nullptr)
        return;
    *out = CDoubleRect(run->box[0], run->box[1], run->box[2], run->box[3]);
    // The whole box stands as the answer from here on; what follows moves only the sides along the
    // reading direction, so the extent across the line stays that of the run.
    const int glyphs = run->text.GetLength();
    if (run->charEdges == nullptr || glyphs <= 0)
        return;
    const int last = RunLength(run, countGroups) - 1;
    // Both ends are brought into range before they are swapped, so a reversed range works too, and
    // 0 to -1 selects the whole run.
    if (to > last || to < 0)
        to = last;
    if (from > last || from < 0)
        from = 0;
    if (from > to)
        std::swap(from, to);
    // The edges of our layout already carry the character spacing and the
    // kerning gaps: a character starts where the one before it ends, and an
    // inserted space is the last stretch (its gap) of the glyph before it.
    int glyphStart = from;
    int glyphEnd = to;
    bool startOnSpace = false;
    double spaceStart = 0;
    // Turns indexes that count spaces into glyph indexes. Take the text "abc" with a space entry
    // at charIndex 2, read as "ab c": index 3 lies after the space at 2, so both ends drop to
    // glyph 2, the "c". Index 2 is the space itself, and its box runs from charEdges[1] - gap to
    // charEdges[1]. The entries have to come in charIndex order, because each space shifts the
    // ones after it by one.
    if (countGroups && run->positionEntries != nullptr) {
        int spacesBefore = 0;
        for (const XEKPositionEntry& entry : *run->positionEntries) {
            if (!entry.isSpace)
                continue;
            // The space stands at this index of the text with spaces.
            const int at = entry.charIndex + spacesBefore;
            ++spacesBefore;
            // A space ahead of the first glyph has none before it, so glyph 0 stands in.
            const int before = std::clamp(entry.charIndex - 1, 0, glyphs - 1);
            if (at < from) {
                --glyphStart;
            } else if (at == from) {
                startOnSpace = true;
                spaceStart = run->charEdges[before] - entry.gap;
            }
            if (at < to)
                --glyphEnd;
            else if (at == to)
                glyphEnd = before;
        }
    }
    glyphStart = std::clamp(glyphStart, 0, glyphs - 1);
    glyphEnd = std::clamp(glyphEnd, 0, glyphs - 1);
    // charEdges holds the far edge of each glyph, so a glyph starts at the edge of the one before.
    const double s = startOnSpace ? spaceStart : glyphStart > 0 ? run->charEdges[glyphStart - 1] : 0.0;
    const double e = run->charEdges[glyphEnd];
    // The first glyph has no edge before it and the 0.0 above is only a filler, so the near side
    // of the run's box is kept.
    const bool cut = glyphStart > 0 || startOnSpace;
    // The start edge goes to the side where reading begins: top for 90, right for 180, bottom for
    // 270 and left otherwise.
    switch (rotation) {
    case 90:
        if (cut)
            out->top = s;
        out->bottom = e;
        break;
    case 180:
        if (cut)
            out->right = s;
        out->left = e;
        break;
    case 270:
        if (cut)
            out->bottom = s;
        out->top = e;
        break;
    default:
        if (cut)
            out->left = s;
        out->right = e;
        break;
    }
}

CXEKTextFragment::CXEKTextFragment(const CXEKTextUnit* unit, const CXEKTextCode* run, const CFloatMatrix* matrix,
                                   int32_t rotation)
    : unit(unit), run(run), rotation(rotation)
{
    if (matrix != nullptr)
        this->matrix = *matrix;
    if (run == nullptr)
        return;
    x0 = run->box[0];
    y0 = run->box[1];
    x1 = run->box[2];
    y1 = run->box[3];
    // Most runs have no inserted space: their text is taken as it stands,
    // without the detour through a spaced copy.
    bool spaced = false;
    // Only the unit can spell out the inserted spaces, so without one the text is taken as it
    // stands.
    if (unit != nullptr && run->positionEntries != nullptr)
        for (const XEKPositionEntry& entry : *run->positionEntries)
            spaced = spaced || entry.isSpace;
    // Room for the one space a join may append, so that it does not move
    // the text.
    if (!spaced) {
        text.reserve(static_cast<size_t>(run->text.GetLength()) + 1);
        text.assign(run->text.GetString(), static_cast<size_t>(run->text.GetLength()));
        return;
    }
    CWideString withSpaces;
    unit->GetTextWithSpaces(run, withSpaces);
    text.reserve(static_cast<size_t>(withSpaces.GetLength()) + 1);
    text.assign(withSpaces.GetString(), static_cast<size_t>(withSpaces.GetLength()));
}

void CXEKTextFragment::PlaceOnPage()
{
    // Runs of objects without a transform of their own are already there.
    if (matrix == CFloatMatrix())
        return;
    CDoubleRect placed;
    CFloatMatrix::TransformRect(placed, matrix, CDoubleRect(x0, y0, x1, y1));
    x0 = placed.left;
    y0 = placed.top;
    x1 = placed.right;
    y1 = placed.bottom;
    CFloatMatrix carried;
    // The old matrix is folded into runMatrix before it is reset, so GetRangeBox, which applies
    // both, still maps characters to the same place. A second call finds the identity and returns
    // early.
    CFloatMatrix::Concat(runMatrix, matrix, carried);
    runMatrix = carried;
    matrix = CFloatMatrix();
}

CXEKTextFragment::CXEKTextFragment(const std::wstring& text, const CDoubleRect& box, int32_t rotation)
    : rotation(rotation), x0(box.left), y0(box.top), x1(box.right), y1(box.bottom), text(text)
{
}

int CXEKTextFragment::GetTextLength() const { return static_cast<int>(text.size()) - (joined != 0 ? 1 : 0); }

void CXEKTextFragment::TransformBox(CDoubleRect* out) const
{
    CFloatMatrix::TransformRect(*out, matrix, CDoubleRect(x0, y0, x1, y1));
}

void CXEKTextFragment::GetRangeBox(CDoubleRect* out, int from, int to) const
{
    if (run == nullptr) {
        TransformBox(out);
        return;
    }
    CDoubleRect box;
    // Spaces are counted because the fragment's text contains them: from and to are indexes into
    // that text.
    XEKGetTextRangeBox(&box, run, rotation, from, to, true);
    CFloatMatrix toPage;
    CFloatMatrix::Concat(runMatrix, matrix, toPage);
    CFloatMatrix::TransformRect(*out, toPage, box);
}

// Compares the boxes as they stand, without their matrices, so fragments under different
// transforms have to go through PlaceOnPage first.
bool CXEKTextFragment::IsOnSameLine(const CXEKTextFragment& other) const
{
    return SameLine(rotation, ExtentsOf(rotation, x0, y0, x1, y1), other.rotation,
                    ExtentsOf(other.rotation, other.x0, other.y0, other.x1, other.y1));
}

bool CXEKTextFragment::IsDuplicateOf(const CXEKTextFragment& other, bool skipLineTest) const
{
    // A space appended by a join is part of the text, so "abc " no longer equals "abc": look for
    // duplicates before joining.
    if (text != other.text)
        return false;
    if (!skipLineTest && !IsOnSameLine(other))
        return false;
    return DuplicateAlong(ExtentsOf(rotation, x0, y0, x1, y1),
                          ExtentsOf(other.rotation, other.x0, other.y0, other.x1, other.y1));
}

bool CXEKTextFragment::JoinWithSpace(const CXEKTextFragment& next)
{
    if (rotation != 0 || next.rotation != 0)
        return false;
    // A fragment that already carries its space is not measured again, whatever next is.
    if (joined != 0)
        return true;
    const double gap = next.x0 - x1;
    if (gap < 0)
        return false;
    const size_t characters = text.size() + next.text.size();
    if (characters == 0)
        return false;
    // The average character width over both fragments. "ab" at 0..20 and "cd" at 25..45 give 40 /
    // 4 = 10, so a gap above 3.5 is a space, and the gap of 5 is one.
    const double width = ((x1 - x0) + (next.x1 - next.x0)) / static_cast<double>(characters);
    if (!(gap > kSpaceGap * width))
        return false;
    text += L' ';
    // The space takes one average width but does not run into next: in the example x1 becomes
    // min(25, 30) = 25. The outer max keeps the box from shrinking.
    x1 = std::max(x1, std::min(next.x0, x1 + width));
    joined = 1;
    return true;
}

void CXEKTextFragment::JoinHyphenated(const CXEKTextFragment* previous, const CXEKTextFragment* next)
{
    if (text.empty())
        return;
    const uint32_t last = static_cast<uint32_t>(text.back());
    // Stays 0 when nothing follows, which is neither letter nor digit, so the text is then left
    // alone.
    const uint32_t first = next != nullptr && !next->text.empty() ? static_cast<uint32_t>(next->text.front()) : 0;
    if (last == ' ')
        return;
    if (last == '-') {
        uint32_t before = 0;
        // A hyphen may be a fragment of its own; the character before it then comes from the
        // previous fragment, and without one the hyphen stays.
        if (text.size() >= 2)
            before = static_cast<uint32_t>(text[text.size() - 2]);
        else if (previous != nullptr && !previous->text.empty())
            before = static_cast<uint32_t>(previous->text.back());
        else
            return;
        // Only a hyphen between two ASCII letters or digits counts as a word break: "exam-" before
        // "ple" becomes "exam", while "a -" keeps its hyphen. Either way no space is added, and
        // joined stays as it was because nothing was appended.
        if (XEKIsAsciiAlnum(before) && XEKIsAsciiAlnum(first))
            text.pop_back();
        return;
    }
    // A space is added only where the next line starts with an ASCII letter or digit, so scripts
    // written without spaces run on directly.
    const bool wordEnd = XEKIsAsciiAlnum(last) || std::iswpunct(static_cast<wint_t>(last)) != 0;
    if (!wordEnd || !XEKIsAsciiAlnum(first) || joined != 0)
        return;
    text += L' ';
    // The box reaches at least to the end of the last glyph, so the space
    // has a place on the line.
    if (run != nullptr && run->charEdges != nullptr && run->text.GetLength() > 0) {
        // The whole run's range box ends at its last glyph; it is taken into
        // the box's space like the box itself.
        CDoubleRect whole;
        XEKGetTextRangeBox(&whole, run, rotation, 0, -1, false);
        CFloatMatrix::TransformRect(whole, runMatrix, whole);
        // Only the side where reading ends moves, and only outwards, so a box that already reaches
        // further is kept.
        switch (rotation) {
        case 90:
            y1 = std::max(y1, whole.bottom);
            break;
        case 180:
            x0 = std::min(x0, whole.left);
            break;
        case 270:
            y0 = std::min(y0, whole.top);
            break;
        default:
            x1 = std::max(x1, whole.right);
            break;
        }
    }
    joined = 1;
}

bool XEKTextPieceIsOnSameLine(const XEKTextPiece& a, const XEKTextPiece& b, bool* near, bool* wideGap)
{
    const Extents ea = ExtentsOf(a.rotation, a.x0, a.y0, a.x1, a.y1);
    const Extents eb = ExtentsOf(b.rotation, b.x0, b.y0, b.x1, b.y1);
    // On this path wideGap is not written, so the caller has to preset it.
    if (!SameLine(a.rotation, ea, b.rotation, eb)) {
        if (near != nullptr)
            *near = false;
        return false;
    }
    const size_t characters = a.text.size() + b.text.size();
    const double along = (ea.alongEnd - ea.alongStart) + (eb.alongEnd - eb.alongStart);
    // Without characters the average is 0, and every gap above zero then reads as wide.
    const double average = characters > 0 ? along / static_cast<double>(characters) : 0.0;
    double gap = 0;
    // Measured from the end of a to the start of b in a's direction. It is negative when b begins
    // before a ends, which still counts as near but not as a wide gap.
    switch (a.rotation) {
    case 90:
        gap = b.y0 - a.y1;
        break;
    case 180:
        gap = a.x0 - b.x1;
        break;
    case 270:
        gap = a.y0 - b.y1;
        break;
    default:
        gap = b.x0 - a.x1;
        break;
    }
    // With line heights 10 and 12, b is near while the gap stays below 24.
    const double cross = std::max(ea.crossEnd - ea.crossStart, eb.crossEnd - eb.crossStart);
    if (near != nullptr)
        *near = gap < 2 * cross;
    if (wideGap != nullptr)
        *wideGap = gap > kSpaceGap * average;
    return true;
}

bool XEKTextPieceIsDuplicateOf(const XEKTextPiece& a, const XEKTextPiece& b, bool skipLineTest)
{
    if (a.text != b.text)
        return false;
    if (!skipLineTest && !XEKTextPieceIsOnSameLine(a, b, nullptr, nullptr))
        return false;
    return DuplicateAlong(ExtentsOf(a.rotation, a.x0, a.y0, a.x1, a.y1), ExtentsOf(b.rotation, b.x0, b.y0, b.x1, b.y1));
}

void XEKTextCollector::Clear()
{
    m_boxes.reset();
    m_text.clear();
    pieces.clear();
    pieces.shrink_to_fit();
}

int XEKTextCollector::BuildText(const XEKTextBox** boxes, int* boxCount, const wchar_t** text, int* length,
                                bool spaceJoin, bool lineBreaks, bool mergeBoxes)
{
    // Everything is reset first, so an empty list or a failure leaves the outputs null and zero;
    // an empty list gives a null text, not an empty string.
    m_boxes.reset();
    m_text.clear();
    if (boxes != nullptr)
        *boxes = nullptr;
    if (boxCount != nullptr)
        *boxCount = 0;
    if (text != nullptr)
        *text = nullptr;
    if (length != nullptr)
        *length = 0;
    if (pieces.empty())
        return EngineResult::kOk;
    std::vector<XEKTextBox> found;
    XEKTextBox current;
    bool open = false;
    try {
        for (size_t i = 0; i < pieces.size(); ++i) {
            const XEKTextPiece& piece = *pieces[i];
            bool near = false;
            bool wideGap = false;
            if (i > 0) {
                // The piece before is the previous one in the list, kept or
                // skipped, as the text was drawn.
                const XEKTextPiece& prior = *pieces[i - 1];
                if (XEKTextPieceIsOnSameLine(prior, piece, &near, &wideGap)) {
                    // The line test has just passed, so it is skipped here. A dropped piece adds
                    // neither text nor box, yet it is what the next piece is compared with, so a
                    // third copy falls away against the second.
                    if (XEKTextPieceIsDuplicateOf(piece, prior, true))
                        continue;
                    if (spaceJoin && wideGap)
                        m_text += L' ';
                } else {
                    near = false;
                    // A line break takes precedence over spaceJoin, so a line end does not get
                    // both. Without breaks, the space goes in only after an ASCII letter or digit,
                    // which also avoids doubling one already there.
                    if (lineBreaks)
                        m_text += L'\n';
                    else if (spaceJoin && !m_text.empty() && XEKIsAsciiAlnum(static_cast<uint32_t>(m_text.back())))
                        m_text += L' ';
                }
            }
            m_text += piece.text;
            const XEKTextBox box{piece.x0, piece.y0, piece.x1, piece.y1};
            // Without merging there is one box for each kept piece. The separators added above
            // have no box, so box indexes do not follow text indexes.
            if (!mergeBoxes) {
                found.push_back(box);
            } else if (open && near) {
                // near is true only for a piece on the line of the one before, so a merged box
                // does not span two lines.
                current.left = std::min(current.left, box.left);
                current.top = std::min(current.top, box.top);
                current.right = std::max(current.right, box.right);
                current.bottom = std::max(current.bottom, box.bottom);
            } else {
                if (open)
                    found.push_back(current);
                current = box;
                open = true;
            }
        }
        // The last merged box is still open when the pieces run out; without this it would be
        // lost.
        if (open)
            found.push_back(current);
    } catch (const std::bad_alloc&) {
        m_text.clear();
        return EngineResult::kOutOfMemory;
    }
    // The boxes move from the local vector into the member array, because the caller's pointer has
    // to outlive this call.
    m_boxes.reset(new (std::nothrow) XEKTextBox[found.size() > 0 ? found.size() : 1]());
    if (!m_boxes) {
        m_text.clear();
        return EngineResult::kOutOfMemory;
    }
    std::copy(found.begin(), found.end(), m_boxes.get());
    // The outputs are set only once nothing can fail any more, so the caller sees either a full
    // result or none.
    if (boxes != nullptr)
        *boxes = m_boxes.get();
    if (boxCount != nullptr)
        *boxCount = static_cast<int>(found.size());
    if (text != nullptr)
        *text = m_text.c_str();
    if (length != nullptr)
        *length = static_cast<int>(m_text.size());
    return EngineResult::kOk;
}
