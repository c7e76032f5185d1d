/*
 * Tests how security and signature parts are read from XML, by checking both the objects built and
 * the diagnostics logged. Inputs are short XML strings written to fixed paths through the fixture,
 * then loaded with a format version set on the shared context. The tests compare the log text
 * added by a load with an expected string, so a fault that is reported but tolerated can be told
 * from one that makes the load fail. The first test walks a full security part down to the
 * signature it refers to, the second feeds faulty security parts, and the third loads signature
 * parts directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// The folder of this path, /Doc_0/, is the base against which relative names inside the security
// part are resolved.
const wchar_t kSec[] = L"/Doc_0/Sec.xml";
// Must stay equal to that folder plus the SignatureFile text used in the XML: /Doc_0/ and
// Signs/Sign_0/Signature.xml. Otherwise the entry would not find its data.
const wchar_t kSign[] = L"/Doc_0/Signs/Sign_0/Signature.xml";

// A signature part; body replaces the children after the root's start.
std::string SignaturePart(const std::string& body = "")
{
    // An empty body selects the full default set of children, so this helper cannot build a root
    // without children. The parentheses around the conditional are needed because + binds tighter
    // than ?:.
    return "<?xml version='1.0' encoding='UTF-8'?><BinarySignature ID='1'>" +
           (body.empty() ? "<DigestMethod>SHA-256</DigestMethod><DigestValue>ZGlnZXN0</DigestValue>"
                           "<SignatureMethod>rsa</SignatureMethod><SignatureValue>c2lnbmF0dXJl</SignatureValue>"
                           "<CertificationType>X509</CertificationType><CertificationData>Y2VydA==</CertificationData>"
                           "<RelatedList><RelatedPage>3</RelatedPage><RelatedAnchor>a1</RelatedAnchor></RelatedList>"
                           "<ExtData>x</ExtData>"
                         : body) +
           "</BinarySignature>";
}

// The two segments differ on purpose: the first has its own EncryptMethod, two components and a
// list of ranges, the second only a range written backwards. Signature is the one element whose
// acceptance depends on the format version.
const char kSecurity[] =
    "<Security ID='9'><DigestMethod>SHA-256</DigestMethod><EncryptMethod>AES-128-CTR</EncryptMethod>"
    "<EncryptMode>1</EncryptMode><SegmentDescription><SegmentMethod>PageRange</SegmentMethod><SegmentTable>"
    "<Segment SegID='1' PageRange='[1-3 7]' EncryptMethod='AES-128-CBC'><Component>Text</Component>"
    "<Component>Res/b.xml</Component></Segment><Segment SegID='2' PageRange='[12-10]'/></SegmentTable>"
    "</SegmentDescription><LocalSecurity><PwdMethod>PBKDF2</PwdMethod><AdminPassword>YQ==</AdminPassword>"
    "<UserPassword>dQ==</UserPassword><RightsObject><Print/></RightsObject><CKEncryptMethod>AES-128-CBC"
    "</CKEncryptMethod><ECK>ZWNr</ECK></LocalSecurity>"
    "<Signature ID='5' Type='Binary' RevisionNumber='2' TimeStamp='2020-01-01'>"
    "<SignatureFile>Signs/Sign_0/Signature.xml</SignatureFile></Signature></Security>";

// Adds a loader for security parts to the book fixture, which supplies the file writing, the
// context and the log reading.
class SecuritySchemaTest : public VelmBookTest {
protected:
    // Returns the diagnostics as text and hands the load's return code back through result, so a
    // caller can check both from one call. The caller owns the part and can inspect it afterwards.
    std::wstring Load(int32_t version, const std::string& xml, CXEKSecurityPart& security, int* result)
    {
        Write(kSec, xml);
        // The version has to be set before the load, since it decides which elements are accepted.
        m_context.SetFormat(version, 16);
        security.SetContext(&m_context);
        // The ID is not in the XML. It is set before loading, and the test expects to find it
        // again on the local security child.
        security.SetDocumentID(CWideString(L"00112233445566778899AABBCCDDEEFF"));
        // The context and its log are shared by the loads of one test, so the count taken here
        // limits the returned text to entries this load adds.
        const int before = m_context.GetDiagLog().GetCount();
        *result = security.Load(kSec);
        return DescribeFrom(before);
    }
};

TEST_F(SecuritySchemaTest, SecurityPartWithSegmentsLocalSecurityAndSignatures)
{
    Write(kSign, SignaturePart());
    // Versions 0x101 and 0x102 accept the Signature element. Under 0x100 it is logged and left
    // out, yet the rest of the part still loads.
    const struct {
        int32_t version;
        const wchar_t* log;
        size_t signatures;
    } cases[] = {{0x102, L"", 1}, {0x101, L"", 1}, {0x100, L"2:1003:Signature@/Security", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        CXEKSecurityPart security;
        int result = -1;
        EXPECT_EQ(Load(c.version, kSecurity, security, &result), c.log);
        // A fatal assertion leaves the whole test, so the versions after a failed one are not
        // tried. It guards the member checks below, which need a loaded part.
        ASSERT_EQ(result, 0);
        EXPECT_EQ(security.id, 9);
        EXPECT_EQ(security.digestMethod, L"SHA-256");
        EXPECT_EQ(security.encryptMethod, L"AES-128-CTR");
        EXPECT_EQ(security.encryptMode, 1);

        ASSERT_NE(security.segmentDescription, nullptr);
        const CXEKSegmentDescription& description = *security.segmentDescription;
        EXPECT_EQ(description.GetParent(), &security);
        EXPECT_EQ(description.segmentMethod, L"PageRange");
        EXPECT_EQ(description.segmentTable.GetParent(), &description);
        ASSERT_EQ(description.segmentTable.segment->size(), 2u);
        const CXEKSegment& first = *description.segmentTable.segment->front();
        EXPECT_EQ(first.segID, 1);
        EXPECT_EQ(*first.encryptMethod, L"AES-128-CBC");
        ASSERT_EQ(first.component->size(), 2u);
        // Part names are resolved against the security part's folder.
        EXPECT_EQ((*first.component)[1], L"/Doc_0/Res/b.xml");
        using Pages = std::vector<XEKPageRange>;
        // The text [1-3 7] gives two ranges, and the single page 7 becomes {7, 7}. The extra
        // parentheses keep the preprocessor from splitting the macro argument at the commas inside
        // the braces.
        EXPECT_EQ(first.GetRanges(), (Pages{{1, 3}, {7, 7}}));
        // A range written backwards still gives its first page first.
        EXPECT_EQ((*description.segmentTable.segment)[1]->GetRanges(), (Pages{{10, 12}}));

        ASSERT_NE(security.localSecurity, nullptr);
        const CXEKLocalSecurity& local = *security.localSecurity;
        EXPECT_EQ(local.pwdMethod, L"PBKDF2");
        EXPECT_EQ(local.userPassword, L"dQ==");
        EXPECT_EQ(local.ckEncryptMethod, L"AES-128-CBC");
        EXPECT_EQ(local.eck, L"ZWNr");
        ASSERT_NE(local.rightsObject, nullptr);
        EXPECT_EQ(local.rightsObject->GetParent(), &local);
        EXPECT_EQ(local.documentID, L"00112233445566778899AABBCCDDEEFF");

        // The list may be null when no signature was accepted, so null counts as zero here.
        ASSERT_EQ(security.signature != nullptr ? security.signature->size() : 0, c.signatures);
        // Under 0x100 there is no entry, and calling front() below would be invalid.
        if (c.signatures == 0)
            continue;
        const CXEKSignatureEntry& entry = *security.signature->front();
        EXPECT_EQ(entry.GetParent(), &security);
        EXPECT_EQ(entry.id, 5);
        EXPECT_EQ(entry.type, 1);
        EXPECT_EQ(entry.revisionNumber, 2);
        EXPECT_EQ(entry.timeStamp, L"2020-01-01");
        EXPECT_EQ(entry.folder, L"/Doc_0/");
        // The entry reads its signature part, found from the security part's folder.
        ASSERT_NE(entry.data, nullptr);
        const CXEKSignatureData& data = *entry.data;
        // The signature part turns method names into numbers, unlike the security part above,
        // which keeps them as text. The lower-case "rsa" in the XML is accepted too.
        EXPECT_EQ(data.digestMethod, 3);
        EXPECT_EQ(data.signatureMethod, 7);
        EXPECT_EQ(data.certificationType, 1);
        // Encoded values are kept exactly as written in the XML, not decoded.
        EXPECT_EQ(data.digestValue, L"ZGlnZXN0");
        EXPECT_EQ(data.certificationData, L"Y2VydA==");
        EXPECT_EQ(data.extData, L"x");
        ASSERT_NE(data.relatedList, nullptr);
        EXPECT_EQ(*data.relatedList->relatedPage, std::vector<int32_t>{3});
        EXPECT_EQ(data.relatedList->relatedAnchor->front(), L"a1");
    }
}

// One valid signature part serves the whole table, so a Signature row that fails does so because
// of its own Type or SignatureFile.
TEST_F(SecuritySchemaTest, SecurityFaults)
{
    Write(kSign, SignaturePart());
    // Leaves the Security root open, so each row that uses it must add the closing tag.
    const std::string head = "<Security ID='1'><DigestMethod>MD5</DigestMethod><EncryptMethod>e</EncryptMethod>"
                             "<EncryptMode>0</EncryptMode>";
    // Also left open, and without ECK, so that a row can close it as it stands.
    const std::string local = "<LocalSecurity><PwdMethod>p</PwdMethod><AdminPassword>a</AdminPassword>"
                              "<UserPassword>u</UserPassword><RightsObject/><CKEncryptMethod>c</CKEncryptMethod>";
    const struct {
        std::string xml;
        // Entries appear in the order they are logged, inner elements first. A Segment without
        // PageRange is dropped, which leaves SegmentTable without its Segment, which in turn
        // leaves SegmentDescription without its table: three entries from one missing attribute.
        // In the overlap row, page 5 lies in both [1-5] and [8 5-6], and page 2 also lies in
        // [1-5], but one entry is logged.
        const wchar_t* log;
        // Independent of the log: a bad optional child is reported while the part still loads,
        // whereas an empty DigestMethod in the root fails it.
        bool loaded;
    } cases[] = {
        // Without ECK the local security is bound; without UserPassword it is not.
        {head + local + "</LocalSecurity></Security>", L"", true},
        {head + "<LocalSecurity><PwdMethod>p</PwdMethod><AdminPassword>a</AdminPassword><RightsObject/>"
                "<CKEncryptMethod>c</CKEncryptMethod></LocalSecurity></Security>",
         L"2:1010:UserPassword@/Security/LocalSecurity", true},
        {head + "<SegmentDescription><SegmentMethod>m</SegmentMethod><SegmentTable><Segment SegID='1'/>"
                "</SegmentTable></SegmentDescription></Security>",
         L"2:1009:PageRange@/Security/SegmentDescription/SegmentTable/Segment; "
         "2:1010:Segment@/Security/SegmentDescription/SegmentTable; "
         "2:1010:SegmentTable@/Security/SegmentDescription",
         true},
        // Overlapping segments are reported once and kept.
        {head + "<SegmentDescription><SegmentMethod>m</SegmentMethod><SegmentTable><Segment SegID='1' "
                "PageRange='[1-5]'/><Segment SegID='2' PageRange='[8 5-6]'/><Segment SegID='3' PageRange='[2]'/>"
                "</SegmentTable></SegmentDescription></Security>",
         L"2:3054:@", true},
        // "x" reads as page 0, which no range may start at.
        {head + "<SegmentDescription><SegmentMethod>m</SegmentMethod><SegmentTable><Segment SegID='1' "
                "PageRange='[1-x]'/></SegmentTable></SegmentDescription></Security>",
         L"2:3054:@", true},
        // Only binary signatures have data to read.
        {head + "<Signature ID='2' Type='Standard' RevisionNumber='1' TimeStamp='t'><SignatureFile>"
                "Signs/Sign_0/Signature.xml</SignatureFile></Signature></Security>",
         L"2:1023:Signature@/Security/Signature", true},
        // Any word but "Standard" is a binary signature.
        {head + "<Signature ID='2' Type='Detached' RevisionNumber='1' TimeStamp='t'><SignatureFile>"
                "Signs/Sign_0/Signature.xml</SignatureFile></Signature></Security>",
         L"", true},
        {head + "<Signature ID='2' Type='Binary' RevisionNumber='1' TimeStamp='t'><SignatureFile/></Signature>"
                "</Security>",
         L"2:1191:@; 2:1023:Signature@/Security/Signature", true},
        {head + "<Signature ID='2' Type='Binary' RevisionNumber='1' TimeStamp='t'><SignatureFile>none.xml"
                "</SignatureFile></Signature></Security>",
         L"2:1023:Signature@/Security/Signature", true},
        {"<Security ID='1'><DigestMethod/><EncryptMethod>e</EncryptMethod><EncryptMode>0</EncryptMode></Security>",
         L"2:1023:Security@; 3:1001:@", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        // A new part for each row keeps children bound by an earlier row from showing up in the
        // next.
        CXEKSecurityPart security;
        int result = -1;
        EXPECT_EQ(Load(0x102, c.xml, security, &result), c.log);
        EXPECT_EQ(result == 0, c.loaded);
    }
    // These last loads bypass the helper because only the return code matters. The format set by
    // the last row is still in force on the context.
    CXEKSecurityPart security;
    security.SetContext(&m_context);
    Write(kSec, "<Security ID='1'><DigestMethod>d</DigestMethod><EncryptMethod/><EncryptMode>0</EncryptMode>"
                "</Security>");
    EXPECT_NE(security.Load(kSec), 0);
    // An empty path has its own return code, checked exactly, while the other failures are only
    // required to be nonzero.
    EXPECT_EQ(security.Load(L""), 5);
}

TEST_F(SecuritySchemaTest, SignaturePartChecks)
{
    // Valid certification fields shared by the failing rows, so each is rejected for its digest
    // method, signature method or signature value alone.
    const char kTail[] = "<CertificationType>X509</CertificationType><CertificationData>Y2VydA==</CertificationData>";
    const struct {
        // An empty body makes SignaturePart supply its default children, which is the plain
        // success row.
        std::string body;
        const wchar_t* log;
        bool loaded;
        // Number of related pages kept after the load. The second row lists two pages but expects
        // 1, and the failing rows have no RelatedList, hence 0.
        size_t pages;
    } cases[] = {
        {"", L"", true, 1},
        // Only the first RelatedPage is kept.
        {"<DigestMethod>MD5</DigestMethod><DigestValue>d</DigestValue><SignatureMethod>ECDSA</SignatureMethod>"
         "<SignatureValue>c2ln</SignatureValue><CertificationType>PGP</CertificationType><CertificationData>c"
         "</CertificationData><RelatedList><RelatedPage>1</RelatedPage><RelatedPage>2</RelatedPage></RelatedList>",
         L"2:1008:RelatedPage@/BinarySignature/RelatedList", true, 1},
        // A cipher is no digest, a digest no signature method.
        {"<DigestMethod>AES-128-CTR</DigestMethod><DigestValue>d</DigestValue><SignatureMethod>RSA</SignatureMethod>"
         "<SignatureValue>c2ln</SignatureValue>" +
             std::string(kTail),
         L"2:1023:BinarySignature@; 3:1001:@", false, 0},
        {"<DigestMethod>MD5</DigestMethod><DigestValue>d</DigestValue><SignatureMethod>SHA-1</SignatureMethod>"
         "<SignatureValue>c2ln</SignatureValue>" +
             std::string(kTail),
         L"2:1023:BinarySignature@; 3:1001:@", false, 0},
        {"<DigestMethod>MD5</DigestMethod><DigestValue>d</DigestValue><SignatureMethod>RSA</SignatureMethod>"
         "<SignatureValue>***</SignatureValue>" +
             std::string(kTail),
         L"2:1023:BinarySignature@; 3:1001:@", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Overwrites the same path for each row, so the load below sees only the current body.
        Write(kSign, SignaturePart(c.body));
        m_context.SetFormat(0x102, 16);
        CXEKSignatureData data;
        const int before = m_context.GetDiagLog().GetCount();
        const int result = data.Load(&m_context, kSign);
        EXPECT_EQ(DescribeFrom(before), c.log);
        EXPECT_EQ(result == 0, c.loaded);
        // Both the list object and its page vector may be absent, so each is tested before size()
        // is called.
        const size_t pages = data.relatedList != nullptr && data.relatedList->relatedPage != nullptr
                                 ? data.relatedList->relatedPage->size()
                                 : 0;
        EXPECT_EQ(pages, c.pages);
    }
    // The root's ID is required though its value is not kept.
    Write(kSign, "<BinarySignature>" + SignaturePart().substr(SignaturePart().find("<DigestMethod>")));
    // The text just written keeps the default children and the closing tag, cut from the first
    // DigestMethod onwards, so the missing ID is the only fault.
    CXEKSignatureData data;
    const int before = m_context.GetDiagLog().GetCount();
    EXPECT_NE(data.Load(&m_context, kSign), 0);
    EXPECT_EQ(DescribeFrom(before), L"2:1009:ID@; 3:1001:@");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
