/*
 * Exercises an image picker that takes pictures from a folder set for the whole class. Each
 * outcome reaches the delegate either as a picked image or as a cancel, and failed picks count as
 * cancels too.
 */
#include "Platform/System/ImagePicker.h"
#include "Platform/Graphics/ImageCodec.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

class Picked final : public IImagePickerDelegate {
public:
    void DidFinishPickingImage(CImagePickerController&, const CImage& image) override { width = image.PixelWidth(); }
    void DidCancel(CImagePickerController&) override { ++cancels; }
    int width = 0;
    int cancels = 0;
};

TEST(ImagePickerTest, PicksFromTheFolderOrCancels)
{
    ScratchFolder folder;
    CImagePickerController::SetPictureFolder(folder.Path());
    EXPECT_FALSE(CImagePickerController::IsSourceAvailable());
    auto picker = std::make_shared<CImagePickerController>();
    Picked picked;
    picker->SetDelegate(&picked);
    EXPECT_FALSE(picker->Pick());
    EXPECT_EQ(picked.cancels, 1);

    std::vector<uint8_t> pixels(7 * 5 * 4, 200);
    // A row is 7 pixels of 4 bytes, hence 28. The release callback does nothing because the vector
    // owns the pixels, so it must outlive the image.
    CImage image = CImage::Adopt(pixels.data(), 7, 5, 28, EPixelFormat::kOpaqueXRGB, 1, [](uint8_t*) {});
    std::vector<uint8_t> png;
    ASSERT_EQ(EncodePNG(image, &png), 0);
    folder.WriteFile("cover.png", png);
    folder.WriteFile("notes.txt", "x");
    EXPECT_TRUE(CImagePickerController::IsSourceAvailable());
    EXPECT_TRUE(picker->Pick());
    EXPECT_EQ(picked.width, 7);
    EXPECT_FALSE(picker->Pick("../cover.png"));
    EXPECT_FALSE(picker->Pick("notes.txt"));
    // One cancel from the empty folder plus one for each of the two refused names.
    EXPECT_EQ(picked.cancels, 3);
    picker->Cancel();
    EXPECT_EQ(picked.cancels, 4);
    // The folder is static state, so it is cleared for whatever runs next.
    CImagePickerController::SetPictureFolder({});
}

} // namespace

}  // namespace ORVIA_UNITY_ID
