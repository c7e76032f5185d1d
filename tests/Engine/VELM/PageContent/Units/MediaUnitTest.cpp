/*
 * Checks how audio and video units of a Res part are loaded, queried, edited and saved. The
 * loading tests parse small XML parts, then look at the unit that comes out and at the log text
 * the loader left. The writing tests build units by hand, change them through the companion object
 * that EnsureElement returns, and search the saved XML for attributes and elements. The last test
 * joins both paths: it loads a part, edits it through the interfaces, writes it and loads the
 * result again, so what it finally reads comes from the written text.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/PageContent/Units/ImageUnit.h"
#include "Engine/VELM/PageContent/Units/MediaUnit.h"
#include "support/velm/VelmResRoundTrip.h"
#include "support/velm/VelmXmlOut.h"

namespace ORVIA_UNITY_ID {

namespace {

class MediaUnitTest : public VelmResRoundTripTest {
protected:
    // Wraps the given media elements in a part that already holds colour space 1, image folder 7
    // and image 4. A poster can therefore name image 4 and resolve, while an unlisted number such
    // as 99 cannot. The media in the tests use ID 3 to stay clear of these.
    static std::string Media(const std::string& items)
    {
        return VelmResPartXml("<ColorSpaces><ColorSpace ID='1' Type='GRAY' BitsPerComponent='8'/></ColorSpaces><Images><ImageFileCluster ID='7' BaseLoc='Images'/><Image ID='4'><Data><ImageFileEx BaseRef='7' Index='0' ColorSpace='1'/></Data></Image></Images><Media>" + items + "</Media>");
    }
};

// An image interface of something that is no image unit.
class CNotAnImage final : public IXEKImage {
public:
    explicit CNotAnImage(CXEKNode* node) : m_node(node) {}
    // Only id 0 is answered, with the node given to the constructor. The caller thus reaches a
    // real node, but one that belongs to another kind of unit. The node is borrowed and must
    // outlive this object.
    void* QueryInterface(int id) override { return id == 0 ? m_node : nullptr; }
    int GetWidth() const override { return 0; }
    int GetHeight() const override { return 0; }
    double GetUnitWidth() const override { return 0; }
    double GetUnitHeight() const override { return 0; }
    int GetImageData(XEKFileData*) override { return 1; }
    int FreeFileData(XEKFileData*) override { return 0; }
    int GetSubstitutionData(XEKFileData*) override { return 1; }

private:
    CXEKNode* m_node;
};

// Saves the unit's companion element inside a root element U and returns the XML text. The return
// code of Save goes out through result, so a test can check a failure without looking at the text.
template <class Unit>
std::string Saved(Unit& unit, int32_t version, int* result)
{
    return VelmWrittenXml(
        L"U", [&](CXMLWriter* writer) { return unit.EnsureElement()->Save(writer, 16, version); }, result);
}

} // namespace

// What the end of a Video element checks and mends, and what it resolves.
TEST_F(MediaUnitTest, VideoEndChecksMendResolveAndLog)
{
    // Each row holds one Video element and the state expected after loading. In the first row two
    // bad values give two log entries, and width -3 becomes 0 while unit width 0 becomes 1.0. The
    // later rows leave both attributes out and get the same two values with no log entry for them.
    const struct {
        const char* video;
        const wchar_t* log;
        int width;
        double unitWidth;
        // 0 means no poster, 1 a local one, 2 one that shows an image of the part.
        int posterKind;
        // The code GetBorder returns: 0 when the unit has a border, 1 when it has none. A border
        // whose style text was rejected still counts as a border, with its numbers left at zero.
        int borderResult;
        double borderNumbers[3];
        // Counts the numbers of the inner bracket, so [1 2.5 3 [4 5]] gives 2.
        int dashCount;
    } cases[] = {
        {"<Video ID='3' Type='MP4' Width='-3' UnitWidth='0'><File>v.mp4</File></Video>",
         L"1:1103:@; 1:1102:@",
         0, 1.0, 0, 1, {0, 0, 0}, 0},
        // A poster naming an image the part does not have loses the image.
        {"<Video ID='3' Type='MP4'><File>v.mp4</File><Poster><Image>99</Image><Local>false</Local></Poster></Video>",
         L"2:1101:@", 0, 1.0, 0, 1, {0, 0, 0}, 0},
        {"<Video ID='3' Type='MP4'><File>v.mp4</File><Poster><Image>4</Image></Poster></Video>", L"", 0, 1.0, 2, 1,
         {0, 0, 0}, 0},
        {"<Video ID='3' Type='MP4'><File>v.mp4</File><Poster><Local>true</Local></Poster></Video>", L"", 0, 1.0, 1,
         1, {0, 0, 0}, 0},
        {"<Video ID='3' Type='MP4'><File>v.mp4</File><Border><BS>[1 2.5 3 [4 5]]</BS></Border></Video>", L"", 0,
         1.0, 0, 0, {1, 2.5, 3}, 2},
        // Two numbers, or a word among the first three, are no border style.
        {"<Video ID='3' Type='MP4'><File>v.mp4</File><Border><BS>[1 2]</BS></Border></Video>",
         L"2:1100:@", 0, 1.0, 0, 0, {0, 0, 0}, 0},
        {"<Video ID='3' Type='MP4'><File>v.mp4</File><Border><BS>[1 x 3]</BS></Border></Video>",
         L"2:1100:@", 0, 1.0, 0, 0, {0, 0, 0}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.video);
        std::wstring log;
        auto part = LoadPart(Media(c.video), 0x102, 16, &log);
        EXPECT_EQ(log, c.log);
        auto* video = Find<CXEKVideoUnit>(*part, 3, kXEKKindVideo);
        ASSERT_NE(video, nullptr);
        // The relative name in the File element has been resolved against the folder of the part.
        EXPECT_EQ(video->file.GetPath(), L"/Doc_0/Res/v.mp4");
        EXPECT_EQ(video->GetWidth(), c.width);
        EXPECT_DOUBLE_EQ(video->GetUnitWidth(), c.unitWidth);
        EXPECT_EQ(video->GetPosterKind(), c.posterKind);
        // The image pointer is set exactly when the kind is 2. The row with image 99 ends with
        // kind 0 and a null pointer.
        EXPECT_EQ(video->GetPosterImage() != nullptr, c.posterKind == 2);
        XEKBorderInfo border;
        ASSERT_EQ(video->GetBorder(&border), c.borderResult);
        // Without a border there are no numbers or dashes to compare, and video->border must not
        // be followed.
        if (c.borderResult != 0)
            continue;
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(border.numbers[i], c.borderNumbers[i]);
        EXPECT_EQ(border.dashCount, c.dashCount);
        // The style text is gone once the element has ended, whether it was parsed into numbers or
        // rejected.
        EXPECT_EQ(video->border->bs, nullptr);
    }
}

TEST_F(MediaUnitTest, AudioEndChecksSizesAndResolvesBothParts)
{
    std::wstring log;
    auto part = LoadPart(Media("<Audio ID='3' Type='MP3' IconType='Song' CustomFace='face.png' UnitHeight='-1'>"
                               "<File>../a.mp3</File></Audio>"),
                         0x102, 16, &log);
    // Only the negative unit height is logged. It is replaced by 1.0, as checked below.
    EXPECT_EQ(log, L"1:1240:@");
    auto* audio = Find<CXEKAudioUnit>(*part, 3, kXEKKindAudio);
    ASSERT_NE(audio, nullptr);
    EXPECT_DOUBLE_EQ(audio->GetUnitHeight(), 1.0);
    EXPECT_EQ(audio->GetIconType(), 2);
    // The leading ../ climbs from /Doc_0/Res to /Doc_0, while the custom face has a plain name and
    // stays in the Res folder.
    EXPECT_EQ(audio->file.GetPath(), L"/Doc_0/a.mp3");
    EXPECT_EQ(audio->customFace.GetPath(), L"/Doc_0/Res/face.png");
    std::vector<CWideString> strings;
    audio->CollectStrings(strings);
    ASSERT_EQ(strings.size(), 2u);
    // The order matters here: the custom face is collected before the sound file, both as resolved
    // paths.
    EXPECT_EQ(strings[0], L"/Doc_0/Res/face.png");
    EXPECT_EQ(strings[1], L"/Doc_0/a.mp3");
    double bounds[4] = {};
    ASSERT_TRUE(audio->ComputeBounds(nullptr, bounds));
    EXPECT_DOUBLE_EQ(bounds[2], 1.0);
}

// Media written into a Res part read back the same, a border without a
// colour included.
TEST_F(MediaUnitTest, MediaRoundTripsThroughTheResWriter)
{
    std::string text;
    auto part = RoundTrip("<Media><Audio ID='2' Type='MP3' IconType='Song' UnitWidth='3'><File>a.mp3</File></Audio>"
                          "<Video ID='3' Type='MP4' Rotate='180'><File>v.mp4</File>"
                          "<Border><BS>[1 2 3 [4 5]]</BS></Border></Video></Media>",
                          0x102, 16, &text);
    // The source border has a style but no colour, so the writer must not add a BC element for it.
    EXPECT_EQ(text.find("<BC"), std::string::npos) << text;
    auto* audio = Find<CXEKAudioUnit>(*part, 2, kXEKKindAudio);
    auto* video = Find<CXEKVideoUnit>(*part, 3, kXEKKindVideo);
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(audio->GetIconType(), 2);
    EXPECT_DOUBLE_EQ(audio->GetUnitWidth(), 3.0);
    EXPECT_EQ(std::wstring(audio->file.GetPath().GetString()), L"/Doc_0/Res/a.mp3");
    EXPECT_EQ(video->GetRotate(), 180);
    XEKBorderInfo border;
    ASSERT_EQ(video->GetBorder(&border), 0);
    EXPECT_DOUBLE_EQ(border.numbers[1], 2.0);
    ASSERT_EQ(border.dashCount, 2);
    EXPECT_DOUBLE_EQ(border.dashes[1], 5.0);
}

// Rotation is stored in quarter turns only; the border style text holds
// three numbers (negative ones as 0), a blank, then the dash list.
TEST(MediaUnitWriteTest, VideoRotateAndBorderStyleTexts)
{
    const double oneDash[] = {4};
    const double twoDashes[] = {4, 1.5};
    // A turn of 45 stays readable on the unit but is left out of the XML, as is 0, while -90 is
    // written with its sign. A single dash gives an empty inner list, two dashes are written out,
    // and no dashes leave just the blank before the closing bracket. Three zeros with no dashes
    // give no BS element at all.
    const struct {
        int rotate;
        double numbers[3];
        const double* dashes;
        int dashCount;
        const char* rotateText;
        const char* bsText;
    } cases[] = {
        {45, {-1, 2, 0}, nullptr, 0, nullptr, "<BS>[0.000 2.000 0.000 ]</BS>"},
        {270, {1, 1, 1}, oneDash, 1, "Rotate=\"270\"", "<BS>[1.000 1.000 1.000 []]</BS>"},
        {-90, {0, 0, 0}, twoDashes, 2, "Rotate=\"-90\"", "<BS>[0.000 0.000 0.000 [4.000 1.500]]</BS>"},
        {0, {0, 0, 0}, nullptr, 0, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rotate);
        CXEKVideoUnit video;
        video.id = 3;
        video.file.SetPath(L"/Doc_0/Res/v.mp4");
        video.EnsureElement()->SetRotate(c.rotate);
        XEKBorderInfo info;
        std::copy(std::begin(c.numbers), std::end(c.numbers), info.numbers);
        // The dash arrays are declared outside the loop, so the pointer stays valid through
        // SetBorder and the save.
        info.dashes = c.dashes;
        info.dashCount = c.dashCount;
        info.color = 0xFF102030;
        ASSERT_EQ(video.EnsureElement()->SetBorder(&info), 0);
        EXPECT_EQ(video.GetRotate(), c.rotate);
        // Starts at a value other than 0 so that a later 0 must come from the save.
        int result = -1;
        const std::string xml = Saved(video, 0x102, &result);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(xml.find("Rotate=") != std::string::npos, c.rotateText != nullptr) << xml;
        if (c.rotateText != nullptr) {
            EXPECT_NE(xml.find(c.rotateText), std::string::npos) << xml;
        }
        EXPECT_EQ(xml.find("<BS>") != std::string::npos, c.bsText != nullptr) << xml;
        if (c.bsText != nullptr) {
            EXPECT_NE(xml.find(c.bsText), std::string::npos) << xml;
        }
        // The colour is written in every row, even in the last one where the style is left out.
        EXPECT_NE(xml.find("<BC Value="), std::string::npos) << xml;
        EXPECT_NE(xml.find("<File>Res/v.mp4</File>"), std::string::npos) << xml;
    }
}

// Type and unit sizes by format version; the icon words; the failures.
TEST(MediaUnitWriteTest, AudioAndVideoAttributesByVersionAndFailures)
{
    // Only the unit width is set. The missing type is saved as a general binary type, the icon as
    // Speaker, and the untouched unit height is not written.
    CXEKAudioUnit audio;
    audio.id = 2;
    audio.file.SetPath(L"/Doc_0/a.mp3");
    audio.unitWidth = 2.5;
    int result = -1;
    std::string xml = Saved(audio, 0x102, &result);
    EXPECT_EQ(result, 0);
    EXPECT_NE(xml.find("Type=\"application/octet-stream\""), std::string::npos) << xml;
    EXPECT_NE(xml.find("IconType=\"Speaker\""), std::string::npos) << xml;
    // The closing quote is left out of the search so that further decimals after 2.5 do not
    // matter.
    EXPECT_NE(xml.find("UnitWidth=\"2.5"), std::string::npos) << xml;
    EXPECT_EQ(xml.find("UnitHeight"), std::string::npos) << xml;

    xml = Saved(audio, 0x100, &result);
    EXPECT_EQ(result, 0);
    // The leading blank keeps IconType= from matching. At version 0x100 the type and the unit
    // width are dropped, although the unit still holds 2.5.
    EXPECT_EQ(xml.find(" Type="), std::string::npos) << xml;
    EXPECT_EQ(xml.find("UnitWidth"), std::string::npos) << xml;

    audio.EnsureElement()->SetIconType(2);
    EXPECT_NE(Saved(audio, 0x102, &result).find("IconType=\"Song\""), std::string::npos);
    // The setter takes the value 3 without complaint, and the failure shows only when the unit is
    // saved.
    audio.EnsureElement()->SetIconType(3);
    Saved(audio, 0x102, &result);
    EXPECT_EQ(result, CXEKAudioUnitElement::kBadIconType);

    // A valid icon is put back first, so the empty path is the only reason left for the save to
    // fail.
    audio.EnsureElement()->SetIconType(1);
    audio.file.SetPath(L"");
    Saved(audio, 0x102, &result);
    EXPECT_EQ(result, CXEKAudioUnit::kNoFile);

    CXEKVideoUnit video;
    video.id = 3;
    Saved(video, 0x102, &result);
    EXPECT_EQ(result, CXEKVideoUnit::kNoFile);
}

// The extension goes into the caller's buffer cut to its size, never past
// it.
TEST(MediaUnitFileTest, FileExtensionIsCutToTheCallerBuffer)
{
    CXEKVideoUnit video;
    video.file.SetPath(L"/Doc_0/Res/clip.mpeg4");
    // The size counts the terminating null. Size 6 just holds the five letters of mpeg4, size 4
    // leaves room for mpe, and size 1 holds the null alone.
    const struct {
        int size;
        const wchar_t* expected;
    } cases[] = {{16, L"mpeg4"}, {6, L"mpeg4"}, {4, L"mpe"}, {1, L""}};
    for (const auto& c : cases) {
        // Longer than the largest size tested, so the element just past each size can be read and
        // must still hold the fill character.
        wchar_t buffer[20];
        std::fill(std::begin(buffer), std::end(buffer), L'#');
        ASSERT_EQ(video.GetFileExtension(buffer, c.size), 0);
        EXPECT_EQ(std::wstring(buffer), c.expected);
        EXPECT_EQ(buffer[c.size], L'#') << "written past the buffer of " << c.size;
    }
    wchar_t one[1];
    EXPECT_EQ(video.GetFileExtension(nullptr, 8), CXEKMediaUnit::kNoBuffer);
    // A size of 0 is refused like a null buffer, since not even the terminating null would fit.
    EXPECT_EQ(video.GetFileExtension(one, 0), CXEKMediaUnit::kNoBuffer);
}

TEST(MediaUnitEditTest, PosterEditsKeepTheirRules)
{
    CXEKVideoUnit video;
    CXEKVideoUnitElement& editor = *video.EnsureElement();
    // A value other than 0 and 1 is ignored: it creates no poster here, and further down it leaves
    // an existing one as it was.
    editor.SetPosterLocal(5);
    EXPECT_EQ(video.poster, nullptr);
    editor.SetPosterLocal(1);
    EXPECT_EQ(video.GetPosterKind(), 1);
    editor.SetPosterLocal(5);
    EXPECT_EQ(video.GetPosterKind(), 1);

    CXEKImageUnit image;
    image.id = 9;
    // Setting an image replaces the local poster and records both the pointer and the image's ID.
    // Going back to 0 afterwards clears the ID again.
    ASSERT_EQ(editor.SetPosterImage(&image), 0);
    EXPECT_EQ(video.GetPosterKind(), 2);
    EXPECT_EQ(video.GetPosterImage(), &image);
    EXPECT_EQ(video.poster->imageId, 9);
    editor.SetPosterLocal(0);
    EXPECT_EQ(video.GetPosterKind(), 0);
    EXPECT_EQ(video.poster->imageId, 0);
    EXPECT_EQ(video.QueryInterface(81), video.GetVideoInterface());
    // QueryInterface returns a void pointer, so the cast is needed to compare it with the address
    // of that very base within the editor object.
    EXPECT_EQ(video.QueryInterface(158), static_cast<IXEKVideoEditor*>(&editor));
}

// The audio and video interfaces read the units as loaded, and their
// editors, reached from the unit, its companion or either interface alike,
// change them: the part is marked modified and writes back what was set.
TEST_F(MediaUnitTest, InterfacesReadAndEditTheUnits)
{
    // ReadFile further down needs real bytes behind the path that the video's File element
    // resolves to.
    Write(L"/Doc_0/Res/v.mp4", "video bytes");
    auto part = LoadPart(VelmResPartXml("<Images><Image ID='4'><Data><ImageFile>p.png</ImageFile></Data></Image>"
                                        "</Images><Media><Audio ID='2' Type='MP3' Title='Tune' IconType='Song' "
                                        "UnitWidth='2'><File>a.mp3</File></Audio>"
                                        "<Video ID='3' Type='MP4' Title='Clip' Width='320' Height='240' Rotate='90' "
                                        "UnitHeight='3'><File>v.mp4</File><Poster><Image>4</Image></Poster>"
                                        "<Border><BS>[1 2 3 [4 5]]</BS></Border></Video></Media>"),
                         0x102);
    auto* audioUnit = Find<CXEKAudioUnit>(*part, 2, kXEKKindAudio);
    auto* videoUnit = Find<CXEKVideoUnit>(*part, 3, kXEKKindVideo);
    auto* imageUnit = Find<CXEKImageUnit>(*part, 4, kXEKKindImage);
    ASSERT_NE(audioUnit, nullptr);
    ASSERT_NE(videoUnit, nullptr);
    ASSERT_NE(imageUnit, nullptr);
    // The void pointer may be cast only to the interface whose id was asked for, because each base
    // can lie at a different address in the object.
    auto* audio = static_cast<IXEKAudio*>(audioUnit->QueryInterface(IXEKAudio::kInterfaceId));
    auto* audioEditor = static_cast<IXEKAudioEditor*>(audioUnit->QueryInterface(IXEKAudioEditor::kInterfaceId));
    auto* video = static_cast<IXEKVideo*>(videoUnit->QueryInterface(IXEKVideo::kInterfaceId));
    auto* videoEditor = static_cast<IXEKVideoEditor*>(videoUnit->QueryInterface(IXEKVideoEditor::kInterfaceId));
    ASSERT_NE(audio, nullptr);
    ASSERT_NE(audioEditor, nullptr);
    ASSERT_NE(video, nullptr);
    ASSERT_NE(videoEditor, nullptr);
    CXEKAudioUnitElement* audioCompanion = audioUnit->EnsureElement();
    CXEKVideoUnitElement* videoCompanion = videoUnit->EnsureElement();
    // Each row asks one object for an interface and names the pointer it must give. Unit,
    // companion, interface and editor must all lead to the same objects, so an edit made through
    // one is seen through the others. The casts to the graphic bases pick the exact address that
    // ids 44 and 122 answer with.
    const struct {
        void* asked;
        void* expected;
    } ways[] = {
        {audioCompanion->QueryInterface(20), audio},
        {audioCompanion->QueryInterface(100), audioEditor},
        {audio->QueryInterface(100), audioEditor},
        {audioEditor->QueryInterface(20), audio},
        {audio->QueryInterface(44), static_cast<CXEKGraphicUnit*>(audioUnit)},
        {audioEditor->QueryInterface(122), static_cast<CXEKGraphicUnitElement*>(audioCompanion)},
        {videoCompanion->QueryInterface(81), video},
        {videoCompanion->QueryInterface(158), videoEditor},
        {videoCompanion->QueryInterface(44), static_cast<CXEKGraphicUnit*>(videoUnit)},
        {video->QueryInterface(158), videoEditor},
        {videoEditor->QueryInterface(81), video},
    };
    for (const auto& way : ways)
        EXPECT_EQ(way.asked, way.expected);

    EXPECT_EQ(std::wstring(audio->GetType()), L"MP3");
    EXPECT_EQ(std::wstring(audio->GetTitle()), L"Tune");
    EXPECT_EQ(audio->GetIconType(), 2);
    EXPECT_DOUBLE_EQ(audio->GetUnitWidth(), 2.0);
    // The audio element has no UnitHeight, so this is the default.
    EXPECT_DOUBLE_EQ(audio->GetUnitHeight(), 1.0);
    EXPECT_EQ(std::wstring(video->GetTitle()), L"Clip");
    EXPECT_EQ(video->GetWidth(), 320);
    EXPECT_EQ(video->GetHeight(), 240);
    EXPECT_EQ(video->GetRotate(), 90);
    EXPECT_DOUBLE_EQ(video->GetUnitHeight(), 3.0);
    EXPECT_EQ(video->GetPosterKind(), 2);
    // The poster gives the same interface pointer that image 4 gives when asked directly.
    EXPECT_EQ(video->GetPosterImage(), imageUnit->QueryInterface(IXEKImage::kInterfaceId));
    XEKBorderInfo border;
    ASSERT_EQ(video->GetBorder(&border), 0);
    EXPECT_DOUBLE_EQ(border.numbers[2], 3.0);
    ASSERT_EQ(border.dashCount, 2);
    EXPECT_DOUBLE_EQ(border.dashes[0], 4.0);
    wchar_t extension[8] = {};
    ASSERT_EQ(video->GetFileExtension(extension, 8), 0);
    EXPECT_EQ(std::wstring(extension), L"mp4");
    XEKFileData data;
    ASSERT_EQ(video->ReadFile(&data), 0);
    // The bytes are copied into a string before FreeFileData, which sets the data pointer back to
    // null.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.size), "video bytes");
    EXPECT_EQ(video->FreeFileData(&data), 0);
    EXPECT_EQ(data.data, nullptr);

    // An interface of an object that is no image unit is refused; the
    // poster stays.
    CNotAnImage stranger(audioUnit);
    EXPECT_EQ(videoEditor->SetPosterImage(&stranger), CXEKVideoUnitElement::kNotAnImage);
    EXPECT_EQ(video->GetPosterKind(), 2);
    // Must come before the edits below. It shows that creating companions, reading and a refused
    // poster leave the part unmodified.
    EXPECT_FALSE(part->IsModified());

    audioEditor->SetTitle(L"Song two");
    audioEditor->SetIconType(1);
    audioEditor->SetUnitHeight(2.5);
    EXPECT_EQ(audioEditor->SetCustomFace(L"face.png"), 3);
    videoEditor->SetWidth(640);
    videoEditor->SetRotate(180);
    // This replaces the image poster, so after reloading the kind is 1 and the image pointer is
    // null.
    videoEditor->SetPosterLocal(1);
    XEKBorderInfo newBorder;
    // Only the first number and the colour are set. The new border replaces the old one whole, so
    // the dashes 4 and 5 are gone after reloading.
    newBorder.numbers[0] = 0.5;
    newBorder.color = 0xFF102030;
    ASSERT_EQ(videoEditor->SetBorder(&newBorder), 0);
    EXPECT_TRUE(part->IsModified());

    // The version comes last here but first after the text in LoadPart, and both are plain
    // numbers, so a swap could go unnoticed by the compiler.
    const std::string text = Written(*part, 16, 0x102);
    auto again = LoadPart(text, 0x102, 16, nullptr, L"/Doc_0/Res2.xml");
    auto* audioAgain = Find<CXEKAudioUnit>(*again, 2, kXEKKindAudio);
    auto* videoAgain = Find<CXEKVideoUnit>(*again, 3, kXEKKindVideo);
    ASSERT_NE(audioAgain, nullptr) << text;
    ASSERT_NE(videoAgain, nullptr) << text;
    // Both pointers now move to the reloaded units, so the checks below read what was written and
    // not the edited units still in memory.
    audio = static_cast<IXEKAudio*>(audioAgain->QueryInterface(IXEKAudio::kInterfaceId));
    video = static_cast<IXEKVideo*>(videoAgain->QueryInterface(IXEKVideo::kInterfaceId));
    EXPECT_EQ(std::wstring(audio->GetTitle()), L"Song two");
    EXPECT_EQ(audio->GetIconType(), 1);
    EXPECT_DOUBLE_EQ(audio->GetUnitHeight(), 2.5);
    EXPECT_EQ(video->GetWidth(), 640);
    EXPECT_EQ(video->GetRotate(), 180);
    EXPECT_EQ(video->GetPosterKind(), 1);
    EXPECT_EQ(video->GetPosterImage(), nullptr);
    ASSERT_EQ(video->GetBorder(&border), 0);
    EXPECT_DOUBLE_EQ(border.numbers[0], 0.5);
    EXPECT_EQ(border.dashCount, 0);
}

}  // namespace ORVIA_UNITY_ID
