/*
 * Checks digest handlers created by name: each must match DigestOf for the same three bytes, read
 * once from memory and once from a file. CreateDigestHandler hands the caller an object to own, or
 * null for a name it does not know. Digest and DigestFile return the digest length, or -1 on
 * refusal.
 */
#include "Engine/Base/Crypto/DigestHandler.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/WideString.h"

#include "support/common/DigestOf.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

TEST(DigestHandler, ByName)
{
    struct Case {
        const wchar_t* name;
        const char* libraryName;
        int length;
    };
    const Bytes data = {'a', 'b', 'c'};
    const std::string path = ::testing::TempDir() + "digest_handler.bin";
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(data.data(), 1, data.size(), f);
    std::fclose(f);
    const CWideString widePath(path.c_str(), 0);

    for (const Case& c : {Case{L"SHA-1", "SHA1", 20}, Case{L"MD5", "MD5", 16}, Case{L"SHA-256", "SHA256", 32}}) {
        std::unique_ptr<IDigestHandler> h(CreateDigestHandler(CWideString(c.name)));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->GetDigestLength(), c.length);
        unsigned char out[40] = {};
        // A null buffer of size 0 asks for the length needed.
        EXPECT_EQ(h->Digest(data.data(), 3, nullptr, 0), c.length);
        ASSERT_EQ(h->Digest(data.data(), 3, out, 40), c.length);
        EXPECT_EQ(Bytes(out, out + c.length), DigestOf(c.libraryName, data));
        unsigned char fromFile[40] = {};
        ASSERT_EQ(h->DigestFile(widePath, fromFile, c.length), c.length);
        EXPECT_EQ(Bytes(fromFile, fromFile + c.length), DigestOf(c.libraryName, data));

        // One byte short is refused, 19 for SHA-1, as are null data, empty data and an unreadable
        // path.
        EXPECT_EQ(h->Digest(data.data(), 3, out, c.length - 1), -1);
        EXPECT_EQ(h->Digest(nullptr, 3, out, 40), -1);
        EXPECT_EQ(h->Digest(data.data(), 0, out, 40), -1);
        EXPECT_EQ(h->DigestFile(CWideString(L"/nonexistent/x"), out, 40), -1);
        EXPECT_EQ(h->DigestFile(CWideString(), out, 40), -1);
    }
    std::remove(path.c_str());
    // Names match exactly: neither a missing hyphen nor lower case is forgiven.
    EXPECT_EQ(CreateDigestHandler(CWideString(L"SHA256")), nullptr);
    EXPECT_EQ(CreateDigestHandler(CWideString(L"md5")), nullptr);
    EXPECT_EQ(CreateDigestHandler(CWideString(L"MD4")), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
