// The application's one reading-settings model: every option that shapes
// how books are shown and handled while reading, one record per book format,
// the line styles of the four annotation kinds, the reader's own colours and
// the account values. A plain record: no field is checked or clamped, and
// values outside the sets named here are kept and passed on.
//
// Making a model makes every sub-record, so none is ever absent; a fresh
// model holds zeros, false and absent texts until the defaults are applied
// (SettingOptionsDataOperation::initSettings). Main thread only.
#pragma once

#include "Classes/Settings/AnnLineProperty.h"
#include "Classes/Settings/CustomReadingColorData.h"
#include "Classes/Settings/ReadSettingData.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

struct BookSettingData {
    // Page-turn animation: 0 none, 1 flip, 2 slide.
    int32_t pageAnimation = 0;
    // 0 from the left, 1 from the right.
    int32_t readDirection = 0;
    // Horizontal swipe: 0 ignored, 1 turns the page.
    int32_t horizontalGestureMode = 0;
    // Vertical swipe: 0 ignored, 1 brightness, 2 turns the page.
    int32_t verticalGestureMode = 0;
    // A tap on the left of the page: 0 the previous page, 1 the next.
    int32_t pressPageLeft = 0;
    bool lockReadingScreen = false;
    // Brightness of the reading view, 0.0 to 1.0.
    float light = 0;
    bool showStatusBar = false;
    bool startHelpBar = false;
    bool showVideoOutputBar = false;
    // Screen kept lit after the last touch: 0, 1, 2 two, four, six minutes;
    // 3 always.
    int32_t screenRemainsLit = 0;
    // 0 single page, 1 fit width, 2 two pages, 3 two pages with the front.
    int32_t pageLayoutMode = 0;
    // 0 default colours, 2 green, 7 parchment, 8 night, 9 custom picture,
    // 10 custom colours; the rest show the parchment picture.
    int32_t readingThemeType = 0;
    // 0 single column, 1 two.
    int32_t columnMode = 0;
    int32_t padColumnMode = 0;
    // 0 none, 1 English, 2 German, 3 automatic.
    int32_t hyphenationLanguage = 0;
    bool turnPageMode = false;
    bool nightMode = false;

    // Never null: made with the model, in this order.
    std::shared_ptr<EPUBReadSettingData> epubData = std::make_shared<EPUBReadSettingData>();
    std::shared_ptr<TXTReadSettingData> txtData = std::make_shared<TXTReadSettingData>();
    std::shared_ptr<PDFReadSettingData> pdfData = std::make_shared<PDFReadSettingData>();
    std::shared_ptr<VELMReadSettingData> velmData = std::make_shared<VELMReadSettingData>();
    // The property name is spelled so.
    std::shared_ptr<AnnLineProperty> highlightAnnotaionLine = std::make_shared<AnnLineProperty>();
    std::shared_ptr<AnnLineProperty> deleteAnnotationline = std::make_shared<AnnLineProperty>();
    std::shared_ptr<AnnLineProperty> underAnnotationline = std::make_shared<AnnLineProperty>();
    std::shared_ptr<AnnLineProperty> freehandAnnotationLine = std::make_shared<AnnLineProperty>();
    std::shared_ptr<CustomReadingColorData> customReadingColor = std::make_shared<CustomReadingColorData>();

    // Account values: stored and loaded, read by nothing else.
    std::optional<std::u16string> orviaID;
    // Kept as plain text.
    std::optional<std::u16string> orviaPassword;
    bool syncBookmarks = false;
    bool syncAnnotations = false;
    bool syncNotes = false;
    bool syncFreelines = false;
    std::optional<std::u16string> strOrviaUser;
    std::optional<std::u16string> strOrviaOrganization;
};
