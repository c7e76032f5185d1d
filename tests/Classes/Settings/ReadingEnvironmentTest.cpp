#include "Classes/Settings/ReadingEnvironment.h"

#include "Platform/Foundation/FileManager.h"
#include "tests/support/common/ScratchFolder.h"
#include "tests/support/images/ImageFileBuilder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace ORVIA_UNITY_ID {

// The fixed environments' colours and pictures.
TEST(ReadingEnvironment, FixedEnvironments)
{
    const EnvironmentDefault paper;
    EXPECT_EQ(paper.backgroundColor(), pf::MakeColor255(247, 244, 240));
    EXPECT_FALSE(paper.textColor());
    EXPECT_FALSE(paper.backgroundImage());
    const EnvironmentNight night;
    EXPECT_EQ(night.backgroundColor(), pf::MakeColor255(29, 28, 26));
    EXPECT_EQ(night.textColor(), pf::MakeColor255(102, 103, 104));
    const EnvironmentGreen green;
    const EnvironmentParchment parchment;
    ASSERT_TRUE(green.backgroundImage());
    ASSERT_TRUE(parchment.backgroundImage());
    EXPECT_FALSE(green.backgroundColor());
    // Two different papers.
    EXPECT_NE(green.backgroundImage().PixelAt(0, 0), parchment.backgroundImage().PixelAt(0, 0));
}

// The custom environment reads the reader's picture at the moment it is
// made; without a readable one its picture is empty.
TEST(ReadingEnvironment, CustomPictureFromDocuments)
{
    ScratchFolder folder;
    const std::string documents = folder.Join("Documents");
    EXPECT_FALSE(EnvironmentCustom(documents).backgroundImage());
    const std::string file = documents + "/" + EnvironmentCustom::kPicturePath;
    pf::CFileManager::MakeFolder(file.substr(0, file.find_last_of('/')), true);
    const std::vector<uint8_t> jpeg = testimage::EncodeJPEG(testimage::Checker(12, 10, 0xFF204080u, 0xFF804020u));
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(jpeg.data()), std::streamsize(jpeg.size()));
    const EnvironmentCustom custom(documents);
    ASSERT_TRUE(custom.backgroundImage());
    EXPECT_EQ(custom.backgroundImage().PixelWidth(), 12);
    EXPECT_FALSE(custom.backgroundColor());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << "not a picture";
    EXPECT_FALSE(EnvironmentCustom(documents).backgroundImage());
}

}  // namespace ORVIA_UNITY_ID
