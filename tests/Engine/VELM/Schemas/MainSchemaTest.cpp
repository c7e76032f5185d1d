/*
 * Tests the reading of the package root part and the schema sets behind it. LoadRoot reads the
 * part twice: a header pass takes the version and profile from the root's attributes, these set
 * the format of m_context, and the full pass then binds the part with the schema set they select.
 * The tests cover versions, odd headers, bodies with revision tracks, and missing or repeated
 * items. The last ones work on the schema sets themselves, including two threads that build and
 * bind at the same time.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "Engine/VELM/Binding/ElementDesc.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

class MainSchemaTest : public VelmBookTest {
protected:
    // Both passes over "/__main.xml": the header gives version and profile,
    // which choose the schema set of the full pass.
    std::wstring LoadRoot(CXEKPackageRoot& root, int* result = nullptr)
    {
        // Used for the first pass only; root gets its values from the second pass.
        CXEKPackageRoot header;
        std::wstring log = Bind(L"/__main.xml", CXEKSchemaSet::GetMainHeaderSchema(), &header);
        // Must come between the passes, since GetSchemaSet below returns the set for the format
        // given here.
        m_context.SetFormat(header.version, header.subsetType);
        // Kept for the tests, because header is gone once the function returns.
        headerVersion = header.version;
        headerProfile = header.subsetType;
        root.SetContext(&m_context);
        const std::wstring full = Bind(L"/__main.xml", m_context.GetSchemaSet()->GetMainSchema(), &root, result);
        // The divider appears only if both passes logged something, so a log without it comes from
        // a single pass.
        return log + (log.empty() || full.empty() ? L"" : L" | ") + full;
    }

    int32_t headerVersion = 0;
    int32_t headerProfile = 0;
};

// Holds items that depend on the version: of the three tested, ModifierInfo binds only at 0x102,
// and CustomInfo at 0x101 and 0x102. Cover goes through Res and back, so its path has to be
// resolved.
const char kDocInfo[] = "<DocInfo><DocID>D1</DocID><Title>T</Title><CreatorInfo><Creator>C</Creator>"
                        "<CreationDate>2020</CreationDate><Version>1</Version></CreatorInfo>"
                        "<ModifierInfo><Modifier>M</Modifier><ModDate>2021</ModDate><Version>2</Version>"
                        "</ModifierInfo><Cover>Res/../cover.png</Cover>"
                        "<CustomInfo ItemName='a' ItemValue='1'/><CustomInfo ItemName='b' ItemValue='2'/>"
                        "<Metadata>meta.xml</Metadata></DocInfo>";

TEST_F(MainSchemaTest, TwoPassesBindTheWholeRootInEachVersion)
{
    // Version 1.2 becomes 0x102, with the major number in the high byte and the minor in the low
    // one. The lower-case profile velm_p is accepted too and gives 2.
    const struct {
        const char* version;
        const char* profile;
        int32_t expectedVersion;
        int32_t expectedProfile;
        // At 1.0 both CustomInfo elements are reported and skipped, so none is bound, yet the part
        // still loads.
        size_t customInfo;
        bool modifier;
        const wchar_t* log;
    } cases[] = {
        {"1.2", "VELM_Full", 0x102, 16, 2, true, L""},
        {"1.1", "VELM_A", 0x101, 1, 2, false, L"2:1003:ModifierInfo@/__main/DocBody/DocInfo"},
        {"1.0", "velm_p", 0x100, 2, 0, false,
         L"2:1003:ModifierInfo@/__main/DocBody/DocInfo; 2:1003:CustomInfo@/__main/DocBody/DocInfo; "
         L"2:1003:CustomInfo@/__main/DocBody/DocInfo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        Write(L"/__main.xml", VelmRootXml(c.version,
                                          std::string("<DocBody><SecDescription>Doc_0/Sec.xml</SecDescription>"
                                                      "<DocRoot>./Doc_0/Document.xml</DocRoot>") +
                                              kDocInfo + "</DocBody>",
                                          c.profile));
        CXEKPackageRoot root;
        int result = -1;
        EXPECT_EQ(LoadRoot(root, &result), c.log);
        EXPECT_EQ(result, 0);
        EXPECT_EQ(headerVersion, c.expectedVersion);
        EXPECT_EQ(headerProfile, c.expectedProfile);
        // Asking for the same version and profile gives the very set the context uses, so sets can
        // be compared by pointer.
        EXPECT_EQ(m_context.GetSchemaSet(), CXEKSchemaSet::Get(c.expectedVersion, c.expectedProfile));
        EXPECT_EQ(root.version, c.expectedVersion);
        EXPECT_EQ(root.physicalModel, 1);
        ASSERT_NE(root.docBody, nullptr);
        ASSERT_EQ(root.docBody->size(), 1u);
        const CXEKDocEntry* entry = root.docBody->front();
        EXPECT_EQ(entry->GetParent(), &root);
        EXPECT_EQ(entry->GetContext(), &m_context);
        // Resolved from the root part at the top of the package, so ./Doc_0/Document.xml becomes
        // /Doc_0/Document.xml.
        EXPECT_EQ(entry->docRoot, L"/Doc_0/Document.xml");
        EXPECT_EQ(entry->secDescription, L"/Doc_0/Sec.xml");
        ASSERT_NE(entry->docInfo, nullptr);
        const CXEKDocInfo& info = *entry->docInfo;
        EXPECT_EQ(info.docID, L"D1");
        EXPECT_EQ(info.title, L"T");
        // Res/../cover.png loses both Res and the step back.
        EXPECT_EQ(info.cover, L"/cover.png");
        EXPECT_EQ(info.metadata, L"/meta.xml");
        ASSERT_NE(info.creatorInfo, nullptr);
        EXPECT_EQ(info.creatorInfo->creationDate, L"2020");
        EXPECT_EQ(info.modifierInfo != nullptr, c.modifier);
        EXPECT_EQ(info.customInfo != nullptr ? info.customInfo->size() : 0, c.customInfo);
        if (c.customInfo == 2) {
            EXPECT_EQ((*info.customInfo)[1].itemName, L"b");
            EXPECT_EQ((*info.customInfo)[1].itemValue, L"2");
        }
    }
}

TEST_F(MainSchemaTest, HeaderPassReadsOnlyTheRootAttributes)
{
    // A third number in Version is ignored, so 1.1.7 gives 0x101. Both 3 and 1.256 are refused and
    // leave version at 0; a minor of 256 would not fit in the low byte.
    const struct {
        std::string xml;
        int32_t version;
        int32_t model;
        int32_t profile;
        // A refused Version counts as missing too: 1022 is followed by 1009 for the same
        // attribute, and the part then fails with 3:1001.
        const wchar_t* log;
    } cases[] = {
        {VelmRootXml("1.2"), 0x102, 1, 16, L""},
        {"<__main Version='1.1.7' PhysicalModel='zip' SubsetType='OFD'><Anything/></__main>", 0x101, 0, 1, L""},
        {"<__main Version='3' PhysicalModel='VPK' SubsetType='VELM_M' Extra='1'/>", 0, 1, 8,
         L"2:1022:Version@/__main; 2:1002:Extra@; 2:1009:Version@; 3:1001:@"},
        {"<__main Version='1.256' PhysicalModel='VPK'/>", 0, 1, 16,
         L"2:1022:Version@/__main; 2:1009:Version@; 2:1009:SubsetType@; 3:1001:@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        Write(L"/__main.xml", c.xml);
        CXEKPackageRoot header;
        int result = -1;
        const std::wstring log = Bind(L"/__main.xml", CXEKSchemaSet::GetMainHeaderSchema(), &header, &result);
        EXPECT_EQ(log, c.log);
        EXPECT_EQ(header.version, c.version);
        // The other attributes are stored even if Version was refused: in the third row model 1
        // and profile 8 are still there.
        EXPECT_EQ(header.physicalModel, c.model);
        EXPECT_EQ(header.subsetType, c.profile);
        // The header schema describes no children, so elements below the root are passed over
        // without a log entry, as with Anything in the second row.
        EXPECT_EQ(header.docBody, nullptr);
    }
}

TEST_F(MainSchemaTest, DocBodiesAndRevisionTracks)
{
    // Order matters here: two tracks, two bodies, then two faulty tracks. The second track has two
    // revisions where the first has one, which lets the test tell them apart.
    const std::string body = "<RevisionTrack><DocRevision PhysicalSeqNumber='1' RevisionNumber='1'/></RevisionTrack>"
                             "<RevisionTrack><DocRevision PhysicalSeqNumber='2' RevisionNumber='3'/>"
                             "<DocRevision PhysicalSeqNumber='4' RevisionNumber='5'/></RevisionTrack>"
                             "<DocBody><DocRoot>/A/Document.xml</DocRoot><DocInfo><DocID>A</DocID></DocInfo></DocBody>"
                             "<DocBody><DocRoot>B/../B/Document.xml</DocRoot><DocInfo><DocID>B</DocID></DocInfo>"
                             "</DocBody>"
                             "<RevisionTrack><DocRevision PhysicalSeqNumber='0' RevisionNumber='1'/></RevisionTrack>"
                             "<RevisionTrack/>";
    Write(L"/__main.xml", VelmRootXml("1.2", body));
    CXEKPackageRoot root;
    int result = -1;
    // A track with a number below 1 fails its end check; an empty one lacks
    // its required pair. Neither reaches the root.
    EXPECT_EQ(LoadRoot(root, &result),
              L"2:1023:RevisionTrack@/__main/RevisionTrack; 2:1010:DocRevision@/__main/RevisionTrack");
    EXPECT_EQ(result, 0);
    ASSERT_NE(root.docBody, nullptr);
    ASSERT_EQ(root.docBody->size(), 2u);
    const CXEKDocEntry* first = (*root.docBody)[0];
    const CXEKDocEntry* second = (*root.docBody)[1];
    EXPECT_EQ(first->docRoot, L"/A/Document.xml");
    // A step back inside the path is resolved, so B/../B gives /B; the first path already starts
    // with a slash and stays as it is.
    EXPECT_EQ(second->docRoot, L"/B/Document.xml");
    EXPECT_TRUE(first->secDescription.IsEmpty());
    // Only the last track before the first body is taken; the other is gone,
    // and the second body finds none.
    ASSERT_NE(first->revision, nullptr);
    ASSERT_EQ(first->revision->docRevision->size(), 2u);
    EXPECT_EQ((*first->revision->docRevision)[1].revisionNumber, 5);
    EXPECT_EQ(second->revision, nullptr);
    ASSERT_NE(root.revisionTrack, nullptr);
    // The list itself remains but is empty: one track went to the first body and the others were
    // discarded.
    EXPECT_TRUE(root.revisionTrack->empty());
}

TEST_F(MainSchemaTest, MissingAndDuplicateItems)
{
    // In the row without DocID the fault climbs: DocInfo is dropped, so DocBody lacks DocInfo as
    // well as DocRoot, is dropped too, and leaves the root without its required body. A repeated
    // DocRoot or DocID is only reported, and the part still loads.
    const struct {
        std::string xml;
        // Only zero or not zero counts; the 1 stands for any failure.
        int result;
        const wchar_t* log;
    } cases[] = {
        {VelmRootXml("1.2", "<Other/>"), 1, L"2:1003:Other@/__main; 2:1010:DocBody@; 3:1001:@"},
        {VelmRootXml("1.2", "<DocBody><DocRoot>a</DocRoot><DocRoot>b</DocRoot><DocInfo><DocID>x</DocID><DocID>y"
                            "</DocID></DocInfo></DocBody>"),
         0, L"2:1008:DocRoot@/__main/DocBody; 2:1008:DocID@/__main/DocBody/DocInfo"},
        {VelmRootXml("1.2", "<DocBody><DocInfo><Title>t</Title></DocInfo></DocBody>"), 1,
         L"2:1010:DocID@/__main/DocBody/DocInfo; 2:1010:DocRoot@; 2:1010:DocInfo@/__main/DocBody; 2:1010:DocBody@; "
         L"3:1001:@"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        Write(L"/__main.xml", c.xml);
        CXEKPackageRoot root;
        int result = -1;
        EXPECT_EQ(LoadRoot(root, &result), c.log);
        EXPECT_EQ(result != 0, c.result != 0) << result;
    }
}

TEST(CXEKSchemaSetTest, SetsPerVersionAndProfile)
{
    CXEKSchemaSet* v11 = CXEKSchemaSet::Get(0x101, 16);
    CXEKSchemaSet* v12 = CXEKSchemaSet::Get(0x102, 16);
    EXPECT_NE(v11, v12);
    EXPECT_EQ(CXEKSchemaSet::Get(0x102, 16), v12);
    EXPECT_NE(CXEKSchemaSet::Get(0x102, 1), v12);
    // Both calls must give the same pointer: the set keeps its schema instead of building a new
    // one for each caller.
    EXPECT_EQ(v12->GetMainSchema(), v12->GetMainSchema());
    EXPECT_STREQ(CXEKSchemaSet::GetMainHeaderSchema()->GetName(), L"__main");
    // The three are Version, PhysicalModel and SubsetType, the attributes that the header pass
    // reads.
    EXPECT_EQ(CXEKSchemaSet::GetMainHeaderSchema()->GetAttributes().size(), 3u);
    EXPECT_TRUE(CXEKSchemaSet::GetMainHeaderSchema()->GetChildren().empty());
}

} // namespace

namespace {

// Parts of two format versions bound on two threads at once, each through
// sets nobody built before: the registry and the first builds are shared.
TEST(CXEKSchemaSetTest, TwoThreadsBuildAndBindAtOnce)
{
    // Both threads read this one string by reference, so it must live until they are joined.
    const std::string xml = VelmRootXml("1.1");
    auto load = [&xml](int32_t version, int32_t profile, int* failures) {
        for (int round = 0; round < 20; ++round) {
            // A new profile number in each round, 1000 to 1019, makes Get supply a set that no
            // earlier round of this thread used.
            CXEKSchemaSet* set = CXEKSchemaSet::Get(version, profile + round);
            // The array is there for its calls: asking for all four schemas makes this thread take
            // part in building them. Only roots[1] is then used to parse.
            const CXEKElementDesc* roots[] = {CXEKSchemaSet::GetMainHeaderSchema(), set->GetMainSchema(),
                                              set->GetDocumentSchema(), set->GetPageSchema()};
            CXEKPackageRoot root;
            CXEKDiagLog log;
            // root, log, handler and parser belong to the round, so the threads have in common the
            // text, the set registry and the header schema.
            CXEKSaxHandler handler(roots[1], &root, &log);
            CXEKExpatPartParser parser;
            parser.SetHandler(&handler);
            // The text says version 1.1, yet the second thread binds it with 0x102 sets: no header
            // pass runs here, and the handler follows the schema it is given.
            if (parser.ParseBuffer(xml.data(), static_cast<int64_t>(xml.size())) != 0 || root.docBody == nullptr)
                ++*failures;
            (void)roots;
        }
    };
    // One counter for each thread, so they do not write to the same int; the values are read after
    // both joins.
    int failures[2] = {0, 0};
    // The versions differ while the profile numbers are the same, so the two threads fill
    // different sets in one registry.
    std::thread first(load, 0x101, 1000, &failures[0]);
    std::thread second(load, 0x102, 1000, &failures[1]);
    first.join();
    second.join();
    EXPECT_EQ(failures[0], 0);
    EXPECT_EQ(failures[1], 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
