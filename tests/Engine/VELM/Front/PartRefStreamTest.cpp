#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/StreamAdapters.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/PartRef.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

using EngineResult::Location;

const wchar_t kPart[] = L"/Doc_0/Res/image.png";
const std::string kStored = "stored image bytes";

// A model object standing for the holder of the reference.
class CHolder final : public CXEKNode {
public:
    int GetTypeCode() const override { return 15; }
};

// The companion's replacement set to the text, as a caller's record that
// the caller frees: SetData's answer.
int SetText(CXEKPartRefData* data, const std::string& text)
{
    XEKFileData record;
    record.data = new uint8_t[text.size()];
    std::memcpy(record.data, text.data(), text.size());
    record.size = static_cast<uint32_t>(text.size());
    record.SetFileTypeFromPath(CWideString(L"x.png"));
    const int result = data->SetData(&record);
    record.Release();
    return result;
}

std::string ReadAll(IXEKStream* stream, int64_t piece = 5)
{
    std::string out;
    char buffer[64];
    for (;;) {
        const int64_t got = stream->Read(buffer, piece);
        if (got <= 0)
            break;
        out.append(buffer, static_cast<size_t>(got));
    }
    return out;
}

class PartRefStreamTest : public VelmBookTest {
protected:
    void SetUp() override
    {
        VelmBookTest::SetUp();
        Write(kPart, kStored);
        m_holder.SetContext(&m_context);
        m_ref.SetParent(&m_holder);
        m_ref.SetPath(kPart);
    }

    std::string Stored(CVPKPackage& package, const wchar_t* path) { return ReadText(package, path); }

    CHolder m_holder;
    CXEKPartRef m_ref;
};

// Each stream reads the part on its own position; streams given back are
// gone, the others go with the reference.
TEST_F(PartRefStreamTest, StreamsReadTheStoredPartIndependently)
{
    IXEKStream* first = nullptr;
    IXEKStream* second = nullptr;
    ASSERT_EQ(m_ref.CreatePartStream(CXEKPartKey(), &first), 0);
    ASSERT_EQ(m_ref.CreatePartStream(CXEKPartKey(), &second), 0);
    EXPECT_EQ(m_ref.GetOpenStreamCount(), 2);
    char head[6] = {};
    ASSERT_EQ(first->Read(head, 6), 6);
    EXPECT_EQ(ReadAll(second), kStored);
    EXPECT_EQ(std::string(head, 6), kStored.substr(0, 6));
    EXPECT_EQ(ReadAll(first), kStored.substr(6));
    EXPECT_EQ(first->IsReadOnly(), 1);
    EXPECT_EQ(first->Write("x", 1), -1);

    m_ref.RemoveChild(first);
    EXPECT_EQ(m_ref.GetOpenStreamCount(), 1);
    // A stream the reference did not hand out is closed, never deleted.
    CXEKPartStream foreign(nullptr, false);
    m_ref.RemoveChild(&foreign);
    m_ref.RemoveChild(nullptr);
    EXPECT_EQ(m_ref.GetOpenStreamCount(), 1);
    // The package's own reads are not disturbed by the stream left open.
    EXPECT_EQ(Stored(*m_package, kPart), kStored);
}

TEST_F(PartRefStreamTest, StreamsAndReadsFollowTheReplacement)
{
    CXEKPartRefData* data = m_ref.EnsureElement();
    ASSERT_EQ(SetText(data, "new bytes in memory"), 0);
    EXPECT_TRUE(m_ref.IsModified());
    EXPECT_EQ(m_context.GetModifiedNodes().count(&m_ref), 1u);

    IXEKStream* stream = nullptr;
    ASSERT_EQ(m_ref.CreatePartStream(CXEKPartKey(), &stream), 0);
    // A stream handed out reads what it was opened on, also after the
    // replacement it came from is gone.
    ASSERT_EQ(SetText(data, "later bytes"), 0);
    EXPECT_EQ(ReadAll(stream), "new bytes in memory");
    m_ref.RemoveChild(stream);
    ASSERT_EQ(SetText(data, "new bytes in memory"), 0);
    XEKFileData read;
    ASSERT_EQ(m_ref.ReadPart(CXEKPartKey(), &read), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read.data), read.size), "new bytes in memory");
    read.Release();

    // An empty record is refused and the replacement stays.
    XEKFileData empty;
    EXPECT_EQ(data->SetData(&empty), EngineResult::kInvalidArgument);
    EXPECT_EQ(data->SetData(nullptr), EngineResult::kInvalidArgument);
    EXPECT_EQ(data->GetData().size, 19u);

    // A replacement file takes over from the bytes.
    m_scratch.WriteFile("cover.png", "bytes of a file");
    ASSERT_EQ(data->SetPathW(m_scratch.WideJoin("cover.png").c_str()), 0);
    EXPECT_EQ(data->GetData().data, nullptr);
    ASSERT_EQ(m_ref.CreatePartStream(CXEKPartKey(), &stream), 0);
    EXPECT_EQ(ReadAll(stream, 64), "bytes of a file");
    // And the bytes take over from the file.
    ASSERT_EQ(SetText(data, "again"), 0);
    EXPECT_TRUE(data->GetSourcePath().IsEmpty());
}

TEST_F(PartRefStreamTest, StreamFailuresNameTheirStep)
{
    IXEKStream* untouched = reinterpret_cast<IXEKStream*>(&m_holder);
    IXEKStream* stream = untouched;
    EXPECT_EQ(m_ref.CreatePartStream(CXEKPartKey(), nullptr), EngineResult::kInvalidArgument);

    CXEKPartRef missing;
    missing.SetParent(&m_holder);
    missing.SetPath(L"/Doc_0/Res/none.png");
    EXPECT_NE(missing.CreatePartStream(CXEKPartKey(), &stream), 0);
    EXPECT_EQ(stream, untouched);

    CXEKPartRef loose;
    loose.SetPath(kPart);
    EXPECT_EQ(loose.CreatePartStream(CXEKPartKey(), &stream), Location(2091, 181));
    // Marked changed without any replacement: nothing to stream.
    m_ref.EnsureElement()->SetModified();
    EXPECT_EQ(m_ref.CreatePartStream(CXEKPartKey(), &stream), Location(2091, 187));
    EXPECT_EQ(stream, untouched);
    EXPECT_EQ(m_ref.GetOpenStreamCount(), 0);
}

// A save into the document's own package writes the replacement and drops
// it; one into another package keeps it for the next save.
TEST_F(PartRefStreamTest, WritingFollowsTheSaveTarget)
{
    CXEKPartRefData* data = m_ref.EnsureElement();
    // Unchanged, nothing is written.
    CXEKPartRef unchanged;
    unchanged.SetParent(&m_holder);
    unchanged.SetPath(L"/Doc_0/Res/other.png");
    EXPECT_EQ(unchanged.EnsureElement()->WritePart(CXEKPartKey(), CXEKPartKey()), 0);
    EXPECT_EQ(Stored(*m_package, L"/Doc_0/Res/other.png").substr(0, 7), "<error ");

    ASSERT_EQ(SetText(data, "saved bytes"), 0);

    VpkPackagePtr target = MakePackage();
    ASSERT_EQ(target->Create(CWideString(), 16, 0x102, 4, 0), 0);
    m_context.SetTargetPackage(target.get());
    ASSERT_EQ(data->WritePart(CXEKPartKey(), CXEKPartKey()), 0);
    EXPECT_EQ(Stored(*target, kPart), "saved bytes");
    EXPECT_EQ(Stored(*m_package, kPart), kStored);
    EXPECT_TRUE(m_ref.IsModified());
    EXPECT_NE(data->GetData().data, nullptr);

    m_context.SetTargetPackage(nullptr);
    ASSERT_EQ(data->WritePart(CXEKPartKey(), CXEKPartKey()), 0);
    EXPECT_EQ(Stored(*m_package, kPart), "saved bytes");
    EXPECT_FALSE(m_ref.IsModified());
    EXPECT_EQ(m_context.GetModifiedNodes().count(&m_ref), 0u);
    EXPECT_EQ(data->GetData().data, nullptr);
    XEKFileData read;
    ASSERT_EQ(m_ref.ReadPart(CXEKPartKey(), &read), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read.data), read.size), "saved bytes");
    read.Release();
}

TEST_F(PartRefStreamTest, WritingFailuresKeepTheChange)
{
    CXEKPartRefData* data = m_ref.EnsureElement();
    // Changed with nothing held, and no security change to re-encipher for.
    data->SetModified();
    EXPECT_EQ(data->WritePart(CXEKPartKey(), CXEKPartKey()), Location(2091, 363));
    // A replacement file that is gone: the change stays for a later save.
    ASSERT_EQ(data->SetPathW(m_scratch.WideJoin("gone.png").c_str()), 0);
    EXPECT_NE(data->WritePart(CXEKPartKey(), CXEKPartKey()), 0);
    EXPECT_TRUE(m_ref.IsModified());
    EXPECT_FALSE(data->GetSourcePath().IsEmpty());
    EXPECT_EQ(Stored(*m_package, kPart), kStored);

    CXEKPartRef nameless;
    nameless.SetParent(&m_holder);
    ASSERT_EQ(SetText(nameless.EnsureElement(), "x"), 0);
    EXPECT_EQ(nameless.EnsureElement()->WritePart(CXEKPartKey(), CXEKPartKey()), Location(2091, 349));
}

// After a change of the password security every part is written again,
// also one nobody edited.
TEST_F(PartRefStreamTest, ASecurityChangeRewritesUneditedParts)
{
    VpkPackagePtr target = MakePackage();
    ASSERT_EQ(target->Create(CWideString(), 16, 0x102, 4, 0), 0);
    m_context.SetTargetPackage(target.get());
    m_context.SetSecurityChanged(1);
    ASSERT_EQ(m_ref.EnsureElement()->WritePart(CXEKPartKey(), CXEKPartKey()), 0);
    EXPECT_EQ(Stored(*target, kPart), kStored);

    CXEKPartRef missing;
    missing.SetParent(&m_holder);
    missing.SetPath(L"/Doc_0/Res/none.png");
    EXPECT_NE(missing.EnsureElement()->WritePart(CXEKPartKey(), CXEKPartKey()), 0);
}

// A copy that fails leaves the reference naming the part it still has.
TEST_F(PartRefStreamTest, CopiesAdoptTheNewPathOnlyWhenTheyArrive)
{
    VpkPackagePtr other = MakePackage();
    ASSERT_EQ(other->Create(CWideString(), 16, 0x102, 4, 0), 0);
    CXEKDocContext otherContext(L"/tmp");
    ASSERT_EQ(otherContext.SetPackage(other.get()), 0);
    CXEKPartRefData* data = m_ref.EnsureElement();

    EXPECT_EQ(data->CopyPart(0, 0, &otherContext, CWideString()), 0);
    EXPECT_EQ(m_ref.GetPath(), kPart);

    ASSERT_EQ(data->CopyPart(0, 0, &otherContext, CWideString(L"/Doc_1/Res/image.png")), 0);
    EXPECT_EQ(m_ref.GetPath(), L"/Doc_1/Res/image.png");
    EXPECT_EQ(Stored(*other, L"/Doc_1/Res/image.png"), kStored);

    CXEKPartRef missing;
    missing.SetParent(&m_holder);
    missing.SetPath(L"/Doc_0/Res/none.png");
    EXPECT_NE(missing.EnsureElement()->CopyPart(0, 0, &otherContext, CWideString(L"/Doc_1/Res/none.png")), 0);
    EXPECT_EQ(missing.GetPath(), L"/Doc_0/Res/none.png");

    // Without a target the part goes under its own path into the package
    // being written.
    CXEKPartRef own;
    own.SetParent(&m_holder);
    own.SetPath(kPart);
    VpkPackagePtr target = MakePackage();
    ASSERT_EQ(target->Create(CWideString(), 16, 0x102, 4, 0), 0);
    m_context.SetTargetPackage(target.get());
    ASSERT_EQ(own.EnsureElement()->CopyPart(0, 0, nullptr, CWideString(L"/ignored.png")), 0);
    EXPECT_EQ(Stored(*target, kPart), kStored);
    EXPECT_EQ(own.GetPath(), kPart);
    m_context.SetTargetPackage(nullptr);

    // Moving into another document copies under the copy folder.
    const XEKPartCopyInfo copy{L"/Doc_2/Res/", 0, 0};
    own.EnsureElement()->SetContext(&otherContext, &copy);
    EXPECT_EQ(own.GetContext(), &otherContext);
    EXPECT_EQ(own.GetPath(), L"/Doc_2/Res/image.png");
    EXPECT_EQ(Stored(*other, L"/Doc_2/Res/image.png"), kStored);
}

TEST(PartRefPathTest, WrittenPathsResolveAgainstTheHoldersFolder)
{
    struct Case {
        const wchar_t* written;
        const wchar_t* folder;
        const wchar_t* resolved;
        bool inside;
    };
    const Case cases[] = {
        {L"Res/a.png", L"/Doc_0/Pages/Page_0/", L"/Doc_0/Pages/Page_0/Res/a.png", true},
        {L"../../Res/./a.png", L"/Doc_0/Pages/Page_0/", L"/Doc_0/Res/a.png", true},
        {L"/Doc_1/a.png", L"/Doc_0/", L"/Doc_1/a.png", true},
        {L"\\Doc_1\\a.png", L"/Doc_0/", L"/Doc_1/a.png", true},
        {L"../../../a.png", L"/Doc_0/", L"/a.png", false},
    };
    for (const Case& c : cases) {
        CXEKPartRef ref;
        ref.SetPath(c.written);
        EXPECT_EQ(ref.ResolvePath(CWideString(c.folder)), c.inside) << ref.GetPath().GetString();
        EXPECT_EQ(ref.GetPath(), c.resolved) << c.written;
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
