// Stacking part filters over a host that is not a package: the chain asks
// its host for temporary storage, the binary XML work folder and schema,
// shared buffers and the format version, and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Package/IVPKFilterHost.h"
#include "Engine/VELM/Package/VPKFilterChain.h"
#include "Engine/VELM/Package/VPKFormat.h"
#include "Engine/VELM/Package/VPKResult.h"
#include "support/bytes/StreamFixtures.h"

namespace ORVIA_UNITY_ID {

namespace {

using EngineResult::kOk;

constexpr int kDeflate = VPKFormat::kCodeDeflate;
constexpr int kSXC = VPKFormat::kCodeSXC;
constexpr int kCipher = VPKFormat::kCodeCipher;
constexpr int kEnd = VPKFormat::kCodeEndOfList;

class CFakeFilterHost final : public IVPKFilterHost {
public:
    int MakeTempStream(IEosStream** out, CWideString* path) override
    {
        ++tempStreams;
        if (failTemp)
            return EngineResult::kFailed;
        if (path != nullptr)
            path->Clear();
        return CreateStream(out, kEosStreamDynamicMemory, nullptr, kEosOpenNone);
    }
    const CWideString& GetWorkFolder() const override { return workFolder; }
    CWideString GetSXCSchema() override
    {
        ++schemaAsks;
        return schema;
    }
    void ShareBuffers(IEosStream*) const override { ++shared; }
    int GetFormatVersion() const override { return formatVersion; }

    bool failTemp = false;
    CWideString workFolder;
    CWideString schema;
    int formatVersion = 0x102;
    int tempStreams = 0;
    int schemaAsks = 0;
    mutable int shared = 0;
};

// Writes the bytes through the record's stream and closes it, which
// finishes every coding under it.
void WriteThrough(VPKStreamRecord& record, const Bytes& plain)
{
    ASSERT_EQ(record.stream->Open(kEosOpenWrite), kOk);
    ASSERT_EQ(record.stream->Write(plain.data(), static_cast<int64_t>(plain.size())), kOk);
    ASSERT_EQ(record.stream->Flush(), kOk);
    ASSERT_EQ(record.stream->Close(), kOk);
}

TEST(VPKFilterChainTest, FailuresLeaveTheRecordEmpty)
{
    const VPKFilterSpec sxc[] = {{kSXC, nullptr}, {kEnd, nullptr}};
    const VPKFilterSpec cipherWithoutKey[] = {{kCipher, nullptr}};
    const VPKFilterSpec deflate[] = {{kDeflate, nullptr}};
    const int file = EngineResult::LocationFile::kVPKFilterChain;
    struct Case {
        const char* label;
        bool failTemp;
        const wchar_t* workFolder;
        const VPKFilterSpec* list;
        int count;
        int expected;
        int schemaAsks;
    } const cases[] = {
        {"no temporary stream", true, L"", deflate, 1, VPKResult::kNoTempStream, 0},
        {"SXC without work folder", false, L"", sxc, 2, EngineResult::Location(file, 11), 0},
        {"SXC without schema", false, L"/tmp/work/", sxc, 2, VPKResult::kNoSchemaFile, 1},
        {"cipher without key", false, L"", cipherWithoutKey, 1, EngineResult::Location(file, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CFakeFilterHost host;
        host.failTemp = c.failTemp;
        host.workFolder = CWideString(c.workFolder);
        VPKStreamRecord record;
        EXPECT_EQ(BuildFilterChain(&host, &record, c.list, c.count, false), c.expected);
        EXPECT_EQ(host.tempStreams, 1);
        EXPECT_EQ(host.schemaAsks, c.schemaAsks);
        EXPECT_EQ(record.stream, nullptr);
        EXPECT_EQ(record.backing, nullptr);
        EXPECT_TRUE(record.tempPath.IsEmpty());
    }
    VPKStreamRecord record;
    EXPECT_EQ(BuildFilterChain(nullptr, &record, deflate, 1, true), EngineResult::kInvalidArgument);
}

// Deflate written through one chain reads back through another stacked over
// the stored bytes; each deflate decorator borrows the host's buffers, and
// codes the chain does not apply are passed over.
TEST(VPKFilterChainTest, DeflateRoundTripsOverTheHostsStreams)
{
    CFakeFilterHost host;
    const VPKFilterSpec list[] = {{kDeflate, nullptr}, {7, nullptr}, {kEnd, nullptr}};
    const Bytes plain = SampleText(20000);

    VPKStreamRecord encoded;
    encoded.code = 2;
    ASSERT_EQ(BuildFilterChain(&host, &encoded, list, 3, false), kOk);
    EXPECT_EQ(host.tempStreams, 1);
    EXPECT_EQ(host.shared, 1);
    EXPECT_NE(encoded.stream, encoded.backing);
    EXPECT_EQ(encoded.code, kEnd);
    WriteThrough(encoded, plain);
    const Bytes stored = ContentOf(encoded.backing);
    Bytes inflated;
    ASSERT_TRUE(ZlibInflate(stored, false, &inflated));
    EXPECT_EQ(inflated, plain);

    VPKStreamRecord decoded;
    decoded.stream = MakeGrowable(stored, kEosOpenRead);
    ASSERT_EQ(BuildFilterChain(&host, &decoded, list, 3, false), kOk);
    EXPECT_EQ(host.tempStreams, 1) << "the record's own stream is the base";
    EXPECT_EQ(host.shared, 2);
    ASSERT_EQ(decoded.stream->Open(kEosOpenRead), kOk);
    EXPECT_EQ(ReadAll(decoded.stream), plain);
}

// From format version 258 on an enciphered part carries its IV before the
// enciphered bytes; before it, the part holds the enciphered bytes alone.
TEST(VPKFilterChainTest, CipherPlacesTheIvByFormatVersion)
{
    const unsigned char keyBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const VPKPartKey key{keyBytes, 16, L"AES-128-CTR"};
    const VPKFilterSpec list[] = {{kCipher, &key}, {kEnd, nullptr}};
    const Bytes plain = SampleText(100);
    for (const int version : {0x101, 0x102}) {
        SCOPED_TRACE(version);
        CFakeFilterHost host;
        host.formatVersion = version;
        VPKStreamRecord record;
        ASSERT_EQ(BuildFilterChain(&host, &record, list, 2, true), kOk);
        EXPECT_EQ(host.tempStreams, 0) << "in memory: no temporary stream of the host";
        WriteThrough(record, plain);
        const Bytes stored = ContentOf(record.backing);
        EXPECT_EQ(stored.size(), plain.size() + (version >= 258 ? 16 : 0));
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
