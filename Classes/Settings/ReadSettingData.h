// The per-format parts of the reading settings: the fonts and the spacing
// of reflowed text, and whether the library shows books of that format by
// their file name. Every font slot is a record of its own, made with its
// owner, so none is ever absent.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

// A font handed to the reading kit: the empty name and path stand for the
// kit's own default font.
struct DefaultFontSettingData {
    std::u16string fontName;
    // The font file's full path while in memory.
    std::u16string fontPath;
};

// Line spacing 1.0, 1.25, 1.5, 2.0; paragraph spacing 0.0 to 2.0 in steps
// of 0.5. In the VELM and EPUB records 100.0 keeps the book's own spacing.
constexpr float kBookOwnSpacing = 100.0f;

struct VELMReadSettingData {
    // Chinese (GB) and Latin (ANSI) fonts of reflowed text, in this order.
    std::shared_ptr<DefaultFontSettingData> defaultFontCn = std::make_shared<DefaultFontSettingData>();
    std::shared_ptr<DefaultFontSettingData> defaultFontEn = std::make_shared<DefaultFontSettingData>();
    // Nothing sets it: it stays 0.
    int32_t alignType = 0;
    float lineSpacing = 0;
    float paraSpacing = 0;
    bool displayFileName = false;
};

struct TXTReadSettingData {
    std::shared_ptr<DefaultFontSettingData> defaultFont = std::make_shared<DefaultFontSettingData>();
    // 0 left, 1 centre, 2 right, 3 justified.
    int32_t alignType = 0;
    // Blank lines: 0 kept, 1 reduced to one, 2 all dropped.
    int32_t blankLineStrategy = 0;
    // 0 a two-character indent, 1 none.
    int32_t firstLineIndentId = 0;
    float lineSpacing = 0;
    float paraSpacing = 0;
    // Nothing sets or reads it: hyphenation is the general field's.
    int32_t hyphenationLanguage = 0;
};

struct PDFReadSettingData {
    // The substitute font for PDF text.
    std::shared_ptr<DefaultFontSettingData> defaultFont = std::make_shared<DefaultFontSettingData>();
    bool displayFileName = false;
};

struct EPUBReadSettingData {
    std::shared_ptr<DefaultFontSettingData> defaultFontCn = std::make_shared<DefaultFontSettingData>();
    std::shared_ptr<DefaultFontSettingData> defaultFontEn = std::make_shared<DefaultFontSettingData>();
    // 0 to 3 as for TXT; 4 the book's own alignment.
    int32_t alignType = 0;
    // 0 a two-character indent, 1 the book's own indentation.
    int32_t firstLineIndentId = 0;
    float lineSpacing = 0;
    float paraSpacing = 0;
    bool displayFileName = false;
};
