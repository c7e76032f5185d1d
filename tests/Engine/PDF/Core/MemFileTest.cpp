/*
 * Checks loading a whole file into memory, the refused inputs, and reuse of one object for a
 * second load.
 */
#include "Engine/PDF/Core/MemFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/common/ScratchFolder.h"

namespace ORVIA_UNITY_ID {

namespace {

TEST(MemFileTest, LoadsTheWholeFile)
{
    ScratchFolder folder;
    // The explicit length keeps the leading zero byte and takes in the literal's own terminator:
    // 16 + 1 = 17. The line break must survive unchanged.
    std::string content("\x00\x01 binary\r\ndata\xFF", 17);
    std::string path = folder.WriteFile("table.dat", content);
    CDPKMemFile file;
    uint8_t* data = file.Load(path.c_str(), 1);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(file.GetData(), data);
    ASSERT_EQ(file.GetSize(), content.size());
    EXPECT_EQ(std::memcmp(data, content.data(), content.size()), 0);
    file.Free();
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetSize(), 0u);
}

TEST(MemFileTest, WhatCannotBeLoaded)
{
    ScratchFolder folder;
    std::string path = folder.WriteFile("a.dat", "abc");
    CDPKMemFile file;
    // Of the values tried for the second argument only 1 loads the file; 2 and 0 give null.
    EXPECT_EQ(file.Load(path.c_str(), 2), nullptr);
    EXPECT_EQ(file.Load(path.c_str(), 0), nullptr);
    EXPECT_EQ(file.Load(folder.Join("missing.dat").c_str(), 1), nullptr);
    EXPECT_EQ(file.Load(folder.Path().c_str(), 1), nullptr); // a folder
    EXPECT_EQ(file.Load(nullptr, 1), nullptr);
    EXPECT_EQ(file.GetSize(), 0u);
}

// An empty file loads successfully with a non-null pointer and size 0, so failure must be told by
// the pointer.
TEST(MemFileTest, EmptyFileAndReload)
{
    ScratchFolder folder;
    CDPKMemFile file;
    ASSERT_NE(file.Load(folder.WriteFile("b.dat", "12345").c_str(), 1), nullptr);
    EXPECT_EQ(file.GetSize(), 5u);
    // A second load replaces the first without leaking it.
    ASSERT_NE(file.Load(folder.WriteFile("e.dat", "").c_str(), 1), nullptr);
    EXPECT_EQ(file.GetSize(), 0u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
