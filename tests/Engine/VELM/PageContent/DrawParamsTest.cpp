// The shared functions of the VELM model's page content: draw parameters
// onto a brush and a pen, work folders and whole-file loading.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/ColorValue.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Render/Device/IDrawBrush.h"
#include "Engine/Render/Device/IDrawPen.h"
#include "Engine/VELM/PageContent/DrawParams.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// Starts from a colour that is none of the colours the tests expect, so a call that never writes
// the brush shows up as a mismatch instead of passing by chance.
class RecordingBrush final : public IDrawBrush {
public:
    int GetType() override { return 0; }
    uint32_t GetColor() override { return color; }
    void SetColor(uint32_t argb) override { color = argb; }
    uint32_t color = 0x12345678;
};

// Every pen call in order, as text.
class RecordingPen final : public IDrawPen {
public:
    void SetWidth(double width) override { Log("width " + Number(width)); }
    void SetColor(uint32_t argb) override { Log("color " + Hex(argb)); }
    void SetLineCap(int cap) override { Log("cap " + std::to_string(cap)); }
    void SetLineCap2(int cap) override { Log("cap2 " + std::to_string(cap)); }
    void SetMiterLimit(double limit) override { Log("miter " + Number(limit)); }
    void SetLineJoin(int join) override { Log("join " + std::to_string(join)); }
    // The lengths are turned into text during the call, so the recorder keeps no pointer to the
    // caller's array. The phase is written last, after as many lengths as count gives.
    void SetDashes(const double* values, int count, double phase) override
    {
        std::string text = "dashes";
        for (int i = 0; i < count; ++i)
            text += " " + Number(values[i]);
        Log(text + " phase " + Number(phase));
    }
    void SetDashStyle(int style) override { Log("style " + std::to_string(style)); }
    void SetPenOption(int option) override { Log("option " + std::to_string(option)); }
    void SetScale(float, float) override { Log("scale"); }

    std::string calls;

private:
    // Prints with %g, so 5.0 reads "5" and 7.5 reads "7.5" in the expected strings. It keeps six
    // significant digits; a smaller difference than that does not show.
    static std::string Number(double v)
    {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return text;
    }
    static std::string Hex(uint32_t v)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08X", v);
        return text;
    }
    // Joins the calls with "; " and puts nothing before the first one. Comparing the one string
    // therefore checks which calls were made, their arguments, their order and that there were no
    // extra ones.
    void Log(const std::string& text) { calls += (calls.empty() ? "" : "; ") + text; }
};

// Splits 0xAARRGGBB into the four channels SetARGB takes, alpha first: 0xC80000FF becomes 200, 0,
// 0, 255.
CColorValue Argb(uint32_t argb)
{
    CColorValue color;
    color.SetARGB(int(argb >> 24), int((argb >> 16) & 0xFF), int((argb >> 8) & 0xFF), int(argb & 0xFF));
    return color;
}

TEST(ApplyDrawParamsTest, BrushAndPenFromTheParameters)
{
    const CColorValue red = Argb(0xFFFF0000);
    const CColorValue blue = Argb(0xC80000FF);
    BracketNumberArray three;
    // The phase of the pattern. With scale 2.5 it becomes 2.5, and of the lengths 2, 3 and 4 only
    // the first two are used, drawn as 5 and 7.5.
    three.offset = 1;
    three.values = {2, 3, 4};
    BracketNumberArray one;
    one.values = {5};
    BracketNumberArray five;
    five.values = {1, 2, 3, 4, 5};
    // The opacity multiplies the alpha of the colours, and the result is kept within 0 to 255. The
    // blue stroke has alpha 200, so 0.5 gives 100 (0x64), 2.0 gives 400 and is held at 255 (0xFF),
    // and -1 gives 0 while the colour channels stay. Without colours the brush becomes transparent
    // white and the pen opaque black.
    const struct {
        const char* label;
        const CColorValue* fill;
        const CColorValue* stroke;
        float opacity;
        double scale;
        const BracketNumberArray* dash;
        uint32_t brush;
        const char* pen;
    } cases[] = {
        {"opaque", &red, &blue, 1.0f, 1.0, nullptr, 0xFFFF0000,
         "color C80000FF; width 2; cap 1; join 2; miter 4; style 1"},
        // The fraction of the alpha is dropped: 0.5 * 255 = 127.5.
        {"half", &red, &blue, 0.5f, 1.0, nullptr, 0x7FFF0000,
         "color 640000FF; width 2; cap 1; join 2; miter 4; style 1"},
        {"within the tolerance", &red, &blue, 1.00005f, 1.0, nullptr, 0xFFFF0000,
         "color C80000FF; width 2; cap 1; join 2; miter 4; style 1"},
        {"above 255", &blue, &blue, 2.0f, 1.0, nullptr, 0xFF0000FF,
         "color FF0000FF; width 2; cap 1; join 2; miter 4; style 1"},
        {"negative", &red, &blue, -1.0f, 1.0, nullptr, 0x00FF0000,
         "color 000000FF; width 2; cap 1; join 2; miter 4; style 1"},
        {"no colours", nullptr, nullptr, 1.0f, 1.0, nullptr, 0x00FFFFFF,
         "color FF000000; width 2; cap 1; join 2; miter 4; style 1"},
        // Width, dashes and phase scale; cap, join and miter limit do not.
        {"scaled dashes, odd length dropped", &red, &blue, 1.0f, 2.5, &three, 0xFFFF0000,
         "color C80000FF; width 5; cap 1; join 2; miter 4; style 3; dashes 5 7.5 phase 2.5"},
        {"one length draws solid", &red, &blue, 1.0f, 1.0, &one, 0xFFFF0000,
         "color C80000FF; width 2; cap 1; join 2; miter 4; style 1"},
        {"five lengths use four", &red, &blue, 1.0f, 1.0, &five, 0xFFFF0000,
         "color C80000FF; width 2; cap 1; join 2; miter 4; style 3; dashes 1 2 3 4 phase 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RecordingBrush brush;
        RecordingPen pen;
        // After the width 2.0 comes the join (2), then the dashes, the cap (1) and the miter
        // limit. Cap and join are both plain ints, so the cases give them different values and a
        // swap would show in the recorded text.
        ApplyDrawParams(&brush, &pen, c.fill, c.stroke, c.opacity, c.scale, 2.0, 2, c.dash, 1, 4.0);
        EXPECT_EQ(brush.color, c.brush);
        EXPECT_EQ(pen.calls, c.pen);
    }
    // Either half may be missing.
    RecordingBrush brush;
    ApplyDrawParams(&brush, nullptr, &red, &blue, 1.0f, 1.0, 2.0, 0, nullptr, 0, 4.0);
    EXPECT_EQ(brush.color, 0xFFFF0000u);
    RecordingPen pen;
    // Other values than in the table: width 1 and miter limit 1, with cap and join 0, are still
    // sent to the pen and not skipped as defaults.
    ApplyDrawParams(nullptr, &pen, &red, &blue, 1.0f, 1.0, 1.0, 0, nullptr, 0, 1.0);
    EXPECT_EQ(pen.calls, "color C80000FF; width 1; cap 0; join 0; miter 1; style 1");
}

TEST(FileDataTest, FileTypeFromThePath)
{
    const struct {
        const wchar_t* path;
        const wchar_t* type;
    } cases[] = {{L"/Doc_0/Res/Image_3.png", L"png"},
                 {L"/Doc_0/Res/Image_3", L""},
                 {L"/a.b/c.tar.gz", L"gz"},
                 // Longer extensions are cut to the field's 31 characters.
                 {L"/x.0123456789012345678901234567890123456789", L"0123456789012345678901234567890"}};
    for (const auto& c : cases) {
        XEKFileData data;
        // Fills the field with '#' first, so the function has to write its own terminator. For a
        // path without an extension this also proves that an old type is cleared to an empty
        // string.
        std::fill(std::begin(data.fileType), std::end(data.fileType), L'#');
        data.SetFileTypeFromPath(CWideString(c.path));
        EXPECT_EQ(std::wstring(data.fileType), c.type) << c.path;
    }
}

TEST(FileDataTest, WorkFoldersAreNeverReused)
{
    ScratchFolder scratch;
    const CWideString base(scratch.WidePath().c_str());
    std::set<std::wstring> made;
    // Asks again and again with the same base while the earlier folders still exist, which is when
    // a repeated name would be most likely.
    for (int i = 0; i < 20; ++i) {
        CWideString folder;
        ASSERT_EQ(MakeTempWorkFolder(base, folder), 0);
        EXPECT_NE(folder.Find(L"~VELM"), -1);
        // The folder has to exist on disk when the call returns; a free name alone is not enough.
        EXPECT_TRUE(FileExists(folder.GetString()));
        EXPECT_TRUE(made.insert(folder.GetString()).second) << "reused " << folder.GetMultiByte();
    }
    // An empty base means the system's temporary folder. This folder lies outside the scratch
    // folder, so the test removes it itself.
    CWideString inTemp;
    ASSERT_EQ(MakeTempWorkFolder(CWideString(), inTemp), 0);
    EXPECT_EQ(inTemp.Find(L"/tmp/"), 0);
    EXPECT_TRUE(RemoveDirectoryTree(inTemp.GetString()));
    // A base folder that does not exist gives a code, not a folder.
    CWideString missing(L"(unchanged)");
    EXPECT_NE(MakeTempWorkFolder(base + L"/none/deeper", missing), 0);
    EXPECT_EQ(missing, L"(unchanged)");
}

class LoadFileDataTest : public VelmBookTest {};

TEST_F(LoadFileDataTest, PartsAndFilesWhole)
{
    // 100011 bytes: 5 for the opening tag, 100000 for the text and 6 for the closing tag. A loader
    // that stopped after one small block would fail the size check below.
    const std::string content = "<Res>" + std::string(100000, 'x') + "</Res>";
    Write(L"/Doc_0/Res/data.xml", content);
    XEKFileData data;
    ASSERT_EQ(LoadPartFileData(&m_context, L"/Doc_0/Res/data.xml", CXEKPartKey(), &data), 0);
    ASSERT_EQ(data.size, content.size());
    EXPECT_EQ(std::memcmp(data.data, content.data(), content.size()), 0);
    EXPECT_EQ(std::wstring(data.fileType), L"xml");
    // The same object is filled again from an external file further down, so its first buffer is
    // released before that.
    data.Release();

    // Shared by the failing calls in this test. A null context and an empty path both answer 5, a
    // missing part answers some other code or the same, and in none of these cases may a buffer be
    // left behind.
    XEKFileData untouched;
    EXPECT_EQ(LoadPartFileData(nullptr, L"/a.xml", CXEKPartKey(), &untouched), 5);
    EXPECT_EQ(LoadPartFileData(&m_context, L"", CXEKPartKey(), &untouched), 5);
    EXPECT_NE(LoadPartFileData(&m_context, L"/Doc_0/none.xml", CXEKPartKey(), &untouched), 0);
    EXPECT_EQ(untouched.data, nullptr);

    ScratchFolder scratch;
    scratch.WriteFile("cover.jpg", std::string("JPEGDATA"));
    // A file on disk is loaded by its own path, without a context or a key, but fills the same
    // structure: the size in bytes and the type taken from the extension.
    ASSERT_EQ(LoadExternalFileData(scratch.WideJoin("cover.jpg").c_str(), &data), 0);
    EXPECT_EQ(data.size, 8u);
    EXPECT_EQ(std::wstring(data.fileType), L"jpg");
    data.Release();
    EXPECT_NE(LoadExternalFileData(L"", &untouched), 0);
    EXPECT_NE(LoadExternalFileData(scratch.WideJoin("none").c_str(), &untouched), 0);
    EXPECT_EQ(untouched.data, nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
