#include "Classes/Settings/ColorWheelViewController.h"
#include "Classes/Settings/ReadingEnvironment.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/ImageCodec.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Controls/SegmentedControl.h"
#include "Platform/Views/Controls/Slider.h"
#include "tests/support/views/SettingsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

class PanelRecorder : public ColorWheelViewControllerDelegate {
public:
    std::vector<std::string> calls;
    pf::CColor text;
    std::optional<pf::CColor> background;
    void colorWheelStopChangeColor(ColorWheelView& wheel) override
    {
        calls.push_back("stop");
        text = wheel.textColor();
        background = wheel.backgroundColor();
    }
    void readingThemeOptionChangedByColorWheel(ColorWheelView&) override { calls.push_back("by wheel"); }
    void changeColor(int32_t theme) override { calls.push_back("theme " + std::to_string(theme)); }
    void hideCheckMark() override { calls.push_back("hide mark"); }
};

pf::CImage FilledPicture(int width, int height, uint32_t xrgb)
{
    auto* pixels = new uint32_t[size_t(width) * size_t(height)];
    std::fill(pixels, pixels + size_t(width) * size_t(height), xrgb);
    return pf::CImage::Adopt(reinterpret_cast<uint8_t*>(pixels), width, height, width * 4,
                             pf::EPixelFormat::kOpaqueXRGB, 1,
                             [](uint8_t* p) { delete[] reinterpret_cast<uint32_t*>(p); });
}

class ColorWheelViewControllerTest : public SettingsFixture {
protected:
    // The screen over the stored settings, with a panel double.
    void Open(int32_t theme)
    {
        root = std::make_shared<SettingViewController>();
        root->settingData()->readingThemeType = theme;
        screen = ColorWheelViewController::init();
        screen->setSettingViewController(root);
        screen->setDelegate(panel);
        screen->View();
    }
    BookSettingData& Settings() { return *root->settingData(); }

    std::shared_ptr<SettingViewController> root;
    std::shared_ptr<ColorWheelViewController> screen;
    std::shared_ptr<PanelRecorder> panel = std::make_shared<PanelRecorder>();
};

void ExpectSameColor(const pf::CColor& a, const pf::CColor& b, const std::string& name)
{
    EXPECT_NEAR(a.red, b.red, 1 / 255.0) << name;
    EXPECT_NEAR(a.green, b.green, 1 / 255.0) << name;
    EXPECT_NEAR(a.blue, b.blue, 1 / 255.0) << name;
}

} // namespace

// RGB to hue, saturation and brightness and back within 1/255, and a hue
// and saturation to the wheel's point and back.
TEST(ColorWheelConversions, RoundTrips)
{
    const pf::CColor colors[] = {
        pf::MakeColor(1, 0, 0),
        pf::MakeColor(0, 1, 0),
        pf::MakeColor(0, 0, 1),
        pf::MakeColor(1, 1, 0),
        pf::MakeColor(0, 1, 1),
        pf::MakeColor(1, 0, 1),
        pf::MakeColor(1, 0.756863, 0.564706),
        pf::MakeColor(0.2, 0.4, 0.3),
        pf::MakeColor(0.5, 0.5, 0.5),
        pf::MakeColor(1, 1, 1),
        pf::MakeColor(0, 0, 0),
        pf::MakeColor(0.9, 0.1, 0.35),
    };
    ColorWheelView wheel(pf::MakeRect(0, 0, 245, 245));
    for (const pf::CColor& c : colors) {
        const std::string name = std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
        float h = 0, s = 0, b = 0;
        HueSaturationBrightnessOf(c, &h, &s, &b);
        EXPECT_GE(h, 0) << name;
        EXPECT_LE(h, 1) << name;
        ExpectSameColor(pf::MakeColorHSB(h, s, b), c, name);
        // Through the wheel: the point of (h, s) reads back as (h, s).
        double h2 = 0, s2 = 0;
        wheel.hueSaturationAt(wheel.pointOf(h, s), &h2, &s2);
        ExpectSameColor(pf::MakeColorHSB(h2, s2, b), c, name + " on the wheel");
    }
    // Red straight below the centre; saturation capped at the rim.
    double h = 1, s = 0;
    wheel.hueSaturationAt(pf::MakePoint(122.5, 250), &h, &s);
    EXPECT_NEAR(h, 0, 1e-6);
    EXPECT_NEAR(s, 1, 1e-6);
    EXPECT_DOUBLE_EQ(wheel.radius(), 121.5);
}

// Opening: the stored brightnesses, the background knob current with the
// slider at its brightness, the theme 10 (or 9 with the picture segment
// and its button) while the screen is open.
TEST_F(ColorWheelViewControllerTest, OpeningLoadsTheStoredColours)
{
    for (const int32_t theme : {1, 2, 9, 10}) {
        Open(theme);
        SCOPED_TRACE(theme);
        EXPECT_EQ(screen->preReadingThemeType(), theme);
        EXPECT_EQ(Settings().readingThemeType, theme == 9 ? 9 : 10);
        EXPECT_EQ(screen->segmentedControl()->SelectedSegmentIndex(), theme == 9 ? 1 : 0);
        EXPECT_EQ(screen->imagePickerButton()->IsHidden(), theme != 9);
        EXPECT_FLOAT_EQ(screen->textBrightness(), 1.0f);
        EXPECT_FLOAT_EQ(screen->bgBrightness(), 0.6f);
        // The picture mode makes the text knob current, with its brightness.
        EXPECT_FLOAT_EQ(screen->brightnessSlider()->Value(), theme == 9 ? 1.0f : 0.6f);
        EXPECT_EQ(screen->colorWheel()->currentKnob(), theme == 9 ? 0 : 1);
        EXPECT_EQ(screen->colorWheel()->textKnobCenter(), pf::MakePoint(122.5, 122.5));
        EXPECT_EQ(screen->colorWheel()->backgroundKnobCenter(), pf::MakePoint(98.5, 170.5));
        EXPECT_EQ(screen->colorWheel()->knob(0)->Alpha(), theme == 9 ? 1 : 0.5f);
    }
}

// Knob centres that are no number, infinite or far off the disc come back
// inside it; a brightness that is no number is no number on the screen.
TEST_F(ColorWheelViewControllerTest, DamagedStoredValuesComeInside)
{
    const pf::CPoint centre = pf::MakePoint(122.5, 122.5);
    const struct {
        float x, y;
    } knobs[] = {{kNaN, 10}, {std::numeric_limits<float>::infinity(), 0}, {1e30f, -1e30f}, {-5000, 122.5}};
    for (const auto& k : knobs) {
        SettingOptionsDataOperation stored;
        stored.settingData()->customReadingColor->textColor->knobX = k.x;
        stored.settingData()->customReadingColor->textColor->knobY = k.y;
        stored.settingData()->customReadingColor->bgColor->brightness = kNaN;
        ASSERT_EQ(stored.saveSettings(), 0);
        Open(10);
        const pf::CPoint c = screen->colorWheel()->textKnobCenter();
        ASSERT_TRUE(std::isfinite(c.x) && std::isfinite(c.y)) << k.x << "," << k.y;
        // Within the rim's inset, give or take the knob's whole-point origin.
        EXPECT_LE(std::hypot(c.x - centre.x, c.y - centre.y), 121.5 - 18 + 1.5) << k.x << "," << k.y;
        EXPECT_TRUE(std::isfinite(screen->bgBrightness()));
    }
}

// A knob dragged towards the other stops once they are closer than a knob's
// width, and parts from it again; in picture mode the background knob is
// off the wheel and the text knob goes anywhere.
TEST_F(ColorWheelViewControllerTest, KnobsLeanOnEachOther)
{
    Open(10);
    ColorWheelView& wheel = *screen->colorWheel();
    const pf::CPoint bg = wheel.backgroundKnobCenter();
    wheel.TouchBegan(wheel.textKnobCenter());
    EXPECT_EQ(wheel.currentKnob(), 0);
    EXPECT_FLOAT_EQ(screen->brightnessSlider()->Value(), 1.0f) << "the slider shows the text brightness";
    // Step by step from the centre onto the background knob.
    const pf::CPoint from = wheel.textKnobCenter();
    for (int i = 1; i <= 40; ++i)
        wheel.TouchMoved(pf::MakePoint(from.x + (bg.x - from.x) * i / 40, from.y + (bg.y - from.y) * i / 40));
    const double gap = std::hypot(wheel.textKnobCenter().x - bg.x, wheel.textKnobCenter().y - bg.y);
    EXPECT_GE(gap, 30) << "stopped by the closeness rule";
    EXPECT_LT(gap, 40);
    EXPECT_EQ(wheel.backgroundKnobCenter(), bg) << "the other knob stays";
    // Parting works.
    wheel.TouchMoved(pf::MakePoint(from.x + 10, from.y - 20));
    EXPECT_GT(std::hypot(wheel.textKnobCenter().x - bg.x, wheel.textKnobCenter().y - bg.y), gap);
    wheel.TouchEnded(wheel.textKnobCenter());

    // Picture mode: the text knob passes over the background knob's place.
    screen->segmentedControl()->SetSelectedSegmentIndex(1);
    screen->switchBettweenBgColorAndBgPic();
    EXPECT_EQ(wheel.knob(1)->Superview(), nullptr);
    wheel.TouchBegan(bg);
    EXPECT_EQ(wheel.currentKnob(), 0);
    wheel.TouchMoved(bg);
    EXPECT_NEAR(wheel.textKnobCenter().x, bg.x, 1);
    EXPECT_NEAR(wheel.textKnobCenter().y, bg.y, 1);
}

// The brightness bar changes the current knob's colour only: with the text
// knob current the sample text and textBrightness, never the background.
TEST_F(ColorWheelViewControllerTest, BrightnessFollowsTheCurrentKnob)
{
    Open(10);
    const std::optional<pf::CColor> preview = screen->backgroundColorView()->BackgroundColor();
    screen->colorWheel()->setCurrentKnob(0);
    screen->colorWheelDidSelectKnob(*screen->colorWheel(), 0);
    screen->brightnessSlider()->SetValue(0.25);
    screen->changeBrightness(screen->brightnessSlider());
    EXPECT_FLOAT_EQ(screen->textBrightness(), 0.25f);
    EXPECT_FLOAT_EQ(screen->bgBrightness(), 0.6f);
    EXPECT_EQ(screen->backgroundColorView()->BackgroundColor(), preview);
    float h = 0, s = 0, b = 0;
    HueSaturationBrightnessOf(screen->colorWheel()->textColor(), &h, &s, &b);
    EXPECT_NEAR(b, 0.25, 1e-5);
    // The cursor beside the bar at the value.
    const pf::CRect content = screen->sliderContentView()->Frame();
    EXPECT_NEAR(screen->cursor()->Frame().origin.y,
                content.origin.y + content.size.height - 0.89 * content.size.height * 0.25 - 18, 1e-3);
    EXPECT_EQ(content.size, pf::MakeSize(25, 230)) << "the bar stands upright";
}

// OK and Cancel in both modes from themes 2, 9 and 10.
TEST_F(ColorWheelViewControllerTest, OkAndCancel)
{
    const struct {
        int32_t theme;
        int segment;
        bool ok;
        int32_t stored;
        std::vector<std::string> calls;
    } cases[] = {
        {2, 0, true, 10, {"stop"}},
        {2, 1, true, 9, {"stop"}},
        {9, 0, true, 10, {"stop"}},
        {9, 1, true, 9, {"stop"}},
        {10, 0, true, 10, {"stop"}},
        {10, 1, true, 9, {"stop"}},
        {2, 0, false, 2, {"by wheel", "theme 2"}},
        {2, 1, false, 2, {"by wheel", "theme 2"}},
        {9, 0, false, 9, {"stop"}},
        {10, 1, false, 10, {"stop"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.theme) + (c.segment ? " picture " : " colour ") + (c.ok ? "OK" : "Cancel"));
        pf::CFileManager::Remove(SettingsFile());
        panel = std::make_shared<PanelRecorder>();
        Open(c.theme);
        const CustomColor storedBg = *Settings().customReadingColor->bgColor;
        const std::string fileBefore = Bytes(SettingsFile());
        ColorWheelView& wheel = *screen->colorWheel();
        screen->segmentedControl()->SetSelectedSegmentIndex(c.segment);
        screen->switchBettweenBgColorAndBgPic();
        // Both knobs moved and the bar changed.
        wheel.setCurrentKnob(0);
        wheel.TouchMoved(pf::MakePoint(150, 80));
        screen->brightnessSlider()->SetValue(0.4);
        screen->changeBrightness(screen->brightnessSlider());
        if (c.segment == 0) {
            wheel.setCurrentKnob(1);
            wheel.TouchMoved(pf::MakePoint(90, 200));
            screen->brightnessSlider()->SetValue(0.8);
            screen->changeBrightness(screen->brightnessSlider());
        }
        const pf::CColor text = wheel.textColor();
        if (c.ok)
            screen->confirmSetting();
        else
            screen->cancelSetting();
        EXPECT_EQ(panel->calls, c.calls);
        EXPECT_EQ(Settings().readingThemeType, c.stored);
        const auto saved = Loaded();
        const CustomReadingColorData& custom = *saved->customReadingColor;
        if (!c.ok) {
            EXPECT_EQ(Bytes(SettingsFile()), fileBefore) << "nothing saved";
            if (c.theme == 9) {
                EXPECT_FALSE(panel->background.has_value()) << "a picture theme has no background colour";
            }
            if (c.theme == 10) {
                ASSERT_TRUE(panel->background.has_value());
                ExpectSameColor(*panel->background, pf::MakeColor(1, 0.756863, 0.564706), "previous background");
            }
            continue;
        }
        EXPECT_EQ(saved->readingThemeType, c.stored);
        EXPECT_NEAR(custom.textColor->colorR, text.red, 1e-6);
        EXPECT_NEAR(custom.textColor->brightness, 0.4, 1e-6);
        EXPECT_EQ(pf::MakePoint(custom.textColor->knobX, custom.textColor->knobY), wheel.textKnobCenter());
        EXPECT_EQ(pf::MakePoint(custom.bgColor->knobX, custom.bgColor->knobY), wheel.backgroundKnobCenter());
        if (c.segment == 1) {
            // The picture leaves the stored background colour alone.
            EXPECT_EQ(custom.bgColor->colorR, storedBg.colorR);
            EXPECT_EQ(custom.bgColor->brightness, storedBg.brightness);
        } else {
            EXPECT_NEAR(custom.bgColor->brightness, 0.8, 1e-6);
            ExpectSameColor(pf::MakeColor(custom.bgColor->colorR, custom.bgColor->colorG, custom.bgColor->colorB),
                            *wheel.backgroundColor(), "stored background");
        }
    }
}

// A picked picture: the panel's mark hidden, the preview showing it, and on
// OK written stretched to the screen's size as a JPEG with usage event 8
// value 1. Cancel drops it; a picture that is no image leaves the old file.
TEST_F(ColorWheelViewControllerTest, PickedPicture)
{
    Open(9);
    pf::CUsageStatistics::Reset();
    const pf::CImage picture = FilledPicture(64, 48, 0x00336699);
    pf::CImagePickerController picker;
    screen->DidFinishPickingImage(picker, picture);
    EXPECT_EQ(panel->calls, (std::vector<std::string>{"hide mark"}));
    EXPECT_EQ(screen->backgroundColorView()->BackgroundPattern().PixelsKey(), picture.PixelsKey());
    screen->confirmSetting();
    const std::string path = ColorWheelViewController::customBackgroundPath();
    const pf::CImage written = pf::CImage::FromFile(path);
    ASSERT_TRUE(written);
    EXPECT_EQ(written.PixelWidth(), 320);
    EXPECT_EQ(written.PixelHeight(), 480);
    const pf::CColor255 middle = written.PixelAt(160, 240);
    EXPECT_NEAR(middle.red, 0x33, 2);
    EXPECT_NEAR(middle.blue, 0x99, 2);
    EXPECT_EQ(pf::CUsageStatistics::Events(), (std::vector<std::string>{"READING_THEME label=iPhone Custom"}));
    EXPECT_EQ(Loaded()->readingThemeType, 9);

    // Cancel: nothing written.
    const std::string before = ScratchFolder::ReadFile(path);
    Open(9);
    screen->DidFinishPickingImage(picker, FilledPicture(8, 8, 0x00ff0000));
    screen->cancelSetting();
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);
    // No image: false, the old file stays.
    EXPECT_FALSE(screen->saveCustomImageBackground(pf::CImage{}));
    EXPECT_EQ(ScratchFolder::ReadFile(path), before);
}

// Hostile pictures in the picker's folder: cut short, a header claiming
// 60,000 x 60,000 pixels, no bytes; none reaches the screen, which keeps
// the reader's picture.
TEST_F(ColorWheelViewControllerTest, HostilePicturesAreNotTaken)
{
    const std::string pictures = folder.Join("pictures");
    pf::CFileManager::MakeFolder(pictures, true);
    std::vector<uint8_t> jpeg;
    ASSERT_EQ(pf::EncodeJPEG(FilledPicture(32, 32, 0x00808080), 0.9, &jpeg), 0);
    folder.WriteFile("pictures/cut.jpg", std::string(reinterpret_cast<const char*>(jpeg.data()), jpeg.size() / 3));
    std::vector<uint8_t> png;
    ASSERT_EQ(pf::EncodePNG(FilledPicture(16, 16, 0x00808080), &png), 0);
    std::string huge(reinterpret_cast<const char*>(png.data()), png.size());
    // The IHDR's width and height: 60,000 each (its CRC no longer matches).
    for (const size_t at : {size_t(16), size_t(20)}) {
        huge[at] = 0;
        huge[at + 1] = 0;
        huge[at + 2] = char(0xEA);
        huge[at + 3] = char(0x60);
    }
    folder.WriteFile("pictures/huge.png", huge);
    folder.WriteFile("pictures/cut.png", std::string(reinterpret_cast<const char*>(png.data()), png.size() / 2));
    folder.WriteFile("pictures/empty.jpg", "");
    pf::CImagePickerController::SetPictureFolder(pictures);
    Open(9);
    ASSERT_TRUE(screen->saveCustomImageBackground(FilledPicture(4, 4, 0x0000ff00)));
    const std::string before = ScratchFolder::ReadFile(ColorWheelViewController::customBackgroundPath());
    for (const char* name : {"cut.jpg", "huge.png", "cut.png", "empty.jpg"}) {
        screen->addNewBackgroundColor();
        ASSERT_NE(screen->imagePicker(), nullptr);
        screen->imagePicker()->Pick(name);
        EXPECT_FALSE(screen->picBackgroundImage()) << name;
    }
    screen->confirmSetting();
    EXPECT_EQ(ScratchFolder::ReadFile(ColorWheelViewController::customBackgroundPath()), before);
    pf::CImagePickerController::SetPictureFolder({});
}

} // namespace ORVIA_UNITY_ID
