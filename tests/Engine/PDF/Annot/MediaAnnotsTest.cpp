// Sound, Movie, Screen and Watermark annotations: their own keys, and the
// file dictionaries Movie and Screen reach through their dictionaries.
#include "Engine/PDF/Annot/MediaAnnots.h"

#include <gtest/gtest.h>

#include <string>

#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

// Parses small annotation dictionaries and checks what the read interfaces of sounds, movies,
// screens and watermarks return for them. Each test builds one list, then asks for the interface
// of an annotation by its index, so the expectations depend on the order of the dictionaries in
// the string. Well-formed entries sit beside missing or malformed ones, which must give defaults
// or null rather than fail.
class MediaAnnotsTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

TEST_F(MediaAnnotsTest, Sounds)
{
    // Object 20 is a stream and supplies the sound's values. The third annotation has a plain
    // dictionary as its Sound, so its R of 8000 is not taken and the defaults of the first one
    // return: rate 0, one channel, 8 bits, encoding 0. Horn is no known icon and reads as 0, like
    // a missing Name.
    auto list = pages.List("<</Subtype/Sound>> <</Subtype/Sound/Name/Mic/Sound 20 0 R>> "
                           "<</Subtype/Sound/Name/Horn/Sound<</R 8000>>>>",
                           {{20, "<</R 22050.5/C 2/B 16/E/muLaw/Length 0>>stream\n\nendstream"}});
    const struct {
        int icon;
        double rate;
        int channels, bits, encoding;
    } cases[] = {{0, 0, 1, 8, 0}, {1, 22050.5, 2, 16, 2}, {0, 0, 1, 8, 0}};
    for (unsigned i = 0; i < 3; ++i) {
        auto* sound = AnnotReads<IDPKSoundAnnotation>(*list, i, kDPKAnnotInterfaceSound);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(sound->GetIcon(), cases[i].icon) << i;
        EXPECT_EQ(sound->GetSamplingRate(), cases[i].rate) << i;
        EXPECT_EQ(sound->GetChannels(), cases[i].channels) << i;
        EXPECT_EQ(sound->GetBitsPerSample(), cases[i].bits) << i;
        EXPECT_EQ(sound->GetEncoding(), cases[i].encoding) << i;
    }
}

TEST_F(MediaAnnotsTest, MoviesAndScreens)
{
    // The #2F in the Subtype is the PDF name escape for a slash, so the MIME type must come back
    // as video/quicktime. CheckSum is a hexadecimal string of two bytes, and the stream's four
    // bytes are the data length expected below.
    auto list = pages.List(
        "<</Subtype/Movie/T(Clip)/M(D:1999)/Movie<</F<</F(m.mov)/EF<</F 20 0 R>>>>/Rotate 90/Aspect[4 3]/Poster true>>>> "
        "<</Subtype/Movie/Movie<</F(m.mov)/Aspect[4 3.5]>>>> "
        "<</Subtype/Screen/A<</R<</C<</D<</F(s.mp4)/EF<</F 20 0 R>>>>>>>>>>>> "
        "<</Subtype/Screen/A<</S/Rendition>>>>",
        {{20, "<</Subtype/video#2Fquicktime/Params<</ModDate(D:2001)/CheckSum<0102>>>/Length 4>>stream\nmoov\nendstream"}});
    auto* movie = AnnotReads<IDPKMovieAnnotation>(*list, 0, kDPKAnnotInterfaceMovie);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(std::wstring(movie->GetTitle()), L"Clip");
    ASSERT_EQ(movie->GetAspectCount(), 2);
    EXPECT_EQ(movie->GetAspect()[1], 3);
    EXPECT_EQ(movie->GetRotation(), 90);
    // The image starts as a non-null pointer, so the null found afterwards proves that GetPoster
    // wrote it. Poster true reports a poster without supplying an image.
    __DPK_POSTERINFO poster{&poster};
    EXPECT_TRUE(movie->GetPoster(&poster));
    EXPECT_EQ(poster.image, nullptr);
    EXPECT_EQ(std::wstring(movie->GetFileName()), L"m.mov");
    EXPECT_TRUE(movie->IsEmbedded());
    EXPECT_EQ(std::wstring(movie->GetMimeType()), L"video/quicktime");
    // The file's date, not the annotation's M.
    EXPECT_EQ(std::wstring(movie->GetModDate()), L"D:2001");
    EXPECT_EQ(std::wstring(list->GetAt(0)->GetModDate()), L"D:1999");
    EXPECT_EQ(movie->GetCheckSumLength(), 2);
    __DPK_FILEDATA data{};
    movie->GetData(&data);
    EXPECT_EQ(data.length, 4);

    // An Aspect with the fraction 3.5 is dropped whole, and a Movie whose F is a plain string
    // yields no file name.
    auto* bare = AnnotReads<IDPKMovieAnnotation>(*list, 1, kDPKAnnotInterfaceMovie);
    EXPECT_EQ(bare->GetAspect(), nullptr);
    EXPECT_EQ(bare->GetAspectCount(), 0);
    EXPECT_EQ(bare->GetFileName(), nullptr);
    EXPECT_FALSE(bare->GetPoster(nullptr));

    auto* screen = AnnotReads<IDPKScreenAnnotation>(*list, 2, kDPKAnnotInterfaceScreen);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->IsEmbedded());
    EXPECT_EQ(std::wstring(static_cast<CDPKScreenAnnot*>(static_cast<CDPKAnnotation*>(list->GetAt(2)))->GetFileName()),
              L"s.mp4");
    screen->GetData(&data);
    EXPECT_EQ(data.length, 4);
    // The action has no R, so there is no path to a file: nothing is embedded and the MIME type is
    // null.
    auto* empty = AnnotReads<IDPKScreenAnnotation>(*list, 3, kDPKAnnotInterfaceScreen);
    EXPECT_FALSE(empty->IsEmbedded());
    EXPECT_EQ(empty->GetMimeType(), nullptr);
}

TEST_F(MediaAnnotsTest, Watermarks)
{
    // A Matrix needs at least six numbers. The first has seven and keeps the leading six, so
    // element 5 is 20; the second has five and gives null, yet its V of -3 is still read. The
    // third FixedPrint is not a dictionary at all.
    auto list = pages.List("<</Subtype/Watermark/FixedPrint<</Matrix[1 0 0 1 10 20 99]/H 0.5>>>> "
                           "<</Subtype/Watermark/FixedPrint<</Matrix[1 0 0 1 10]/V -3>>>> "
                           "<</Subtype/Watermark/FixedPrint 7>>");
    auto* first = AnnotReads<IDPKWatermarkAnnotation>(*list, 0, kDPKAnnotInterfaceWatermark);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->GetMatrix(), nullptr);
    EXPECT_EQ(first->GetMatrix()[5], 20);
    EXPECT_EQ(first->GetHorizontalOffset(), 0.5);
    EXPECT_EQ(first->GetVerticalOffset(), 0);
    auto* second = AnnotReads<IDPKWatermarkAnnotation>(*list, 1, kDPKAnnotInterfaceWatermark);
    EXPECT_EQ(second->GetMatrix(), nullptr);
    EXPECT_EQ(second->GetVerticalOffset(), -3);
    EXPECT_EQ(AnnotReads<IDPKWatermarkAnnotation>(*list, 2, kDPKAnnotInterfaceWatermark)->GetMatrix(), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
