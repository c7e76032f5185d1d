#include "Engine/Base/Zip/ZipArchive.h"

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Base/Stream/IEosStream.h"

#include "support/bytes/FileBytes.h"
#include "support/bytes/StreamFixtures.h"
#include "support/common/FailingAllocations.h"
#include "tools/gen/books/ZipWriter.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using namespace EngineResult;

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

std::string Narrow(const wchar_t* w)
{
    std::string s;
    for (; *w; ++w)
        s.push_back(static_cast<char>(*w));
    return s;
}

Bytes FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string s = ss.str();
    return Bytes(s.begin(), s.end());
}

class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        static std::atomic<int> counter{0};
        m_folder = ::testing::TempDir() + "zip_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
        ASSERT_EQ(mkdir(m_folder.c_str(), 0700), 0);
        m_work = m_folder + "/work";
        ASSERT_EQ(mkdir(m_work.c_str(), 0700), 0);
    }
    void TearDown() override
    {
        m_archive.reset();
        RemoveDirectoryTree(Wide(m_folder).c_str());
    }

    // Writes the bytes as an archive file and opens it.
    int OpenBytes(const Bytes& bytes, int mode = 0)
    {
        m_path = m_folder + "/book.zip";
        WriteFileBytes(m_path, bytes);
        const std::wstring work = Wide(m_work);
        m_archive = std::make_unique<CZipArchive>(ZipArchiveParam{work.c_str(), mode});
        return m_archive->Open(Wide(m_path).c_str());
    }

    Bytes ReadMember(const std::string& name, int* code = nullptr)
    {
        IEosStream* stream = nullptr;
        const int result = m_archive->ReadEntry(Wide(name).c_str(), &stream, 0);
        if (code)
            *code = result;
        if (result != kOk)
            return {};
        EXPECT_EQ(stream->Open(kEosOpenRead), kOk);
        Bytes content = ReadAll(stream, 1000);
        stream->Close();
        return content;
    }

    std::string m_folder, m_work, m_path;
    std::unique_ptr<CZipArchive> m_archive;
};

TEST_F(ZipArchiveTest, MembersWithoutDescriptors)
{
    const Bytes chapter = SampleText(300000, 5);
    CZipWriter zip;
    zip.AddStored("mimetype", "application/epub+zip");
    zip.AddDeflated("OEBPS/chapter1.xhtml", chapter);
    zip.AddStored("META-INF/container.xml", "<container/>");
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);

    ZipEntryInfo info{};
    ASSERT_EQ(m_archive->FindEntry(L"OEBPS/chapter1.xhtml", &info), kOk);
    EXPECT_EQ(info.method, 8);
    EXPECT_EQ(info.uncompressedSize, chapter.size());
    EXPECT_EQ(info.compressedSize, RawDeflate(chapter).size());
    ASSERT_EQ(m_archive->FindEntry(L"mimetype", &info), kOk);
    EXPECT_EQ(info.method, 0);
    EXPECT_EQ(info.compressedSize, 20u);

    EXPECT_EQ(ReadMember("OEBPS/chapter1.xhtml"), chapter);
    EXPECT_EQ(ReadMember("mimetype"), Text("application/epub+zip"));
    EXPECT_EQ(ReadMember("//META-INF/container.xml"), Text("<container/>"));
    EXPECT_TRUE(m_archive->HasEntry(L"/mimetype"));
    EXPECT_TRUE(m_archive->HasEntry(L"///mimetype"));
    EXPECT_FALSE(m_archive->HasEntry(L"MIMETYPE"));
    EXPECT_FALSE(m_archive->HasEntry(nullptr));
    EXPECT_EQ(m_archive->FindEntry(L"missing", &info), 9990532);
    EXPECT_EQ(m_archive->FindEntry(nullptr, &info), 9990532);

    // The member stream is made once and handed out again.
    IEosStream* first = nullptr;
    IEosStream* second = nullptr;
    ASSERT_EQ(m_archive->ReadEntry(L"mimetype", &first, 0), kOk);
    ASSERT_EQ(m_archive->ReadEntry(L"/mimetype", &second, 0), kOk);
    EXPECT_EQ(first, second);
    EXPECT_FALSE(first->IsOpen());

    // Into a caller's stream.
    auto sink = std::make_unique<CEosDynamicMemoryStream>();
    IEosStream* out = sink.get();
    ASSERT_EQ(m_archive->ReadEntry(L"OEBPS/chapter1.xhtml", &out, 0), kOk);
    EXPECT_EQ(ContentOf(sink.get()), chapter);
}

TEST_F(ZipArchiveTest, TwoMembersReadAtOnce)
{
    const Bytes a = SampleText(200000, 1), b = SampleNoise(150000, 2);
    CZipWriter zip;
    zip.AddDeflated("a", a);
    ZipTestMember stored;
    stored.name = "b";
    stored.data = b;
    zip.Add(stored);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    IEosStream* sa = nullptr;
    IEosStream* sb = nullptr;
    ASSERT_EQ(m_archive->ReadEntry(L"a", &sa, 0), kOk);
    ASSERT_EQ(m_archive->ReadEntry(L"b", &sb, 0), kOk);
    ASSERT_EQ(sa->Open(kEosOpenRead), kOk);
    ASSERT_EQ(sb->Open(kEosOpenRead), kOk);
    Bytes ra, rb;
    Bytes buffer(4096);
    for (bool more = true; more;) {
        more = false;
        for (auto [stream, sink] : {std::pair{sa, &ra}, std::pair{sb, &rb}}) {
            int64_t got = 0;
            ASSERT_EQ(stream->Read(buffer.data(), 4096, &got), kOk);
            sink->insert(sink->end(), buffer.begin(), buffer.begin() + got);
            more = more || got > 0;
        }
    }
    EXPECT_EQ(ra, a);
    EXPECT_EQ(rb, b);
    sa->Close();
    sb->Close();
}

TEST_F(ZipArchiveTest, DataDescriptorsGiveTheSizes)
{
    // Stored data carrying a descriptor signature whose sizes do not match
    // its position, followed by a real member.
    Bytes tricky = Text("before");
    const Bytes fake = {0x50, 0x4B, 0x07, 0x08, 1, 2, 3, 4, 5, 0, 0, 0, 5, 0, 0, 0};
    tricky.insert(tricky.end(), fake.begin(), fake.end());
    const Bytes tail = SampleText(3000, 4);
    tricky.insert(tricky.end(), tail.begin(), tail.end());
    ZipTestMember storedWithDescriptor;
    storedWithDescriptor.name = "stored";
    storedWithDescriptor.data = tricky;
    storedWithDescriptor.descriptor = true;
    const Bytes big = SampleText(100000, 8);
    CZipWriter zip;
    zip.Add(storedWithDescriptor);
    zip.AddDeflated("deflated", big, true);
    zip.AddStored("after", "last");
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);

    ZipEntryInfo info{};
    ASSERT_EQ(m_archive->FindEntry(L"stored", &info), kOk);
    EXPECT_EQ(info.uncompressedSize, tricky.size());
    EXPECT_EQ(info.compressedSize, tricky.size());
    ASSERT_EQ(m_archive->FindEntry(L"deflated", &info), kOk);
    EXPECT_EQ(info.uncompressedSize, big.size());
    EXPECT_EQ(ReadMember("stored"), tricky);
    EXPECT_EQ(ReadMember("deflated"), big);
    EXPECT_EQ(ReadMember("after"), Text("last"));
}

TEST_F(ZipArchiveTest, DescriptorAcrossEveryPieceBoundary)
{
    // The search reads 1,008 new bytes at a time: descriptors that begin
    // just before, on and after a boundary are all found.
    for (size_t length = 985; length <= 1012; ++length) {
        ZipTestMember m;
        m.name = "m";
        m.data = SampleNoise(length, static_cast<uint32_t>(length));
        m.descriptor = true;
        CZipWriter zip;
        zip.Add(m);
        zip.AddStored("next", "n");
        ASSERT_EQ(OpenBytes(zip.Finish()), kOk) << length;
        ZipEntryInfo info{};
        ASSERT_EQ(m_archive->FindEntry(L"m", &info), kOk);
        EXPECT_EQ(info.uncompressedSize, length);
        EXPECT_EQ(ReadMember("m"), m.data) << length;
        EXPECT_TRUE(m_archive->HasEntry(L"next")) << length;
    }
    // A descriptor of 0 compressed bytes takes the uncompressed size.
    ZipTestMember zero;
    zero.name = "z";
    zero.data = Text("twelve bytes");
    zero.descriptor = true;
    zero.descriptorCompressedSize = 0;
    CZipWriter zip;
    zip.Add(zero);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    EXPECT_EQ(ReadMember("z"), zero.data);
}

TEST_F(ZipArchiveTest, HostileAndDamagedArchives)
{
    const Bytes data = SampleText(5000, 3);
    CZipWriter good;
    good.AddStored("first", "ok");
    good.AddDeflated("second", data);
    const Bytes goodBytes = good.Finish(false);

    struct Case {
        const char* what;
        Bytes bytes;
        int code; // -1: any failure
    };
    std::vector<Case> cases;
    // Truncated inside the last member.
    cases.push_back({"truncated", Bytes(goodBytes.begin(), goodBytes.end() - 10), -1});
    {
        ZipTestMember m;
        m.name = "huge";
        m.data = Text("small");
        m.headerCompressedSize = 0x7FFFFFF0;
        m.headerUncompressedSize = 0x7FFFFFF0;
        CZipWriter z;
        z.Add(m);
        cases.push_back({"stored size past the end", z.Finish(), -1});
    }
    {
        ZipTestMember m;
        m.name = "huge";
        m.data = data;
        m.method = 8;
        m.headerCompressedSize = 0xFFFFFFF0;
        CZipWriter z;
        z.Add(m);
        cases.push_back({"compressed size past the end", z.Finish(), -1});
    }
    {
        // A descriptor flag without a descriptor; the archive ends with the
        // first bytes of a signature and no room for the sizes.
        ZipTestMember m;
        m.name = "nodesc";
        m.data = SampleNoise(40, 1);
        m.headerCompressedSize = 0;
        CZipWriter z;
        Bytes bytes;
        z.AddRaw({0x50, 0x4B, 0x03, 0x04, 20, 0, 8, 0, 0, 0, 0, 0, 0, 0, 0,  0,
                  0,    0,    0,    0,    0,  0, 0, 0, 0, 0, 1, 0, 0, 0, 'x'});
        z.AddRaw(SampleNoise(1000, 2));
        z.AddRaw({0x50, 0x4B, 0x07, 0x08, 0x10, 0x20});
        cases.push_back({"descriptor cut at the end", z.Finish(false), -1});
    }
    {
        CZipWriter z;
        z.AddRaw(
            {0x50, 0x4B, 0x03, 0x04, 20, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
        cases.push_back({"empty name", z.Finish(false), ZipResult::kEmptyName});
    }
    {
        // Declared UTF-8 (flag bit 11) but not: refused, as a damaged name.
        ZipTestMember m;
        m.name = std::string("bad\xC3\x28name", 9);
        m.data = Text("x");
        m.utf8Name = true;
        CZipWriter z;
        z.Add(m);
        cases.push_back({"name declared UTF-8 but not", z.Finish(), -1});
    }
    for (const Case& c : cases) {
        const int result = OpenBytes(c.bytes);
        if (c.code < 0) {
            EXPECT_NE(result, kOk) << c.what;
        } else {
            EXPECT_EQ(result, c.code) << c.what;
        }
        EXPECT_FALSE(m_archive->HasEntry(L"first")) << c.what; // a failed scan leaves nothing
    }
}

// Every reader of a member checks its CRC-32 once it has had every byte:
// the read that reaches the end fails with 6008 after delivering the bytes,
// and so do copies and extractions.
TEST_F(ZipArchiveTest, ChecksumIsCheckedWhenAMemberIsReadToItsEnd)
{
    const Bytes text = SampleText(200000, 9);
    CZipWriter zip;
    for (int method : {0, 8}) {
        for (bool descriptor : {false, true}) {
            for (bool wrong : {false, true}) {
                ZipTestMember m;
                m.name = std::to_string(method) + (descriptor ? "d" : "") + (wrong ? "-wrong" : "-right");
                m.data = text;
                m.method = method;
                m.descriptor = descriptor;
                m.wrongCrc = wrong;
                zip.Add(m);
            }
        }
    }
    ZipTestMember empty;
    empty.name = "empty";
    zip.Add(empty);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);

    for (const char* name :
         {"0-right", "0-wrong", "0d-right", "0d-wrong", "8-right", "8-wrong", "8d-right", "8d-wrong"}) {
        SCOPED_TRACE(name);
        const bool wrong = std::string(name).find("wrong") != std::string::npos;
        const int expected = wrong ? kStreamDecodeFailed : kOk;
        IEosStream* stream = nullptr;
        ASSERT_EQ(m_archive->ReadEntry(Wide(name).c_str(), &stream, 0), kOk);
        ASSERT_EQ(stream->Open(kEosOpenRead), kOk);
        // Short of the end nothing is known yet.
        Bytes buffer(text.size());
        int64_t got = 0;
        EXPECT_EQ(stream->Read(buffer.data(), 150000, &got), kOk);
        EXPECT_EQ(got, 150000);
        // The read that reaches the end has the verdict and all the bytes.
        EXPECT_EQ(stream->Read(buffer.data() + 150000, 100000, &got), expected);
        EXPECT_EQ(got, 50000);
        EXPECT_EQ(buffer, text);
        EXPECT_EQ(stream->Read(buffer.data(), 10, &got), expected);
        EXPECT_EQ(got, 0);
        stream->Close();

        // The same reader again, this time reading the end first and the
        // start after it: checked once it has had every byte.
        ASSERT_EQ(stream->Open(kEosOpenRead), kOk);
        if (stream->IsRandomAccess()) {
            ASSERT_EQ(stream->Seek(100000, kEosSeekBegin), kOk);
            EXPECT_EQ(stream->Read(buffer.data(), 200000, &got), kOk);
            EXPECT_EQ(got, 100000);
            ASSERT_EQ(stream->Seek(0, kEosSeekBegin), kOk);
            EXPECT_EQ(stream->Read(buffer.data(), 100000, &got), kOk);
            EXPECT_EQ(stream->Read(buffer.data(), 100000, &got), expected);
            EXPECT_EQ(got, 100000);
        }
        stream->Close();

        auto sink = std::make_unique<CEosDynamicMemoryStream>();
        IEosStream* out = sink.get();
        EXPECT_EQ(m_archive->ReadEntry(Wide(name).c_str(), &out, 0) == kOk, !wrong);
        const wchar_t* path = nullptr;
        EXPECT_EQ(m_archive->ExtractEntry(Wide(name).c_str(), &path, 0) == kOk, !wrong);
    }
    EXPECT_EQ(ReadMember("empty"), Bytes{});
    // Nothing of the damaged members was left in the work folder.
    int files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(m_work))
        ++files;
    EXPECT_EQ(files, 4);
}

// Streams on one member read from positions of their own: a copy or an
// extraction does not move a member stream that a reader holds, and a clone
// reads beside the stream it came from.
TEST_F(ZipArchiveTest, StreamsOnOneMemberKeepTheirOwnPositions)
{
    const Bytes stored = SampleNoise(90000, 4), deflated = SampleText(300000, 5);
    CZipWriter zip;
    ZipTestMember s;
    s.name = "stored";
    s.data = stored;
    zip.Add(s);
    zip.AddDeflated("deflated", deflated);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);

    for (const auto& [name, content] : {std::pair{"stored", stored}, std::pair{"deflated", deflated}}) {
        SCOPED_TRACE(name);
        IEosStream* held = nullptr;
        ASSERT_EQ(m_archive->ReadEntry(Wide(name).c_str(), &held, 0), kOk);
        ASSERT_EQ(held->Open(kEosOpenRead), kOk);
        Bytes first(1000);
        int64_t got = 0;
        ASSERT_EQ(held->Read(first.data(), 1000, &got), kOk);

        auto sink = std::make_unique<CEosDynamicMemoryStream>();
        IEosStream* out = sink.get();
        ASSERT_EQ(m_archive->ReadEntry(Wide(name).c_str(), &out, 0), kOk);
        EXPECT_EQ(ContentOf(sink.get()), content);
        const wchar_t* path = nullptr;
        ASSERT_EQ(m_archive->ExtractEntry(Wide(name).c_str(), &path, 0), kOk);
        EXPECT_EQ(FileBytes(Narrow(path)), content);

        IEosStream* clone = held->Clone();
        ASSERT_NE(clone, nullptr);
        ASSERT_EQ(clone->Open(kEosOpenRead), kOk);
        Bytes fromHeld = first, fromClone;
        Bytes buffer(7000);
        for (bool more = true; more;) {
            more = false;
            for (auto [stream, sinkBytes] : {std::pair{held, &fromHeld}, std::pair{clone, &fromClone}}) {
                ASSERT_EQ(stream->Read(buffer.data(), 7000, &got), kOk);
                sinkBytes->insert(sinkBytes->end(), buffer.begin(), buffer.begin() + got);
                more = more || got > 0;
            }
        }
        EXPECT_EQ(fromHeld, content);
        EXPECT_EQ(fromClone, content);
        held->Close();
        ReleaseStream(&clone);
    }
}

// Members written as they were compressed may carry their sizes in a data
// descriptor with or without its signature; either is found, also behind
// data that holds a candidate whose sizes do not fit.
TEST_F(ZipArchiveTest, DescriptorsWithoutSignature)
{
    Bytes tricky = Text("data");
    // Looks like CRC and sizes followed by a local header signature, but the
    // size does not end the data here.
    const Bytes fake = {1, 2, 3, 4, 9, 0, 0, 0, 9, 0, 0, 0, 0x50, 0x4B, 0x03, 0x04};
    tricky.insert(tricky.end(), fake.begin(), fake.end());
    const Bytes tail = SampleNoise(3000, 6);
    tricky.insert(tricky.end(), tail.begin(), tail.end());
    const Bytes big = SampleText(120000, 7);

    CZipWriter zip;
    ZipTestMember stored;
    stored.name = "stored";
    stored.data = tricky;
    stored.descriptor = true;
    stored.descriptorSignature = false;
    zip.Add(stored);
    ZipTestMember deflated;
    deflated.name = "deflated";
    deflated.data = big;
    deflated.method = 8;
    deflated.descriptor = true;
    deflated.descriptorSignature = false;
    zip.Add(deflated);
    ZipTestMember signed_ = deflated;
    signed_.name = "signed";
    signed_.descriptorSignature = true;
    zip.Add(signed_);
    ZipTestMember last = stored;
    last.name = "last";
    last.data = Text("the last member, followed by the central directory");
    zip.Add(last);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);

    ZipEntryInfo info{};
    ASSERT_EQ(m_archive->FindEntry(L"stored", &info), kOk);
    EXPECT_EQ(info.uncompressedSize, tricky.size());
    EXPECT_EQ(ReadMember("stored"), tricky);
    EXPECT_EQ(ReadMember("deflated"), big);
    EXPECT_EQ(ReadMember("signed"), big);
    EXPECT_EQ(ReadMember("last"), last.data);
}

// Names not declared UTF-8 (flag bit 11 clear) may be in the legacy code page
// of the tool that wrote the archive; they are read, and a name that has no
// reading at all leaves only its own member out.
TEST_F(ZipArchiveTest, NamesInALegacyCodePage)
{
    CZipWriter zip;
    zip.AddStored("mimetype", "application/epub+zip");
    zip.AddStored("\xD6\xD0\xCE\xC4.txt", "gbk name");      // GBK
    zip.AddStored("\xE4\xB8\xAD\xE6\x96\x87.html", "utf8"); // UTF-8 without the flag
    zip.AddStored("\xFF\xFF\xFF", "no reading");
    zip.AddDeflated("after", Text("still here"));
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    int code = 0;
    EXPECT_EQ(ReadMember("mimetype", &code), Text("application/epub+zip"));
    IEosStream* stream = nullptr;
    ASSERT_EQ(m_archive->ReadEntry(L"\u4E2D\u6587.txt", &stream, 0), kOk);
    ASSERT_EQ(stream->Open(kEosOpenRead), kOk);
    EXPECT_EQ(ReadAll(stream, 100), Text("gbk name"));
    stream->Close();
    EXPECT_TRUE(m_archive->HasEntry(L"\u4E2D\u6587.html"));
    EXPECT_EQ(ReadMember("after"), Text("still here"));
}

TEST_F(ZipArchiveTest, MemberInflatesNoFurtherThanItsDeclaredSize)
{
    // 4 MB of zeros deflate to about 4 KB; the header claims 1,000 bytes.
    const Bytes zeros(4 << 20, 0);
    ZipTestMember bomb;
    bomb.name = "bomb";
    bomb.data = zeros;
    bomb.method = 8;
    bomb.headerUncompressedSize = 1000;
    ZipTestMember generous; // claims more than it holds: read as it is
    generous.name = "generous";
    generous.data = Text("short text");
    generous.method = 8;
    generous.headerUncompressedSize = 5000;
    CZipWriter zip;
    zip.Add(bomb);
    zip.Add(generous);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    EXPECT_EQ(ReadMember("generous"), Text("short text"));

    for (const int64_t piece : {int64_t{1000}, int64_t{1} << 20}) {
        IEosStream* stream = nullptr;
        ASSERT_EQ(m_archive->ReadEntry(L"bomb", &stream, 0), kOk);
        ASSERT_EQ(stream->Open(kEosOpenRead), kOk);
        Bytes buffer(static_cast<size_t>(piece));
        int64_t total = 0;
        int result = kOk;
        for (;;) {
            int64_t got = 0;
            result = stream->Read(buffer.data(), piece, &got);
            total += got;
            if (result != kOk || got == 0)
                break;
        }
        stream->Close();
        EXPECT_EQ(result, kStreamDecodeFailed) << piece;
        EXPECT_EQ(total, 1000) << piece;
    }

    // Copies into a caller's stream and extraction fail too and keep nothing
    // beyond the declared size.
    auto sink = std::make_unique<CEosDynamicMemoryStream>();
    IEosStream* out = sink.get();
    EXPECT_NE(m_archive->ReadEntry(L"bomb", &out, 0), kOk);
    EXPECT_LE(sink->GetSize(), 1000);
    const wchar_t* path = nullptr;
    EXPECT_NE(m_archive->ExtractEntry(L"bomb", &path, 0), kOk);
    EXPECT_EQ(path, nullptr);
    const std::string target = m_folder + "/bomb.out";
    const std::wstring wideTarget = Wide(target);
    const wchar_t* given = wideTarget.c_str();
    EXPECT_NE(m_archive->ExtractEntry(L"bomb", &given, 0), kOk);
    EXPECT_FALSE(FileExists(wideTarget.c_str()));
    EXPECT_TRUE(std::filesystem::is_empty(m_work)); // no extracted file left
}

// A member read whole gives what reading its stream to the end gives: the
// same bytes, and a failure wherever the stream fails.
TEST_F(ZipArchiveTest, WholeReadsAgreeWithTheMemberStream)
{
    const Bytes text = SampleText(70000, 5);
    struct Case {
        const char* name;
        Bytes data;
        int method;
        bool descriptor;
        bool wrongCrc;
        std::optional<uint32_t> declared = {}; // the local header's uncompressed size
        std::optional<uint32_t> packed = {}; // and its compressed size
    };
    const Case cases[] = {
        {"stored", text, 0, false, false, {}},
        {"deflated", text, 8, false, false, {}},
        {"deflated-descriptor", text, 8, true, false, {}},
        {"stored-wrong-crc", text, 0, false, true, {}},
        {"deflated-wrong-crc", text, 8, false, true, {}},
        {"empty", Bytes{}, 8, false, false, {}},
        // Inflates past its declared size: refused.
        {"bomb", Bytes(1 << 20, 0), 8, false, false, 1000},
        // Declares more than it holds, or more than deflate can make of its
        // bytes: read as it is.
        {"generous", Text("short text"), 8, false, false, 5000},
        {"impossible", Text("short text"), 8, false, false, 3000000000u},
        // No compressed byte at all, which the one-call inflater refuses: an
        // empty member to the stream, and so to a whole read. (Last: the
        // bytes it leaves behind end the list.)
        {"no-data", Bytes{}, 8, false, false, {}, 0},
    };
    CZipWriter zip;
    for (const Case& c : cases) {
        ZipTestMember m;
        m.name = c.name;
        m.data = c.data;
        m.method = c.method;
        m.descriptor = c.descriptor;
        m.wrongCrc = c.wrongCrc;
        m.headerUncompressedSize = c.declared;
        m.headerCompressedSize = c.packed;
        zip.Add(m);
    }
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<unsigned char[]> whole;
        int64_t length = -1;
        const int code = m_archive->ReadWhole(Wide(c.name).c_str(), whole, length);
        const bool refused = c.wrongCrc || std::string(c.name) == "bomb";
        EXPECT_EQ(code, refused ? kStreamDecodeFailed : kOk);
        if (refused) {
            EXPECT_EQ(whole, nullptr);
            EXPECT_EQ(length, 0);
            continue;
        }
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(Bytes(whole.get(), whole.get() + length), ReadMember(c.name));
        EXPECT_EQ(Bytes(whole.get(), whole.get() + length), c.data);
        EXPECT_EQ(whole[static_cast<size_t>(length)], 0); // the spare zero byte
    }
    std::unique_ptr<unsigned char[]> none;
    int64_t length = -1;
    EXPECT_EQ(m_archive->ReadWhole(L"missing", none, length), ZipResult::kNoEntry);
    EXPECT_EQ(length, 0);
}

TEST_F(ZipArchiveTest, BytesGivenBackServeTheNextWholeRead)
{
    // Members of every size order, stored and deflated, and one that fails
    // its checksum after inflating into the block given back.
    auto member = [](const char* name, Bytes data, int method, bool wrongCrc = false) {
        ZipTestMember m;
        m.name = name, m.data = std::move(data), m.method = method, m.wrongCrc = wrongCrc;
        return m;
    };
    const ZipTestMember members[] = {
        member("large", SampleText(40000, 3), 8),  member("small", Text("tiny"), 0),
        member("medium", SampleText(5000, 4), 8),  member("bad", SampleText(3000, 5), 8, true),
        member("larger", SampleText(90000, 6), 8), member("stored", SampleText(20000, 7), 0),
        member("empty", Bytes{}, 8),
    };
    CZipWriter zip;
    for (const ZipTestMember& m : members)
        zip.Add(m);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    // Twice through, giving every block back, then in the reverse order.
    std::vector<const ZipTestMember*> order;
    for (int round = 0; round < 2; ++round) {
        for (const ZipTestMember& m : members)
            order.push_back(&m);
    }
    for (auto it = std::rbegin(members); it != std::rend(members); ++it)
        order.push_back(&*it);
    for (const ZipTestMember* m : order) {
        SCOPED_TRACE(m->name);
        std::unique_ptr<unsigned char[]> whole;
        int64_t length = -1;
        const int code = m_archive->ReadWhole(Wide(m->name).c_str(), whole, length);
        if (m->wrongCrc) {
            EXPECT_EQ(code, kStreamDecodeFailed);
            EXPECT_EQ(whole, nullptr);
            continue;
        }
        ASSERT_EQ(code, kOk);
        ASSERT_NE(whole, nullptr);
        EXPECT_EQ(Bytes(whole.get(), whole.get() + length), m->data);
        EXPECT_EQ(whole[static_cast<size_t>(length)], 0);
        m_archive->GiveBackWhole(std::move(whole));
    }

    // A smaller member goes into the block given back.
    std::unique_ptr<unsigned char[]> large;
    int64_t length = 0;
    ASSERT_EQ(m_archive->ReadWhole(L"larger", large, length), kOk);
    const unsigned char* block = large.get();
    m_archive->GiveBackWhole(std::move(large));
    std::unique_ptr<unsigned char[]> small;
    ASSERT_EQ(m_archive->ReadWhole(L"medium", small, length), kOk);
    EXPECT_EQ(small.get(), block);
    EXPECT_EQ(Bytes(small.get(), small.get() + length), members[2].data);

    // Only the block of the last read is taken back: one read before it
    // may be smaller than the block the archive would think it is.
    std::unique_ptr<unsigned char[]> first;
    std::unique_ptr<unsigned char[]> second;
    ASSERT_EQ(m_archive->ReadWhole(L"small", first, length), kOk);
    ASSERT_EQ(m_archive->ReadWhole(L"large", second, length), kOk);
    m_archive->GiveBackWhole(std::move(first));
    std::unique_ptr<unsigned char[]> next;
    ASSERT_EQ(m_archive->ReadWhole(L"medium", next, length), kOk);
    EXPECT_EQ(Bytes(next.get(), next.get() + length), members[2].data);
    m_archive->GiveBackWhole(nullptr);
}

TEST_F(ZipArchiveTest, AWholeReadOutOfMemoryAnswersACode)
{
    const Bytes chapter = SampleText(30000, 9);
    CZipWriter zip;
    zip.AddDeflated("chapter", chapter);
    const Bytes bytes = zip.Finish();
    // Every allocation of a first whole read on a fresh archive fails in
    // turn: the read answers a code, or the member's bytes.
    for (int nth = 1; nth < 200; ++nth) {
        SCOPED_TRACE(nth);
        ASSERT_EQ(OpenBytes(bytes), kOk);
        std::unique_ptr<unsigned char[]> whole;
        int64_t length = 0;
        int code = -1;
        bool failed = false;
        {
            CFailingNthAllocation failing(nth);
            EXPECT_NO_THROW(code = m_archive->ReadWhole(L"chapter", whole, length));
            failed = failing.Failed();
        }
        if (code == kOk)
            EXPECT_EQ(Bytes(whole.get(), whole.get() + length), chapter);
        else
            EXPECT_EQ(code, kOutOfMemory);
        if (!failed)
            break;
    }
}

TEST_F(ZipArchiveTest, ListEndsAtTheFirstOtherRecord)
{
    ASSERT_EQ(OpenBytes({}), kOk); // an empty file is an empty archive
    EXPECT_FALSE(m_archive->HasEntry(L"x"));
    ASSERT_EQ(OpenBytes(Text("this is not a zip archive at all, just text")), kOk);
    EXPECT_FALSE(m_archive->HasEntry(L"x"));

    CZipWriter zip;
    zip.AddStored("a", "1");
    zip.AddRaw(Text("junk between members"));
    zip.AddStored("b", "2");
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    EXPECT_TRUE(m_archive->HasEntry(L"a"));
    EXPECT_FALSE(m_archive->HasEntry(L"b"));

    EXPECT_EQ(OpenBytes({}, 1), ZipResult::kUnsupportedMode);
    m_archive = std::make_unique<CZipArchive>(ZipArchiveParam{nullptr, 0});
    EXPECT_EQ(Narrow(m_archive->WorkFolder().GetString()), "/tmp/");
    EXPECT_EQ(m_archive->Open(Wide(m_folder + "/missing.zip").c_str()), kStreamOpenFailed);
    EXPECT_EQ(m_archive->Open(L""), kInvalidArgument);
    EXPECT_EQ(m_archive->Open(nullptr), kInvalidArgument);
}

TEST_F(ZipArchiveTest, DuplicateNamesAndMethods)
{
    CZipWriter zip;
    zip.AddStored("dup", "old");
    zip.AddStored("dup", "newer");
    ZipTestMember odd;
    odd.name = "bzip2";
    odd.data = Text("pretend compressed");
    odd.method = 12;
    zip.Add(odd);
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);
    EXPECT_EQ(ReadMember("dup"), Text("newer"));

    ZipEntryInfo info{};
    ASSERT_EQ(m_archive->FindEntry(L"bzip2", &info), kOk);
    EXPECT_EQ(info.method, 12);
    EXPECT_EQ(info.compressedSize, 18u);
    int code = 0;
    ReadMember("bzip2", &code);
    EXPECT_EQ(code, ZipResult::kUnsupportedMethod);
    const wchar_t* path = nullptr;
    EXPECT_EQ(m_archive->ExtractEntry(L"bzip2", &path, 0), ZipResult::kUnsupportedMethod);

    IEosStream* stream = nullptr;
    EXPECT_EQ(m_archive->ReadEntry(L"dup", &stream, 1), 9990327);
    EXPECT_EQ(m_archive->ReadEntry(L"none", &stream, 0), ZipResult::kNoEntry);
    EXPECT_EQ(m_archive->ReadEntry(nullptr, &stream, 0), ZipResult::kNoEntry);
    EXPECT_EQ(m_archive->ExtractEntry(L"none", &path, 0), ZipResult::kNoEntry);
}

TEST_F(ZipArchiveTest, ExtractionStaysInTheWorkFolder)
{
    const Bytes body = SampleText(70000, 6);
    CZipWriter zip;
    zip.AddDeflated("../../escape.txt", body);
    zip.AddStored("dir/../../../etc/absolute", "abs");
    zip.AddStored("plain.txt", "plain");
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);

    const std::string workPrefix = m_work + "/";
    for (const char* name : {"../../escape.txt", "dir/../../../etc/absolute", "plain.txt"}) {
        const wchar_t* path = nullptr;
        ASSERT_EQ(m_archive->ExtractEntry(Wide(name).c_str(), &path, 0), kOk) << name;
        const std::string extracted = Narrow(path);
        EXPECT_EQ(extracted.rfind(workPrefix, 0), 0u) << extracted;
        EXPECT_EQ(extracted.find(".."), std::string::npos) << extracted;
        EXPECT_EQ(extracted.find('/', workPrefix.size()), std::string::npos) << extracted;
    }
    EXPECT_FALSE(FileExists(Wide(m_folder + "/escape.txt").c_str()));

    // Extracting again hands out the same file without writing it again.
    const wchar_t* path = nullptr;
    ASSERT_EQ(m_archive->ExtractEntry(L"../../escape.txt", &path, 0), kOk);
    const std::string first = Narrow(path);
    EXPECT_EQ(FileBytes(first), body);
    WriteFileBytes(first, Text("changed"));
    path = nullptr;
    ASSERT_EQ(m_archive->ExtractEntry(L"../../escape.txt", &path, 0), kOk);
    EXPECT_EQ(Narrow(path), first);
    EXPECT_EQ(FileBytes(first), Text("changed"));

    // Discarding removes the file; the next extraction writes a new one.
    m_archive->DiscardExtracted(L"../../escape.txt");
    EXPECT_FALSE(FileExists(Wide(first).c_str()));
    path = nullptr;
    ASSERT_EQ(m_archive->ExtractEntry(L"../../escape.txt", &path, 0), kOk);
    const std::string second = Narrow(path);
    EXPECT_EQ(FileBytes(second), body);

    // To a path the caller names.
    const std::string target = m_folder + "/copy.txt";
    const std::wstring wideTarget = Wide(target);
    const wchar_t* given = wideTarget.c_str();
    ASSERT_EQ(m_archive->ExtractEntry(L"plain.txt", &given, 0), kOk);
    EXPECT_EQ(FileBytes(target), Text("plain"));
    const wchar_t* empty = L"";
    EXPECT_EQ(m_archive->ExtractEntry(L"plain.txt", &empty, 0), kInvalidArgument);

    // Closing the archive removes what it extracted.
    m_archive.reset();
    EXPECT_FALSE(FileExists(Wide(second).c_str()));
    EXPECT_TRUE(FileExists(wideTarget.c_str()));
}

TEST_F(ZipArchiveTest, CopyStreamToFile)
{
    const std::string source = m_folder + "/source.bin";
    const std::string target = m_folder + "/target.bin";
    const Bytes content = SampleNoise(100000, 11);
    WriteFileBytes(source, content);
    ASSERT_EQ(CopyStreamToFile(Wide(target).c_str(), nullptr, Wide(source).c_str()), kOk);
    EXPECT_EQ(FileBytes(target), content);
    EXPECT_NE(CopyStreamToFile(Wide(target).c_str(), nullptr, L""), kOk);
    EXPECT_FALSE(FileExists(Wide(target).c_str()));
    EXPECT_NE(CopyStreamToFile(Wide(target).c_str(), nullptr, Wide(m_folder + "/none").c_str()), kOk);
    EXPECT_FALSE(FileExists(Wide(target).c_str()));
}

// The archives of these tests are real ZIP files: another reader lists and
// unpacks them the same way.
TEST_F(ZipArchiveTest, TestArchivesAgreeWithBsdtar)
{
    if (std::system("command -v bsdtar >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "bsdtar is not installed";
    const Bytes deflated = SampleText(50000, 12);
    CZipWriter zip;
    zip.AddStored("mimetype", "application/epub+zip");
    zip.AddDeflated("OEBPS/a.xhtml", deflated, true);
    zip.AddDeflated("OEBPS/b.xhtml", Text("short"));
    ASSERT_EQ(OpenBytes(zip.Finish()), kOk);

    std::string listing;
    FILE* pipe = popen(("bsdtar -tf '" + m_path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256];
    while (std::fgets(line, sizeof line, pipe))
        listing += line;
    EXPECT_EQ(pclose(pipe), 0) << listing;
    EXPECT_EQ(listing, "mimetype\nOEBPS/a.xhtml\nOEBPS/b.xhtml\n");

    const std::string out = m_folder + "/bsdtar_a.xhtml";
    ASSERT_EQ(std::system(("bsdtar -xOf '" + m_path + "' OEBPS/a.xhtml > '" + out + "'").c_str()), 0);
    EXPECT_EQ(FileBytes(out), deflated);
    EXPECT_EQ(ReadMember("OEBPS/a.xhtml"), deflated);
}

TEST_F(ZipArchiveTest, ScanOverAMemoryStream)
{
    CZipWriter zip;
    zip.AddDeflated("doc.xml", SampleText(1000, 2), true);
    const Bytes bytes = zip.Finish();
    const std::wstring work = Wide(m_work);
    CZipArchive archive(ZipArchiveParam{work.c_str(), 0});
    ASSERT_EQ(archive.Scan(MakeGrowable(bytes, kEosOpenNone), ZipOwnership::kRelease), kOk);
    ZipEntryInfo info{};
    ASSERT_EQ(archive.FindEntry(L"doc.xml", &info), kOk);
    EXPECT_EQ(info.uncompressedSize, 1000u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
