#include "Classes/Settings/SettingOptionsDataOperation.h"

#include "Platform/Foundation/Device.h"

namespace {

void SetColor(Color& color, float r, float g, float b)
{
    color.colorR = r;
    color.colorG = g;
    color.colorB = b;
}

void SetCustomColor(CustomColor& color, float r, float g, float b, float brightness, float knobX, float knobY)
{
    color.colorR = r;
    color.colorG = g;
    color.colorB = b;
    color.brightness = brightness;
    color.knobX = knobX;
    color.knobY = knobY;
}

void ClearFont(DefaultFontSettingData& font)
{
    font.fontName.clear();
    font.fontPath.clear();
}

void ApplyGeneralDefaults(BookSettingData& data, bool tablet)
{
    data.readDirection = 0;
    data.horizontalGestureMode = 1;
    data.verticalGestureMode = 1;
    data.pressPageLeft = 0;
    data.pageLayoutMode = 1;
    data.readingThemeType = 1;
    data.columnMode = tablet ? 1 : 0;
    data.hyphenationLanguage = 1;
    data.turnPageMode = true;
}

void ApplyLineDefaults(BookSettingData& data)
{
    SetColor(*data.highlightAnnotaionLine->lineColor, 1.0f, 239.0f / 255.0f, 113.0f / 255.0f);
    SetColor(*data.deleteAnnotationline->lineColor, 1.0f, 0, 0);
    data.deleteAnnotationline->lineStyle = 1;
    SetColor(*data.underAnnotationline->lineColor, 1.0f, 0, 0);
    data.underAnnotationline->lineStyle = 1;
    SetColor(*data.freehandAnnotationLine->lineColor, 1.0f, 0, 0);
    data.freehandAnnotationLine->lineWidth = 1.0f;
}

void ApplyFormatDefaults(BookSettingData& data, bool tablet)
{
    ClearFont(*data.velmData->defaultFontCn);
    ClearFont(*data.velmData->defaultFontEn);
    ClearFont(*data.txtData->defaultFont);
    ClearFont(*data.pdfData->defaultFont);
    ClearFont(*data.epubData->defaultFontCn);
    ClearFont(*data.epubData->defaultFontEn);

    data.txtData->alignType = 3;
    data.txtData->blankLineStrategy = 2;
    data.txtData->firstLineIndentId = 1;
    data.epubData->alignType = 4;
    data.epubData->firstLineIndentId = 1;

    data.velmData->displayFileName = false;
    data.pdfData->displayFileName = false;
    data.epubData->displayFileName = false;

    // The same spacing for every reflowed format, by the screen's size.
    const float lineSpacing = tablet ? 1.5f : 1.0f;
    const float paraSpacing = tablet ? 1.0f : 0.5f;
    data.velmData->lineSpacing = data.txtData->lineSpacing = data.epubData->lineSpacing = lineSpacing;
    data.velmData->paraSpacing = data.txtData->paraSpacing = data.epubData->paraSpacing = paraSpacing;
}

} // namespace

void SettingOptionsDataOperation::setSettingData(std::shared_ptr<BookSettingData> data)
{
    if (data)
        m_settingData = std::move(data);
}

void SettingOptionsDataOperation::initSettings()
{
    BookSettingData& data = *m_settingData;
    const bool tablet = pf::CurrentDevice().IsTablet();
    ApplyGeneralDefaults(data, tablet);
    ApplyLineDefaults(data);
    ApplyFormatDefaults(data, tablet);

    data.orviaID = std::u16string();
    data.orviaPassword = std::u16string();
    data.syncBookmarks = data.syncAnnotations = data.syncNotes = data.syncFreelines = true;

    data.nightMode = false;
    data.light = 1.0f;
    data.showStatusBar = data.showVideoOutputBar = data.startHelpBar = false;
    data.screenRemainsLit = 0;
    data.lockReadingScreen = false;
    data.pageAnimation = tablet ? 0 : 1;

    SetCustomColor(*data.customReadingColor->textColor, 1.0f, 1.0f, 1.0f, 1.0f, 122.5f, 122.5f);
    SetCustomColor(*data.customReadingColor->bgColor, 1.0f, 0.756863f, 0.564706f, 0.6f, 98.5f, 170.5f);
}
