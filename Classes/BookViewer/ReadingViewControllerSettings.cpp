// The reading settings pushed to the kit: all of them when a book opens,
// one at a time when the reader changes an option while reading.
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Kit/Scene/OrviaKitSetting.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Dispatch.h"

#include <cmath>

namespace {

// A stored float as the kit may take it.
float FiniteSetting(float value) { return std::isfinite(value) ? value : 0.0f; }

// A value out of range becomes the fallback, not the nearest bound: Within(5, 0, 3, 0) gives 0,
// not 3.
int32_t Within(int32_t value, int32_t low, int32_t high, int32_t fallback)
{
    return value >= low && value <= high ? value : fallback;
}

// Writes both switches each time, so no direction stays on from an earlier layout.
void Paging(bool horizontal, bool vertical)
{
    OrviaKitSetting::setViewVerticalEnabled(vertical);
    OrviaKitSetting::setViewHorizontalEnabled(horizontal);
}

// A missing font leaves the kit's current one in place.
void PushFont(const std::shared_ptr<DefaultFontSettingData>& font, bool gbk)
{
    if (!font)
        return;
    if (gbk)
        OrviaKitSetting::setGBKFont(font->fontName, font->fontPath);
    else
        OrviaKitSetting::setAnsiFont(font->fontName, font->fontPath);
}

// The number of parts says how much of the line is used: 1 the colour, 2 also the line style, 3
// also the width. Without a line or a colour the default Color is used; the last component is 1 in
// each case.
std::shared_ptr<OrviaKitAnnObjectStyle> StyleOf(const std::shared_ptr<AnnLineProperty>& line, int parts)
{
    const Color color = line && line->lineColor ? *line->lineColor : Color{};
    if (parts == 1 || !line)
        return OrviaKitAnnObjectStyle::initStyleWithRed(color.colorR, color.colorG, color.colorB, 1.0f);
    if (parts == 2)
        return OrviaKitAnnObjectStyle::initStyleWithRed(color.colorR, color.colorG, color.colorB, 1.0f,
                                                        line->lineStyle);
    return OrviaKitAnnObjectStyle::initStyleWithRed(color.colorR, color.colorG, color.colorB, 1.0f, line->lineStyle,
                                                    FiniteSetting(line->lineWidth));
}

} // namespace

// In portrait the stored layout is ignored: layout 0, paged horizontally. In landscape the stored
// mode applies, and mode 1 is the one paged vertically.
void ReadingViewController::ApplyFixedLayoutPaging()
{
    if (isPortrait()) {
        OrviaKitSetting::setViewLayout(0);
        Paging(true, false);
        return;
    }
    const int32_t layout = settingData().pageLayoutMode;
    OrviaKitSetting::setViewLayout(layout);
    Paging(layout != 1, layout == 1);
}

// Two columns need both landscape and columnMode 1, which gives 2; everything else gives 0.
int32_t ReadingViewController::ColumnLayoutValue()
{
    if (isPortrait())
        return 0;
    return settingData().columnMode == 1 ? 2 : 0;
}

// Pushes the options common to all types first, then those of the document type, and the theme
// last. An unknown type gets only the common options and the theme.
void ReadingViewController::loadBookSettings(int32_t docType)
{
    BookSettingData& s = settingData();
    OrviaKitSetting::setViewDegree(FiniteSetting(s.light));
    OrviaKitSetting::setAnimationType(s.pageAnimation);
    OrviaKitSetting::setHyphenationLanguage(s.hyphenationLanguage);
    OrviaKitSetting::setViewPressPageLeftEnabled(s.pressPageLeft != 0);
    pf::CNotificationCenter::Default().Post(
        pf::CNotification{kChangeIdleTimeNotification, nullptr, pf::CValue::Integer(s.screenRemainsLit), {}});
    const int32_t columns = ColumnLayoutValue();
    switch (docType) {
    case 0: {
        loadAnnSettings();
        OrviaKitSetting::setTextAlginType(s.velmData->alignType);
        OrviaKitSetting::setParaSpacing(FiniteSetting(s.velmData->paraSpacing));
        OrviaKitSetting::setLineSpacing(FiniteSetting(s.velmData->lineSpacing));
        PushFont(s.velmData->defaultFontCn, true);
        PushFont(s.velmData->defaultFontEn, false);
        // Any strategy but 0 uses the column layout and horizontal paging; strategy 0 follows the
        // page layout mode like type 1.
        if (Strategy() != 0) {
            OrviaKitSetting::setViewLayout(columns);
            Paging(true, false);
        } else {
            ApplyFixedLayoutPaging();
        }
        // Comes after the layout calls because it sets the paging directions again, and its choice
        // is the one that stands.
        getVerticalGestureMode(s.verticalGestureMode);
        break;
    }
    case 1:
        loadAnnSettings();
        // Stands in landscape only; in portrait ApplyFixedLayoutPaging() replaces it with 0.
        OrviaKitSetting::setViewLayout(s.pageLayoutMode);
        PushFont(s.pdfData->defaultFont, true);
        ApplyFixedLayoutPaging();
        getVerticalGestureMode(s.verticalGestureMode);
        break;
    // Types 2 and 3 load no annotation styles, and their layout follows the columns instead of the
    // page layout mode.
    case 2:
        OrviaKitSetting::setViewLayout(columns);
        Paging(true, false);
        getVerticalGestureMode(s.verticalGestureMode);
        PushFont(s.txtData->defaultFont, true);
        OrviaKitSetting::setParaSpacing(FiniteSetting(s.txtData->paraSpacing));
        OrviaKitSetting::setLineSpacing(FiniteSetting(s.txtData->lineSpacing));
        OrviaKitSetting::setFirstLineIndent(float(s.txtData->firstLineIndentId));
        OrviaKitSetting::setTextAlginType(s.txtData->alignType);
        OrviaKitSetting::setBlankLineStrategyType(s.txtData->blankLineStrategy);
        break;
    case 3:
        OrviaKitSetting::setViewLayout(columns);
        Paging(true, false);
        getVerticalGestureMode(s.verticalGestureMode);
        PushFont(s.epubData->defaultFontCn, true);
        PushFont(s.epubData->defaultFontEn, false);
        OrviaKitSetting::setParaSpacing(FiniteSetting(s.epubData->paraSpacing));
        OrviaKitSetting::setLineSpacing(FiniteSetting(s.epubData->lineSpacing));
        OrviaKitSetting::setFirstLineIndent(float(s.epubData->firstLineIndentId));
        OrviaKitSetting::setTextAlginType(s.epubData->alignType);
        break;
    default:
        break;
    }
    setReadingThemeType(s.readingThemeType);
}

// Despite its name this stores the mode and applies it. Mode 2 pages vertically, mode 1 lets the
// gesture change the view degree, and other modes page horizontally.
void ReadingViewController::getVerticalGestureMode(int32_t mode)
{
    BookSettingData& s = settingData();
    s.verticalGestureMode = mode;
    OrviaKitSetting::setViewDegreeByGesture(false);
    // With strategy 0 and layout mode 1 in landscape, paging is vertical whatever the mode. Mode 1
    // still turns the degree gesture on there.
    const bool fitWidthLandscape = Strategy() == 0 && s.pageLayoutMode == 1 && !isPortrait();
    Paging(!fitWidthLandscape, fitWidthLandscape);
    if (mode == 2 && !fitWidthLandscape)
        Paging(false, true);
    else if (mode == 1)
        OrviaKitSetting::setViewDegreeByGesture(true);
}

// The highlight needs only a colour, the two line kinds also a line style, and freehand a width
// too.
void ReadingViewController::loadAnnSettings()
{
    const BookSettingData& s = settingData();
    OrviaKitSetting::setHighlightStyle(StyleOf(s.highlightAnnotaionLine, 1));
    OrviaKitSetting::setDeletelineStyle(StyleOf(s.deleteAnnotationline, 2));
    OrviaKitSetting::setUnderlineStyle(StyleOf(s.underAnnotationline, 2));
    OrviaKitSetting::setFreehandStyle(StyleOf(s.freehandAnnotationLine, 3));
}

void ReadingViewController::saveAnnData(const pf::CValue& styles) { SaveAnnStyles(*m_settingViewController, styles); }

// Works on the settings passed in and uses no member of the reading screen.
void ReadingViewController::SaveAnnStyles(SettingViewController& settings, const pf::CValue& styles)
{
    BookSettingData& s = *settings.settingData();
    // The flags say what is taken besides the colour: the line style for the delete line and
    // underline, the width for freehand, nothing more for the highlight.
    const struct {
        const char16_t* key;
        std::shared_ptr<AnnLineProperty> line;
        bool style;
        bool width;
    } kinds[] = {{u"Highlight", s.highlightAnnotaionLine, false, false},
                 {u"DeleteLine", s.deleteAnnotationline, true, false},
                 {u"UnderLine", s.underAnnotationline, true, false},
                 {u"Freehand", s.freehandAnnotationLine, false, true}};
    for (const auto& kind : kinds) {
        const pf::CValue value = styles.Get(kind.key);
        // A kind that is absent, is no object or has no stored colour to write to is skipped; the
        // others are still taken.
        if (value.Kind() != pf::EValueKind::kObject || !kind.line || !kind.line->lineColor)
            continue;
        // The cast is unchecked, so the objects under these keys must be OrviaKitAnnObjectStyle.
        const auto style = std::static_pointer_cast<OrviaKitAnnObjectStyle>(value.ObjectValue());
        const std::shared_ptr<OrviaKitColor> color = style ? style->color() : nullptr;
        // A colour with any component at 0.0 is not taken (pure red, too).
        if (!color || color->red == 0.0f || color->green == 0.0f || color->blue == 0.0f)
            continue;
        // The line is a shared pointer, so writing through it changes the stored settings
        // themselves and not the copy in the table.
        kind.line->lineColor->colorR = color->red;
        kind.line->lineColor->colorG = color->green;
        kind.line->lineColor->colorB = color->blue;
        if (kind.style)
            kind.line->lineStyle = style->lineStyle();
        if (kind.width)
            kind.line->lineWidth = style->lineWidth();
    }
    // Saves once after all kinds, even when none was taken.
    settings.saveSettings();
}

// ---- the settings screen's live setters ----

void ReadingViewController::setPageAnimation(int32_t animation)
{
    settingData().pageAnimation = animation;
    // The setting keeps the value as given, while the kit gets 0 for anything outside 0 to 3.
    OrviaKitSetting::setAnimationType(Within(animation, 0, 3, 0));
}

// Any mode but 0 turns horizontal paging on. The vertical switch is left as it is.
void ReadingViewController::setHorizontalGestureMode(int32_t mode)
{
    settingData().horizontalGestureMode = mode;
    OrviaKitSetting::setViewHorizontalEnabled(mode != 0);
    updateBookView();
}

void ReadingViewController::setPressPageLeft(int32_t value)
{
    settingData().pressPageLeft = value;
    OrviaKitSetting::setViewPressPageLeftEnabled(value != 0);
}

// Only updates the view, with no page breaks to rebuild, unlike the TXT and EPUB setter. The value
// is passed to the kit and not stored here.
void ReadingViewController::setVELMLineSpacing(float spacing)
{
    OrviaKitSetting::setLineSpacing(FiniteSetting(spacing));
    updateBookView();
}

void ReadingViewController::setVELMParaSpacing(float spacing)
{
    OrviaKitSetting::setParaSpacing(FiniteSetting(spacing));
    updateBookView();
}

// Alignment changes where lines and pages end, so the cached breaks are dropped and a new pass
// starts. Values outside -1 to 3 become -1.
void ReadingViewController::setTXTAlignType(int32_t type)
{
    OrviaKitSetting::setTextAlginType(Within(type, -1, 3, -1));
    updateBookViewForPageBreak();
}

// The kit has one alignment option for both types, so the EPUB setters here forward to the TXT
// ones.
void ReadingViewController::setEPUBAlignType(int32_t type) { setTXTAlignType(type); }

void ReadingViewController::setTXTLineSpacing(float spacing)
{
    OrviaKitSetting::setLineSpacing(FiniteSetting(spacing));
    updateBookViewForPageBreak();
}

void ReadingViewController::setEPUBLineSpacing(float spacing) { setTXTLineSpacing(spacing); }

void ReadingViewController::setTXTParaSpacing(float spacing)
{
    OrviaKitSetting::setParaSpacing(FiniteSetting(spacing));
    updateBookViewForPageBreak();
}

void ReadingViewController::setEPUBParaSpacing(float spacing) { setTXTParaSpacing(spacing); }

void ReadingViewController::setTXTFirstLineIndent(int32_t indent)
{
    OrviaKitSetting::setFirstLineIndent(float(indent));
    updateBookViewForPageBreak();
}

void ReadingViewController::setEPUBFirstLineIndent(int32_t indent) { setTXTFirstLineIndent(indent); }

// A value outside 0 to 2 becomes 0. Blank lines take up room on the page, so the breaks are
// rebuilt.
void ReadingViewController::setTXTBlankLineStrategy(int32_t strategy)
{
    OrviaKitSetting::setBlankLineStrategyType(Within(strategy, 0, 2, 0));
    updateBookViewForPageBreak();
}

// Hyphenation moves line ends: TXT and EPUB need new page breaks for it, other types just an
// updated view.
void ReadingViewController::setHyphenationLanguage(int32_t language)
{
    OrviaKitSetting::setHyphenationLanguage(Within(language, 0, 3, 0));
    const int32_t type = DocType();
    if (type == 2 || type == 3)
        updateBookViewForPageBreak();
    else
        updateBookView();
}

// The mode is stored in any case, but reaches the kit only under strategy 0.
void ReadingViewController::setPageLayoutMode(int32_t mode)
{
    settingData().pageLayoutMode = mode;
    if (Strategy() != 0)
        return;
    int32_t layout = 0;
    if (isPortrait()) {
        Paging(true, false);
    } else {
        OrviaKitSetting::setViewLayout(mode);
        Paging(mode != 1, mode == 1);
        layout = Within(mode, 0, 3, 0);
    }
    // Run again because the paging direction depends on the layout mode stored above as well as on
    // the gesture mode.
    getVerticalGestureMode(settingData().verticalGestureMode);
    // Portrait ends with layout 0; landscape ends with the mode itself if it lies in 0 to 3,
    // otherwise with 0.
    OrviaKitSetting::setViewLayout(layout);
    updateBookView();
}

// The mode is stored before ColumnLayoutValue() reads it: mode 1 in landscape gives 2, in portrait
// 0. Strategies other than 1 only store it.
void ReadingViewController::setColumnMode(int32_t mode)
{
    settingData().columnMode = mode;
    const int32_t columns = ColumnLayoutValue();
    if (Strategy() != 1)
        return;
    setReadingThemeType(settingData().readingThemeType);
    OrviaKitSetting::setViewLayout(columns);
    // Must follow the new layout, since on a tablet in landscape the column mode also decides
    // which key currentPageAction() looks the breaks up under.
    ApplyPaginationAfterLayout();
}

// Stores the index and posts the same notification as loadBookSettings(), so a change while
// reading takes the same path as opening a book.
void ReadingViewController::screenRemainsLit(int32_t index)
{
    settingData().screenRemainsLit = index;
    pf::CNotificationCenter::Default().Post(
        pf::CNotification{kChangeIdleTimeNotification, nullptr, pf::CValue::Integer(index), {}});
}
