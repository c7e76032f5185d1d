#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"

namespace ORVIA_UNITY_ID {

namespace {

// A replacement file on disk wins over the stored part only while the
// companion is modified; a bare companion changes nothing.
TEST(PartRefReadTest, ReadsTheReplacementFileOnlyWhenModified)
{
    const std::string file = ::testing::TempDir() + "partref_read.bin";
    {
        FILE* out = std::fopen(file.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fputs("new bytes", out);
        std::fclose(out);
    }
    CXEKPartRef ref;
    ref.SetPath(L"/Doc_0/Res/image.png");
    const CXEKPartKey key;
    XEKFileData data;
    // No context to read the stored part from.
    EXPECT_EQ(ref.ReadPart(key, &data), EngineResult::kInvalidArgument);
    ASSERT_NE(ref.EnsureElement(), nullptr);
    EXPECT_EQ(ref.ReadPart(key, &data), EngineResult::kInvalidArgument);
    EXPECT_EQ(data.data, nullptr);

    const std::wstring wide(file.begin(), file.end());
    ASSERT_EQ(ref.EnsureElement()->SetPathW(wide.c_str()), 0);
    ASSERT_EQ(ref.ReadPart(key, &data), 0);
    ASSERT_NE(data.data, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data), data.size), "new bytes");
    data.Release();
    EXPECT_EQ(ref.ReadPart(key, nullptr), EngineResult::kInvalidArgument);
    std::remove(file.c_str());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
