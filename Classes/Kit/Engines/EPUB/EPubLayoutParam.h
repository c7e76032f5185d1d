// The one place where an EPUB book's layout record is made: the page box and
// margins in millimetres from a paint box in pixels, the default fonts, the
// font scale snapped to the reader's table, the hyphenation code, and the
// paragraph style from the reader's line, paragraph, indent and alignment
// settings. Plain values in, engine records out: the kit's EPUB strategy
// fills them from its settings, the front end's EPUB commands from their
// command line, so both lay a book out alike.
#pragma once

#include "Engine/EPUB/EPUBEngine.h"

#include <cstddef>
#include <vector>

class CMKEPubLayout {
public:
    static constexpr int kAnsiCharset = 0;
    static constexpr int kGBCharset = 134;
    static constexpr float kMinScale = 0.5f;
    static constexpr float kMaxScale = 3.0f;
    // The default text size in points the font scale multiplies.
    static constexpr double kDefaultPoints = 10.0;

    // The reader's font scales, ascending; 0.9 is not among them.
    static const std::vector<float>& scaleTable()
    {
        static const std::vector<float> table = {0.5f,  0.6f, 0.7f,  0.8f, 1.0f,  1.05f, 1.1f, 1.15f, 1.2f,
                                                 1.25f, 1.3f, 1.35f, 1.4f, 1.45f, 1.5f,  2.0f, 2.5f,  3.0f};
        return table;
    }

    // The table value nearest x (the larger one on a tie); x itself for an
    // empty table or a value the table holds. Meant for x between the
    // table's ends; outside them the nearer end is answered.
    static float getCurrentReflowScale(const std::vector<float>& table, float x)
    {
        if (table.empty())
            return x;
        ptrdiff_t lo = 0, hi = static_cast<ptrdiff_t>(table.size()) - 1;
        while (lo <= hi) {
            const ptrdiff_t mid = (lo + hi) / 2;
            if (table[static_cast<size_t>(mid)] < x)
                lo = mid + 1;
            else if (table[static_cast<size_t>(mid)] > x)
                hi = mid - 1;
            else
                return x;
        }
        if (lo >= static_cast<ptrdiff_t>(table.size()))
            return table.back();
        if (hi < 0)
            return table.front();
        const float larger = table[static_cast<size_t>(lo)], smaller = table[static_cast<size_t>(hi)];
        return larger - x <= x - smaller ? larger : smaller;
    }

    // The scale in force for a requested one: the ends clamp, the rest snap.
    static float snappedScale(const std::vector<float>& table, double scale)
    {
        const float s = static_cast<float>(scale);
        if (s >= kMaxScale)
            return kMaxScale;
        if (!(s > kMinScale))
            return kMinScale;
        return getCurrentReflowScale(table, s);
    }

    static float pixel2MM(float value, int dpi)
    {
        return dpi != 0 ? static_cast<float>(static_cast<double>(value) * 25.4 / dpi) : 0.0f;
    }
    static float mm2Pixel(float value, int dpi) { return static_cast<float>(static_cast<double>(value * dpi) / 25.4); }

    // The engine's hyphenation code of the reader's setting.
    static int hyphenationCode(int setting)
    {
        switch (setting) {
        case 0:
            return 0;
        case 1:
            return 2;
        case 2:
            return 3;
        default:
            return 1;
        }
    }

    // The record for a paint box in pixels (left and top are the margins,
    // the width and height the page's text area), at dpi, the scale given
    // as it stands, the engine's hyphenation code and a font table of
    // fontCount entries the caller keeps for the call.
    static __EKLAYOUTPARAM layoutParam(const __EK_BOX& paint, int dpi, float scale, int hyphenation,
                                       __EKFONTFORCHARSET* fonts, unsigned fontCount)
    {
        __EKLAYOUTPARAM param;
        param.dpi = static_cast<unsigned>(dpi);
        param.fontScale = scale;
        const double w = pixel2MM(static_cast<float>(paint.right - paint.left), dpi);
        const double h = pixel2MM(static_cast<float>(paint.bottom - paint.top), dpi);
        const double x = pixel2MM(static_cast<float>(paint.left), dpi);
        const double y = pixel2MM(static_cast<float>(paint.top), dpi);
        param.portraitBox = {0, 0, w, h};
        // The horizontal margin on both sides, the vertical at top and bottom.
        param.portraitMargin.left = param.portraitMargin.right = x;
        param.portraitMargin.top = param.portraitMargin.bottom = y;
        param.landscapeBox = param.portraitBox;
        param.landscapeMargin = param.portraitMargin;
        param.reserved = 1;
        param.orientation = 0;
        param.fonts = fonts;
        param.fontCount = fontCount;
        param.defaultFontSize = kDefaultPoints;
        param.maxFontSize = 0;
        param.passThrough = 2;
        param.hyphenation = hyphenation;
        param.pageCacheSize = 3;
        return param;
    }

    // The style setters: each makes the record's value the setting's and
    // sets its override bit; a line gap or spacing above 50 keeps the value
    // and flips the bit, a non-zero indent setting sends no indent and
    // flips the bit, an unknown alignment leaves the record alone.
    static void setLineGap(__EKPARAGRAPHSTYLE* style, float lineSpace)
    {
        if (lineSpace > 50) {
            style->mask ^= EKParagraphMask::kLineGap;
        } else {
            style->lineGap = lineSpace;
            style->mask |= EKParagraphMask::kLineGap;
        }
    }
    static void setParaSpacing(__EKPARAGRAPHSTYLE* style, float paraSpace)
    {
        if (paraSpace > 50) {
            style->mask ^= EKParagraphMask::kSpacing;
        } else {
            style->paragraphSpacing = paraSpace;
            style->mask |= EKParagraphMask::kSpacing;
        }
    }
    static void setFirstLineIndent(__EKPARAGRAPHSTYLE* style, float indent)
    {
        if (static_cast<int>(indent) == 0) {
            style->firstLineIndent = 2.0;
            style->mask |= EKParagraphMask::kIndent;
        } else {
            style->firstLineIndent = 0;
            style->mask ^= EKParagraphMask::kIndent;
        }
    }
    static void setAlignType(__EKPARAGRAPHSTYLE* style, int textAlign)
    {
        static constexpr int kCodes[] = {1, 3, 2, 4};
        if (textAlign < 0 || textAlign > 3)
            return;
        style->alignment = kCodes[textAlign];
        style->mask |= EKParagraphMask::kAlignment;
    }

    // The paragraph style of the reader's settings, from the engine's
    // starting values with no overrides.
    static __EKPARAGRAPHSTYLE paragraphStyle(float lineSpace, float paraSpace, float firstLineIndent, int textAlign)
    {
        __EKPARAGRAPHSTYLE style;
        style.headingExemption = true;
        style.joinBrokenParagraphs = false;
        style.mask = 0;
        style.lineGap = 1.0;
        style.paragraphSpacing = 0.5;
        style.firstLineIndent = 2.0;
        style.alignment = 1;
        setLineGap(&style, lineSpace);
        setAlignType(&style, textAlign);
        setParaSpacing(&style, paraSpace);
        setFirstLineIndent(&style, firstLineIndent);
        return style;
    }
};
