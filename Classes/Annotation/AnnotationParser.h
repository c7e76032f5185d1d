// The reading-data forms of the kit's annotations: the text forms of
// colours, points, rectangles and line styles that the reading-data XML and
// the annotation table share. Numbers are written with "." whatever the
// locale. An absent result (std::nullopt) stands for "no value".
#pragma once

#include "Classes/Annotation/AnnotationObject.h"

#include <optional>
#include <string>
#include <vector>

class AnnotationParser {
public:
    // "%d %d %d" of each component times 255, truncated.
    static std::optional<std::u16string> fromColor2NSString(const std::optional<pf::CColor>& color);
    // The first three blank-separated integers over 255, opaque; absent for
    // fewer than three parts.
    static std::optional<pf::CColor> fromNSString2Color(const std::optional<std::u16string>& text);
    // "%0.2f %0.2f" per point, points separated by a blank; absent when empty.
    static std::optional<std::u16string> fromPoints2NSString(const std::vector<pf::CPoint>& points);
    // Pairs of blank-separated numbers; absent for an odd count.
    static std::optional<std::vector<pf::CPoint>> fromNSString2Points(const std::optional<std::u16string>& text);
    static std::u16string fromPoint2NSString(const pf::CPoint& point);
    // The zero point for no text or a text without blank.
    static pf::CPoint fromNSString2Point(const std::optional<std::u16string>& text);
    // "%0.2f %0.2f %0.2f %0.2f": x, y, width, height.
    static std::u16string fromRect2NSString(const pf::CRect& rect);
    static pf::CRect fromNSString2Rect(const std::optional<std::u16string>& text);
    // "Solid", "Dash", "Dot", "DotDash"; absent for any other code.
    static std::optional<std::u16string> fromLineStyle2NSString(int32_t style);
    // Solid for no text and any unknown name.
    static int32_t fromNSString2LineStyle(const std::optional<std::u16string>& text);
};
