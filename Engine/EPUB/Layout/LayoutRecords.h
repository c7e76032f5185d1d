// The records a reader fills to set a book's layout: the page boxes and
// margins, the fonts per character set, the paragraph style it forces and
// the text colour. Boxes and margins are millimetres, font sizes points.
#pragma once

#include "Engine/Base/EngineRecords.h"

// Measured inward from the page box.
struct __EKMARGIN {
    double top = 0;
    double bottom = 0;
    double left = 0;
    double right = 0;
};

// Generic families of a font table entry. 0 names the default font of the
// character set.
namespace EKGenericFamily {
constexpr int kDefault = 0;
constexpr int kSerif = 1;
constexpr int kSansSerif = 2;
constexpr int kMonospace = 3;
constexpr int kCursive = 4;
constexpr int kFantasy = 5;
} // namespace EKGenericFamily

struct __EKFONTFORCHARSET {
    wchar_t* fontName = nullptr; // owned by the table once stored
    int charset = 0;             // Windows character set: 0 ANSI, 134 GB2312, ...
    int genericFamily = 0;
};

struct __EKLAYOUTPARAM {
    __EK_BOX portraitBox{0, 0, 600, 800};
    __EKMARGIN portraitMargin;
    __EK_BOX landscapeBox{0, 0, 800, 600};
    __EKMARGIN landscapeMargin;
    int reserved = 2;    // stored and copied, read by no layout step
    int orientation = 0; // 0 the portrait pair, 1 the landscape pair
    __EKFONTFORCHARSET* fonts = nullptr;
    unsigned fontCount = 0;
    double defaultFontSize = 10.0; // points
    double maxFontSize = 0.0;      // points; below 0.0001 no maximum
    unsigned dpi = 96;
    double fontScale = 1.0;   // the reader's zoom
    unsigned passThrough = 2; // handed on to the element feed
    int hyphenation = 1;      // hyphenation language of the block processor
    unsigned pageCacheSize = 3;
};

// Override bits of the paragraph style.
namespace EKParagraphMask {
constexpr int kLineGap = 1;
constexpr int kSpacing = 2;
constexpr int kIndent = 4;
constexpr int kAlignment = 8;
} // namespace EKParagraphMask

struct __EKPARAGRAPHSTYLE {
    bool headingExemption = true; // overrides do not reach h1-h6
    bool joinBrokenParagraphs = false;
    int mask = 0;
    double lineGap = 1.0;
    double paragraphSpacing = 0.5;
    double firstLineIndent = 2.0; // ems
    int alignment = 1;            // 1 left, 2 right, 3 centre, 4 justify
};

struct EKTextColor {
    int mode = 0; // 0 none, 2 set
    int alpha = 255;
    int red = 0;
    int green = 0;
    int blue = 0;
};
