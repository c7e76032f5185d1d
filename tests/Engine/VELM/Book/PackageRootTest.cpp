/*
 * Checks the root part of a package, which lists its documents with their IDs, root paths,
 * revision tracks and security parts. The fixture's Read binds XML into a root object under the
 * schema of a version, and Written turns a root back into XML, so the tests can compare both
 * directions. Further tests cover the combinations of version and profile that the writer refuses,
 * and the editing of entries by index. Lookups outside the list give an empty path or null, while
 * edits there return an error code.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

class PackageRootTest : public VelmBookTest {
protected:
    // The root part read from the XML with the full schema of its version.
    std::unique_ptr<CXEKPackageRoot> Read(const std::string& xml, int version = 0x102)
    {
        Write(L"/__main.xml", xml);
        // The schema set depends on the format, so this has to come before GetMainSchema is asked
        // for. The part is overwritten on each call, but roots read earlier are already bound and
        // stay usable.
        m_context.SetFormat(version, 16);
        auto root = std::make_unique<CXEKPackageRoot>();
        root->SetContext(&m_context);
        // Bind returns the log as text, and an empty one means that nothing in the XML was refused
        // or reported.
        EXPECT_EQ(Bind(L"/__main.xml", m_context.GetSchemaSet()->GetMainSchema(), root.get()), L"");
        return root;
    }

    // Hands the writer's code back through result, so that refusals can be tested too. The text is
    // empty in that case, and the stream is released either way.
    std::string Written(CXEKPackageRoot& root, int version, int profile, int saveAs, int* result)
    {
        IEosStream* stream = nullptr;
        EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
        *result = root.EnsureElement()->Write(stream, version, profile, saveAs);
        std::string text;
        if (*result == 0) {
            stream->Open(kEosOpenRead);
            unsigned char* bytes = nullptr;
            int64_t length = 0;
            EXPECT_EQ(LoadStream(stream, &bytes, &length), 0);
            text.assign(reinterpret_cast<char*>(bytes), size_t(length));
            delete[] bytes;
        }
        ReleaseStream(&stream);
        return text;
    }
};

// Two tracks stand before the first body and none before the second. The IDs differ in case, and
// the paths come with and without a leading slash and with dot segments, to show how they are
// normalized.
const std::string kTwoTracks =
    "<RevisionTrack><DocRevision PhysicalSeqNumber='1' RevisionNumber='1'/></RevisionTrack>"
    "<RevisionTrack><DocRevision PhysicalSeqNumber='4' RevisionNumber='2'/>"
    "<DocRevision PhysicalSeqNumber='5' RevisionNumber='3'/></RevisionTrack>"
    "<DocBody><SecDescription>Doc_0/Sec.xml</SecDescription><DocInfo><DocID>ab12</DocID></DocInfo>"
    "<DocRoot>/Doc_0/Document.xml</DocRoot></DocBody>"
    "<DocBody><DocInfo><DocID>CD34</DocID></DocInfo><DocRoot>Doc_1/./x/../Document.xml</DocRoot></DocBody>";

TEST_F(PackageRootTest, EntriesQueriesAndRevisionTracks)
{
    auto root = Read(VelmRootXml("1.2", kTwoTracks, "velm_full"));
    // The subset type was given in lower case here. It is recognized all the same, and the writer
    // puts it out as VELM_Full.
    EXPECT_EQ(root->subsetType, 16);
    ASSERT_EQ(root->GetDocCount(), 2);
    CWideString path;
    root->GetDocRootPath(1, path);
    // The dot and the pair x/.. are resolved and a leading slash is added:
    // Doc_1/./x/../Document.xml becomes /Doc_1/Document.xml.
    EXPECT_EQ(path, L"/Doc_1/Document.xml");
    root->GetSecDescriptionPath(0, path);
    EXPECT_EQ(path, L"/Doc_0/Sec.xml");
    // The string still holds the path from the call before, so an index past the end has to clear
    // it.
    root->GetDocRootPath(2, path);
    EXPECT_TRUE(path.IsEmpty());
    // IDs are compared without regard to case. An empty ID finds nothing.
    EXPECT_EQ(root->FindDocByID(CWideString(L"cd34")), 1);
    EXPECT_EQ(root->FindDocByID(CWideString(L"none")), -1);
    EXPECT_EQ(root->FindDocByID(CWideString()), -1);
    // The second track belongs to the first body; the first is discarded.
    CXEKDocRevision* track = root->GetDocRevision(0);
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->GetMaxRevisionNumber(), 3);
    // The track pairs physical number 4 with revision 2, and 5 with 3. A lookup by either number
    // gives the other, and 0 when there is no such pair.
    EXPECT_EQ(track->FindRevisionNumber(5), 3);
    EXPECT_EQ(track->FindPhysicalSeqNumber(2), 4);
    EXPECT_EQ(track->FindRevisionNumber(0), 0);
    EXPECT_EQ(track->FindPhysicalSeqNumber(-1), 0);
    EXPECT_EQ(root->GetDocRevision(1), nullptr);
    EXPECT_EQ(root->GetDocEntry(-1), nullptr);
}

TEST_F(PackageRootTest, WritesWhatItReadsPerVersion)
{
    for (const char* version : {"1.0", "1.1", "1.2"}) {
        SCOPED_TRACE(version);
        // The third character of the version text picks the code, so "1.1" gives 0x101.
        const int code = version[2] == '0' ? 0x100 : version[2] == '1' ? 0x101 : 0x102;
        auto root = Read(VelmRootXml(version, kTwoTracks), code);
        int result = -1;
        const std::string xml = Written(*root, root->version, root->subsetType, 0, &result);
        ASSERT_EQ(result, 0);
        EXPECT_NE(xml.find(std::string("Version=\"") + version + "\" PhysicalModel=\"VPK\" SubsetType=\"VELM_Full\""),
                  std::string::npos)
            << xml;
        EXPECT_NE(xml.find("<RevisionTrack><DocRevision PhysicalSeqNumber=\"4\" RevisionNumber=\"2\"/>"),
                  std::string::npos)
            << xml;
        EXPECT_NE(xml.find("<SecDescription>Doc_0/Sec.xml</SecDescription>"), std::string::npos) << xml;
        // Paths are written in their normalized form and without the leading slash.
        EXPECT_NE(xml.find("<DocRoot>Doc_1/Document.xml</DocRoot>"), std::string::npos) << xml;
        // Read back, the same entries.
        auto again = Read(xml, code);
        // Reads the writer's own output with the same schema, so anything the schema does not
        // accept would show up in the log check of Read.
        ASSERT_EQ(again->GetDocCount(), 2);
        EXPECT_EQ(again->GetDocInfo(1)->docID, L"CD34");
        EXPECT_EQ(again->GetDocRevision(0)->GetMaxRevisionNumber(), 3);
        // Save-as leaves the tracks and the security part's path out.
        const std::string saved = Written(*root, code, 16, 1, &result);
        ASSERT_EQ(result, 0);
        EXPECT_EQ(saved.find("RevisionTrack"), std::string::npos);
        EXPECT_EQ(saved.find("SecDescription"), std::string::npos);
    }
}

TEST_F(PackageRootTest, WriterRefusals)
{
    auto root = Read(VelmRootXml("1.2"));
    struct Case {
        const char* name;
        int version;
        int profile;
        int result;
    };
    // Profile 8 depends on the version, being refused for 0x100 and accepted for 0x101. Profiles 2
    // and 4 are refused in 0x102, and an unknown version has a code of its own.
    const Case cases[] = {
        {"profile 8 before 1.1", 0x100, 8, 20840290}, {"profile 8 from 1.1", 0x101, 8, 0},
        {"profile 2", 0x102, 2, 3001},                {"profile 4", 0x102, 4, 3001},
        {"version 1.3", 0x103, 16, 3002},             {"profile 1", 0x100, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at a value that no case expects, so a call that never set the result could not
        // pass for success.
        int result = -1;
        Written(*root, c.version, c.profile, 0, &result);
        EXPECT_EQ(result, c.result);
    }
    // A root without any document cannot be written, even with a valid version and profile.
    CXEKPackageRoot empty;
    int result = -1;
    Written(empty, 0x102, 16, 0, &result);
    EXPECT_EQ(result, 20840303);
}

TEST_F(PackageRootTest, EditingTheEntries)
{
    CXEKPackageRoot root;
    root.SetContext(&m_context);
    CXEKPackageRootElement* edit = root.EnsureElement();
    // An empty path is refused before an entry is made, so the count stays 0.
    EXPECT_EQ(edit->InsertDocument(0, CWideString()), 20840077);
    EXPECT_EQ(root.GetDocCount(), 0);
    ASSERT_EQ(edit->InsertDocument(0, CWideString(L"/Doc_1/Document.xml")), 0);
    // Both documents go in at position 0, so the second one pushes the first to index 1.
    ASSERT_EQ(edit->InsertDocument(0, CWideString(L"/Doc_0/Document.xml")), 0);
    EXPECT_TRUE(edit->IsModified());
    CWideString path;
    root.GetDocRootPath(0, path);
    EXPECT_EQ(path, L"/Doc_0/Document.xml");
    ASSERT_NE(root.GetDocInfo(1), nullptr);
    // An inserted document gets its metadata and a new 32-digit ID along with the entry.
    EXPECT_EQ(root.GetDocInfo(1)->docID.GetLength(), 32);
    EXPECT_NE(root.GetDocInfo(0)->docID, root.GetDocInfo(1)->docID);
    // Revision numbers are given out from 1 in the order of the calls: physical number 7 becomes
    // revision 1 and 9 becomes revision 2.
    EXPECT_EQ(edit->AddRevision(1, 7), 0);
    EXPECT_EQ(edit->AddRevision(1, 9), 0);
    EXPECT_EQ(root.GetDocRevision(1)->FindRevisionNumber(7), 1);
    EXPECT_EQ(root.GetDocRevision(1)->FindRevisionNumber(9), 2);
    EXPECT_EQ(edit->AddRevision(2, 1), 1);
    // A pair containing 0 is refused; 0 is what the lookups return for a number they do not find.
    EXPECT_EQ(root.GetDocRevision(1)->EnsureElement()->AddPair(XEKRevisionPair{0, 3}), 20840043);
    auto* part = new CXEKSecurityPart(&m_context, CWideString(L"/Doc_0/Sec.xml"), CWideString(), 1, 0);
    // The index is checked first: 5 is past the two entries and gives 1.
    EXPECT_EQ(edit->SetSecurityPart(5, nullptr), 1);
    // Besides keeping the part, the entry takes over its path, which is what GetSecDescriptionPath
    // returns next.
    ASSERT_EQ(edit->SetSecurityPart(0, part), 0);
    root.GetSecDescriptionPath(0, path);
    EXPECT_EQ(path, L"/Doc_0/Sec.xml");
    EXPECT_EQ(root.GetSecurityPart(0), part);
    // Clears the pointer in the entry, so the part must not be used through this root afterwards.
    root.ReleaseSecurityPart(0);
    EXPECT_EQ(root.GetDocEntry(0)->securityPart, nullptr);
}

}  // namespace ORVIA_UNITY_ID
