/*
 * Checks the settings model on its own, then filled by an operation, then behind a settings
 * screen. A fresh BookSettingData must already own its nested records; initSettings then writes
 * defaults into them, some chosen by the current device. DeviceScope therefore has to be in place
 * before an operation or screen is built. The later tests cover what initSettings leaves alone,
 * the absence of clamping, and how a model passes between screens through the saved file.
 */
#include "Classes/Settings/BookSettingData.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Device.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// The device the defaults are read for, given back afterwards.
class DeviceScope {
public:
    // The initialiser list runs before the body, so m_saved takes the old device before the new
    // one replaces it.
    explicit DeviceScope(const pf::CDeviceFacts& facts) : m_saved(pf::CurrentDevice()) { pf::SetCurrentDevice(facts); }
    // Runs also when an ASSERT returns early, so a failed test cannot leave its device to the next
    // one.
    ~DeviceScope() { pf::SetCurrentDevice(m_saved); }

private:
    pf::CDeviceFacts m_saved;
};

// Gathers the six font slots: two each for velm and epub, one each for txt and pdf. The pointers
// are borrowed and hold only while the model keeps those records.
std::vector<const DefaultFontSettingData*> FontSlots(const BookSettingData& d)
{
    return {d.velmData->defaultFontCn.get(), d.velmData->defaultFontEn.get(), d.txtData->defaultFont.get(),
            d.pdfData->defaultFont.get(), d.epubData->defaultFontCn.get(), d.epubData->defaultFontEn.get()};
}

} // namespace

TEST(BookSettingDataTest, FreshModelHoldsZerosAndEverySubRecord)
{
    const BookSettingData d;
    EXPECT_EQ(d.pageAnimation, 0);
    EXPECT_EQ(d.readingThemeType, 0);
    EXPECT_EQ(d.hyphenationLanguage, 0);
    EXPECT_EQ(d.light, 0.0f);
    EXPECT_FALSE(d.turnPageMode);
    EXPECT_FALSE(d.syncBookmarks);
    // Unset, which differs from empty: initSettings later turns orviaID into an empty string,
    // while strOrviaUser stays as it was.
    EXPECT_FALSE(d.orviaID.has_value());
    EXPECT_FALSE(d.strOrviaUser.has_value());
    for (const auto* font : FontSlots(d)) {
        ASSERT_NE(font, nullptr);
        EXPECT_TRUE(font->fontName.empty());
        EXPECT_TRUE(font->fontPath.empty());
    }
    for (const auto& line : {d.highlightAnnotaionLine, d.deleteAnnotationline, d.underAnnotationline,
                             d.freehandAnnotationLine}) {
        ASSERT_NE(line, nullptr);
        ASSERT_NE(line->lineColor, nullptr);
        EXPECT_EQ(line->lineColor->colorR, 0.0f);
        EXPECT_EQ(line->lineWidth, 0.0f);
        EXPECT_EQ(line->lineStyle, 0);
    }
    ASSERT_NE(d.customReadingColor, nullptr);
    ASSERT_NE(d.customReadingColor->textColor, nullptr);
    ASSERT_NE(d.customReadingColor->bgColor, nullptr);
    // Brightness is the exception to the zeros: both custom colours start at 1.
    EXPECT_EQ(d.customReadingColor->textColor->brightness, 1.0f);
    EXPECT_EQ(d.customReadingColor->bgColor->brightness, 1.0f);
    EXPECT_EQ(d.customReadingColor->bgColor->colorR, 0.0f);
    // Each model has sub-records of its own.
    const BookSettingData other;
    EXPECT_NE(d.velmData, other.velmData);
    // Slots of one record must be separate too, or setting one font would change the other.
    EXPECT_NE(d.velmData->defaultFontCn, d.velmData->defaultFontEn);
}

// Holds just the defaults that differ by device; those common to the four profiles are checked in
// the test body.
struct DeviceDefaults {
    pf::EDeviceProfile profile;
    int pageAnimation;
    int columnMode;
    float lineSpacing;
    float paraSpacing;
};

class BookSettingDefaultsTest : public testing::TestWithParam<DeviceDefaults> {};

TEST_P(BookSettingDefaultsTest, InitSettingsGivesTheDevicesDefaults)
{
    const DeviceDefaults& c = GetParam();
    // Declared before the operation, so the device is set when the defaults are chosen and is
    // restored after the operation is destroyed.
    DeviceScope device(pf::DeviceProfile(c.profile));
    SettingOptionsDataOperation operation;
    operation.initSettings();
    // A reference into the operation's model, valid while the operation lives and keeps that
    // model.
    const BookSettingData& d = *operation.settingData();

    EXPECT_EQ(d.pageAnimation, c.pageAnimation);
    EXPECT_EQ(d.columnMode, c.columnMode);
    EXPECT_EQ(d.velmData->lineSpacing, c.lineSpacing);
    EXPECT_EQ(d.txtData->lineSpacing, c.lineSpacing);
    EXPECT_EQ(d.epubData->lineSpacing, c.lineSpacing);
    EXPECT_EQ(d.velmData->paraSpacing, c.paraSpacing);
    EXPECT_EQ(d.txtData->paraSpacing, c.paraSpacing);
    EXPECT_EQ(d.epubData->paraSpacing, c.paraSpacing);

    // The same on every device.
    EXPECT_EQ(d.readDirection, 0);
    EXPECT_EQ(d.horizontalGestureMode, 1);
    EXPECT_EQ(d.verticalGestureMode, 1);
    EXPECT_EQ(d.pressPageLeft, 0);
    EXPECT_EQ(d.pageLayoutMode, 1);
    EXPECT_EQ(d.readingThemeType, 1); // shown as the parchment picture
    EXPECT_EQ(d.hyphenationLanguage, 1);
    EXPECT_TRUE(d.turnPageMode);
    EXPECT_FALSE(d.nightMode);
    EXPECT_EQ(d.light, 1.0f);
    EXPECT_FALSE(d.showStatusBar);
    EXPECT_FALSE(d.showVideoOutputBar);
    EXPECT_FALSE(d.startHelpBar);
    EXPECT_EQ(d.screenRemainsLit, 0);
    EXPECT_FALSE(d.lockReadingScreen);
    // An unset optional never equals a string, so this also proves that a value is now present.
    EXPECT_EQ(d.orviaID, std::u16string());
    EXPECT_EQ(d.orviaPassword, std::u16string());
    EXPECT_TRUE(d.syncBookmarks && d.syncAnnotations && d.syncNotes && d.syncFreelines);

    EXPECT_EQ(d.txtData->alignType, 3);
    EXPECT_EQ(d.txtData->blankLineStrategy, 2);
    EXPECT_EQ(d.txtData->firstLineIndentId, 1);
    EXPECT_EQ(d.epubData->alignType, 4);
    EXPECT_EQ(d.epubData->firstLineIndentId, 1);
    EXPECT_FALSE(d.velmData->displayFileName || d.pdfData->displayFileName || d.epubData->displayFileName);
    for (const auto* font : FontSlots(d)) {
        EXPECT_TRUE(font->fontName.empty());
        EXPECT_TRUE(font->fontPath.empty());
    }

    const Color& highlight = *d.highlightAnnotaionLine->lineColor;
    EXPECT_EQ(highlight.colorR, 1.0f);
    // 239 / 255 is about 0.937 and has no exact float form, hence the comparison with a small
    // tolerance.
    EXPECT_FLOAT_EQ(highlight.colorG, 239.0f / 255.0f);
    EXPECT_FLOAT_EQ(highlight.colorB, 113.0f / 255.0f);
    for (const auto& line : {d.deleteAnnotationline, d.underAnnotationline}) {
        EXPECT_EQ(line->lineColor->colorR, 1.0f);
        EXPECT_EQ(line->lineColor->colorG, 0.0f);
        EXPECT_EQ(line->lineStyle, 1);
    }
    EXPECT_EQ(d.freehandAnnotationLine->lineColor->colorR, 1.0f);
    EXPECT_EQ(d.freehandAnnotationLine->lineWidth, 1.0f);

    const CustomColor& text = *d.customReadingColor->textColor;
    const CustomColor& bg = *d.customReadingColor->bgColor;
    // With no component above 1, a sum of 3 means all three are 1, which is white.
    EXPECT_EQ(text.colorR + text.colorG + text.colorB, 3.0f);
    EXPECT_EQ(text.brightness, 1.0f);
    EXPECT_EQ(text.knobX, 122.5f);
    EXPECT_EQ(text.knobY, 122.5f);
    EXPECT_EQ(bg.colorR, 1.0f);
    EXPECT_FLOAT_EQ(bg.colorG, 0.756863f);
    EXPECT_FLOAT_EQ(bg.colorB, 0.564706f);
    EXPECT_FLOAT_EQ(bg.brightness, 0.6f);
    // From the text knob's 122.5, 122.5 this lies 24 to the left and 48 down, about 53.7 points
    // away.
    EXPECT_EQ(bg.knobX, 98.5f);
    EXPECT_EQ(bg.knobY, 170.5f);
}

// Values follow the field order: profile, page animation, column mode, line spacing, paragraph
// spacing. 1.5, 1.0 and 0.5 are exact in binary, so the test can compare them with EXPECT_EQ.
INSTANTIATE_TEST_SUITE_P(Devices, BookSettingDefaultsTest,
                         testing::Values(DeviceDefaults{pf::EDeviceProfile::kTablet, 0, 1, 1.5f, 1.0f},
                                         DeviceDefaults{pf::EDeviceProfile::kTabletRetina, 0, 1, 1.5f, 1.0f},
                                         DeviceDefaults{pf::EDeviceProfile::kPhone, 1, 0, 1.0f, 0.5f},
                                         DeviceDefaults{pf::EDeviceProfile::kPhoneTall, 1, 0, 1.0f, 0.5f}));

TEST(BookSettingDataTest, InitSettingsLeavesWhatNothingSetsAndKeepsTheSubRecords)
{
    DeviceScope device(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    SettingOptionsDataOperation operation;
    BookSettingData& d = *operation.settingData();
    // The values up to the line styles are non-zero, so a reset to zero would show. The font name
    // and path after them are set for the opposite reason: initSettings must clear them.
    d.velmData->alignType = 2;
    d.txtData->hyphenationLanguage = 3;
    d.padColumnMode = 7;
    d.strOrviaUser = u"user";
    d.highlightAnnotaionLine->lineWidth = 4;
    d.highlightAnnotaionLine->lineStyle = 5;
    d.deleteAnnotationline->lineWidth = 6;
    d.freehandAnnotationLine->lineStyle = 2;
    d.velmData->defaultFontCn->fontName = u"SimSun";
    d.velmData->defaultFontCn->fontPath = u"/fonts/simsun.ttf";
    // These copies share ownership, so the old records stay alive. A replacement could not reuse a
    // freed address and pass the pointer checks by chance.
    const auto velm = d.velmData;
    const auto font = d.velmData->defaultFontCn;
    const auto highlightColor = d.highlightAnnotaionLine->lineColor;

    operation.initSettings();

    EXPECT_EQ(d.velmData->alignType, 2);
    EXPECT_EQ(d.txtData->hyphenationLanguage, 3);
    EXPECT_EQ(d.padColumnMode, 7);
    EXPECT_EQ(d.strOrviaUser, u"user");
    EXPECT_FALSE(d.strOrviaOrganization.has_value());
    EXPECT_EQ(d.highlightAnnotaionLine->lineWidth, 4);
    EXPECT_EQ(d.highlightAnnotaionLine->lineStyle, 5);
    EXPECT_EQ(d.deleteAnnotationline->lineWidth, 6);
    EXPECT_EQ(d.freehandAnnotationLine->lineStyle, 2);
    // Written into the records already there, not into new ones.
    EXPECT_EQ(d.velmData, velm);
    EXPECT_EQ(d.velmData->defaultFontCn, font);
    EXPECT_EQ(d.highlightAnnotaionLine->lineColor, highlightColor);
    EXPECT_TRUE(font->fontName.empty());
    EXPECT_TRUE(font->fontPath.empty());
}

TEST(BookSettingDataTest, OutOfRangeValuesAreKept)
{
    // Nothing clamps: the book's own spacing and alignment pass through.
    SettingOptionsDataOperation operation;
    operation.initSettings();
    BookSettingData& d = *operation.settingData();
    d.epubData->lineSpacing = kBookOwnSpacing;
    d.velmData->paraSpacing = kBookOwnSpacing;
    d.readingThemeType = 42;
    d.light = 1.5f;
    EXPECT_EQ(d.epubData->lineSpacing, 100.0f);
    // Not set in this test: 4 is what initSettings gave the epub record.
    EXPECT_EQ(d.epubData->alignType, 4);
    EXPECT_EQ(d.velmData->paraSpacing, 100.0f);
    EXPECT_EQ(d.readingThemeType, 42);
    EXPECT_EQ(d.light, 1.5f);
}

TEST(BookSettingDataTest, OperationAlwaysHoldsAModel)
{
    SettingOptionsDataOperation operation;
    auto model = std::make_shared<BookSettingData>();
    operation.setSettingData(model);
    EXPECT_EQ(operation.settingData(), model);
    // A null model is ignored and the previous one stays, which is why callers here dereference
    // settingData() without a check.
    operation.setSettingData(nullptr);
    EXPECT_EQ(operation.settingData(), model);
}

TEST(BookSettingDataTest, SettingScreenHoldsTheDefaultsOfItsOperation)
{
    // The column mode 1 and page animation 0 expected below are the tablet's defaults; a phone
    // gives 0 and 1.
    DeviceScope device(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    SettingViewController screen;
    ASSERT_NE(screen.settingData(), nullptr);
    EXPECT_EQ(screen.settingData(), screen.operation().settingData());
    EXPECT_EQ(screen.settingData()->columnMode, 1);
    EXPECT_EQ(screen.settingData()->pageAnimation, 0);
    // The default is false, so the true read by the second screen has to come from the saved file.
    screen.settingData()->velmData->displayFileName = true;
    screen.saveSettings();
    EXPECT_TRUE(screen.operation().settingData()->velmData->displayFileName);
    // Each screen loads a model of its own from the file the other saved.
    SettingViewController other;
    // Different pointers rule out a shared model, which would make the next check pass without
    // loading anything.
    EXPECT_NE(other.settingData(), screen.settingData());
    EXPECT_TRUE(other.settingData()->velmData->displayFileName);
}

}  // namespace ORVIA_UNITY_ID
