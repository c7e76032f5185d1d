// Measuring and drawing text with a font, as the view layer does: lines run
// down from the top of the rectangle (y grows downwards in user space, so in
// a bitmap context whose y axis points up the text comes out mirrored, as it
// does there), wrapped by words or characters, or cut: clipped at the
// rectangle or truncated with an ellipsis at the head, middle or tail of the
// last line shown.
#pragma once

#include "Platform/Graphics/Color.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/Geometry.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

namespace pf {

class CGraphicsContext;

enum class ELineBreakMode { kWordWrap, kCharWrap, kClip, kTruncateHead, kTruncateTail, kTruncateMiddle };
enum class ETextAlignment { kLeft, kCenter, kRight };

// A stretch of the text drawn in a font or colour of its own: start and
// length count UTF-16 units, as the text's own indices do. A run reaching
// past the text is cut at its end; one starting inside a surrogate pair
// takes the whole character.
struct CTextRun {
    size_t start = 0;
    size_t length = 0;
    std::optional<CFont> font;
    std::optional<CColor> color;
};

struct CTextStyle {
    CFont font;
    CColor color = BlackColor();
    ETextAlignment alignment = ETextAlignment::kLeft;
    ELineBreakMode lineBreak = ELineBreakMode::kWordWrap;
    // At most this many lines; 0 for no limit.
    int numberOfLines = 0;
    // Drawn first, moved by the offset, when the colour is not transparent.
    CColor shadowColor = ClearColor();
    CSize shadowOffset{0, -1};
    // Labels centre their lines in the rectangle's height.
    bool centerVertically = false;
    // Stretches in other fonts or colours, over the font and colour above;
    // a later run wins where runs overlap.
    std::vector<CTextRun> runs;
};

struct CTextMetrics {
    CSize size;             // the lines shown, in whole points (rounded up)
    int lineCount = 0;      // lines shown
    bool truncated = false; // lines were left out or cut short
};

// The text laid out within the size (a width or height of 0 or less is no
// limit): wrapping at the width, and as many lines as the line limit and the
// height allow (at least one).
CTextMetrics MeasureText(std::u16string_view text, const CTextStyle& style, CSize constraint);
// The style whose font is the largest, from the style's own size down to
// minimumSize in half points, that shows the text on one line within the
// width; the smallest when none does, the style unchanged for a minimum of
// 0 or one not below the font's size.
CTextStyle ShrunkToFit(std::u16string_view text, const CTextStyle& style, double width, double minimumSize);
// Lays the text out in the rectangle as MeasureText does and draws it with
// the context's alpha and blend mode; what was shown.
CTextMetrics DrawText(CGraphicsContext& context, std::u16string_view text, const CRect& rect, const CTextStyle& style);

} // namespace pf
