#include "Classes/Annotation/AnnotationParser.h"

#include "Platform/Foundation/Text.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace {

constexpr std::u16string_view kLineStyleNames[] = {u"Solid", u"Dash", u"Dot", u"DotDash"};

// Parts between single blanks, empty parts included.
std::vector<std::u16string_view> SplitAtBlanks(std::u16string_view text) {
    std::vector<std::u16string_view> parts;
    size_t start = 0;
    for (;;) {
        const size_t blank = text.find(u' ', start);
        if (blank == std::u16string_view::npos) {
            parts.push_back(text.substr(start));
            return parts;
        }
        parts.push_back(text.substr(start, blank - start));
        start = blank + 1;
    }
}

void AppendFixed2(std::string& out, double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    out.append(buffer, result.ptr);
}

// A component written as read must read back as the same step: the float
// nearest k/255 times 255 may fall just short of k, and truncating that
// would darken a stored colour by one step on every save.
int ComponentStep(float component) {
    return static_cast<int>(std::trunc(static_cast<double>(component) * 255.0 + 1e-3));
}

} // namespace

std::optional<std::u16string> AnnotationParser::fromColor2NSString(const std::optional<pf::CColor>& color) {
    if (!color)
        return std::nullopt;
    const std::string text = std::to_string(ComponentStep(color->red)) + " " +
                             std::to_string(ComponentStep(color->green)) + " " +
                             std::to_string(ComponentStep(color->blue));
    return pf::FromUTF8(text);
}

std::optional<pf::CColor> AnnotationParser::fromNSString2Color(const std::optional<std::u16string>& text) {
    if (!text || text->empty())
        return std::nullopt;
    const auto parts = SplitAtBlanks(*text);
    if (parts.size() < 3)
        return std::nullopt;
    const auto step = [](std::u16string_view part) { return static_cast<double>(pf::LeadingInteger(part)) / 255.0; };
    return pf::MakeColor(step(parts[0]), step(parts[1]), step(parts[2]), 1.0);
}

std::optional<std::u16string> AnnotationParser::fromPoints2NSString(const std::vector<pf::CPoint>& points) {
    if (points.empty())
        return std::nullopt;
    std::string out;
    out.reserve(points.size() * 16);
    for (size_t i = 0; i < points.size(); ++i) {
        if (i != 0)
            out.push_back(' ');
        AppendFixed2(out, points[i].x);
        out.push_back(' ');
        AppendFixed2(out, points[i].y);
    }
    return pf::FromUTF8(out);
}

std::optional<std::vector<pf::CPoint>> AnnotationParser::fromNSString2Points(const std::optional<std::u16string>& text) {
    if (!text)
        return std::nullopt;
    const auto parts = SplitAtBlanks(*text);
    if (parts.size() % 2 != 0)
        return std::nullopt;
    std::vector<pf::CPoint> points;
    points.reserve(parts.size() / 2);
    for (size_t i = 0; i < parts.size(); i += 2)
        points.push_back({static_cast<float>(pf::LeadingReal(parts[i])), static_cast<float>(pf::LeadingReal(parts[i + 1]))});
    return points;
}

std::u16string AnnotationParser::fromPoint2NSString(const pf::CPoint& point) {
    std::string out;
    AppendFixed2(out, point.x);
    out.push_back(' ');
    AppendFixed2(out, point.y);
    return pf::FromUTF8(out);
}

pf::CPoint AnnotationParser::fromNSString2Point(const std::optional<std::u16string>& text) {
    if (!text)
        return {};
    const size_t blank = text->find(u' ');
    if (blank == std::u16string::npos)
        return {};
    const std::u16string_view view(*text);
    return {static_cast<float>(pf::LeadingReal(view.substr(0, blank))),
            static_cast<float>(pf::LeadingReal(view.substr(blank + 1)))};
}

std::u16string AnnotationParser::fromRect2NSString(const pf::CRect& rect) {
    std::string out;
    AppendFixed2(out, rect.origin.x);
    out.push_back(' ');
    AppendFixed2(out, rect.origin.y);
    out.push_back(' ');
    AppendFixed2(out, rect.size.width);
    out.push_back(' ');
    AppendFixed2(out, rect.size.height);
    return pf::FromUTF8(out);
}

pf::CRect AnnotationParser::fromNSString2Rect(const std::optional<std::u16string>& text) {
    if (!text)
        return {};
    const auto parts = SplitAtBlanks(*text);
    float values[4] = {0, 0, 0, 0};
    for (size_t i = 0; i < 4 && i < parts.size(); ++i)
        values[i] = static_cast<float>(pf::LeadingReal(parts[i]));
    return pf::MakeRect(values[0], values[1], values[2], values[3]);
}

std::optional<std::u16string> AnnotationParser::fromLineStyle2NSString(int32_t style) {
    if (style < kMKAnnLineStyleSolid || style > kMKAnnLineStyleDotDash)
        return std::nullopt;
    return std::u16string(kLineStyleNames[style - 1]);
}

int32_t AnnotationParser::fromNSString2LineStyle(const std::optional<std::u16string>& text) {
    if (text) {
        for (int32_t i = 0; i < 4; ++i) {
            if (*text == kLineStyleNames[i])
                return i + 1;
        }
    }
    return kMKAnnLineStyleSolid;
}
