#include <gtest/gtest.h>

#include <fcntl.h>
#include <openssl/evp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Engine/Base/Crypto/IDigestHandler.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/DocElement.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Interactive/Annot.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/Security/SignatureEntry.h"
#include "support/common/RsaKeyBlocks.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmTextPage.h"
#include "support/velm/VpkBlockData.h"

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kCertificate = {'c', 'e', 'r', 't'};

// A builder book opened from its file, its first document open.
class DocSecurityTest : public VelmFileTest {
protected:
    static void SetUpTestSuite()
    {
        s_key = new RsaKeyBlocks(MakeRsaKeyBlocks(1024));
        s_other = new RsaKeyBlocks(MakeRsaKeyBlocks(1024));
    }
    static void TearDownTestSuite()
    {
        delete s_key;
        delete s_other;
    }

    void TearDown() override { Close(); }

    CXEKDoc* Open(const std::string& path, const wchar_t* password = nullptr)
    {
        Close();
        m_file = Opened(path);
        IXEKDoc* doc = nullptr;
        EXPECT_EQ(m_file->OpenDocument(&doc, 0, password), 0);
        m_doc = doc != nullptr ? static_cast<CXEKDoc*>(doc->QueryInterface(kXEKInterfaceObject)) : nullptr;
        return m_doc;
    }

    void Close()
    {
        if (m_file != nullptr) {
            if (m_doc != nullptr)
                m_file->CloseDocument(m_doc);
            m_file->Close();
        }
        m_doc = nullptr;
        m_file.reset();
    }

    CXEKSecurityPart* Security() const { return m_doc->GetContext()->GetSecurityPart(); }
    CXEKSecurityPart* Editable() const
    {
        return Security() != nullptr ? Security()->GetEditCopy() : nullptr;
    }
    CXEKDocEntry* Entry() const { return m_file->GetPackageRoot()->GetDocEntry(0); }
    // The security part a save leaves in force: the edited copy until the
    // document is saved, then the part itself.
    CXEKSecurityPart* Current() const { return Editable() != nullptr ? Editable() : Security(); }

    // The security part as its own writer writes it, read back as a new part
    // of the document; null when either step fails.
    std::unique_ptr<CXEKSecurityPart> WrittenAndRead(CXEKSecurityPart& part)
    {
        int32_t version = 0;
        m_file->GetFormatVersion(&version, nullptr);
        EXPECT_EQ(part.Save(1, version), 0);
        auto read = std::make_unique<CXEKSecurityPart>(m_doc->GetContext(), CWideString(), part.GetDocumentID(), 0,
                                                       0);
        EXPECT_EQ(read->Load(part.GetPartName().GetString()), 0);
        return read;
    }

    static XEKSignParams Signer()
    {
        XEKSignParams params;
        params.digestMethod = 3;
        params.signatureMethod = 7;
        params.keyFormat = kXEKKeyFormatRsaBlock;
        params.key = s_key->privateBlock.data();
        params.keyLength = static_cast<int32_t>(s_key->privateBlock.size());
        params.certificateType = 1;
        params.certificate = kCertificate.data();
        params.certificateLength = static_cast<int32_t>(kCertificate.size());
        return params;
    }

    static XEKVerifyParams Checker(const Bytes& key)
    {
        XEKVerifyParams params;
        params.keyFormat = kXEKKeyFormatRsaBlock;
        params.key = key.data();
        params.keyLength = static_cast<int32_t>(key.size());
        return params;
    }

    static std::string Content(const CXEKSecurityPart& part)
    {
        const unsigned char* key = nullptr;
        int length = 0;
        if (part.localSecurity != nullptr)
            part.localSecurity->GetContentKey(&key, &length);
        return key != nullptr ? std::string(reinterpret_cast<const char*>(key), static_cast<size_t>(length))
                              : std::string();
    }

    static RsaKeyBlocks* s_key;
    static RsaKeyBlocks* s_other;
    std::unique_ptr<CXEKVELMFile> m_file;
    CXEKDoc* m_doc = nullptr;
};
RsaKeyBlocks* DocSecurityTest::s_key = nullptr;
RsaKeyBlocks* DocSecurityTest::s_other = nullptr;

// A book of text pages with a template page and public resources, every
// part it names written.
VelmBookSpec Spec(int version, bool protect, int pages = 3)
{
    VelmBookSpec spec;
    spec.version = version;
    VelmBookDoc& doc = spec.documents[0];
    doc.protect = protect;
    doc.ownerPassword = L"own";
    doc.userPassword = L"usr";
    doc.content.publicRes = "<Fonts><Font ID='1' FontName='Serif'/></Fonts>";
    for (int p = 0; p < pages; ++p)
        doc.content.pages.push_back(VelmTextPage(p));
    VelmBookTemplate tpl;
    tpl.id = 2;
    const VelmBookPage body = VelmTextPage(1000);
    tpl.content = body.content;
    tpl.res = body.res;
    doc.content.templates.push_back(tpl);
    return spec;
}

TEST_F(DocSecurityTest, PasswordsAddedToAnUnprotectedBook)
{
    ASSERT_NE(Open(Book(Spec(0x102, false))), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    ASSERT_NE(editor, nullptr);
    ASSERT_EQ(editor->SetOwnerPassword(L"own"), 0);
    ASSERT_EQ(editor->SetUserPassword(L"usr"), 0);

    // A new security part, recorded in the package entry and named in the
    // document's folder, with the methods new parts get.
    CXEKSecurityPart* security = Security();
    ASSERT_NE(security, nullptr);
    EXPECT_EQ(Entry()->securityPart, security);
    EXPECT_EQ(Entry()->secDescription, L"/Doc_0/Sec.xml");
    EXPECT_EQ(security->digestMethod, L"SHA-1");
    EXPECT_EQ(security->encryptMethod, L"AES-128-CTR");
    EXPECT_EQ(security->GetAccessLevel(), 99);
    EXPECT_TRUE(security->IsModified());
    // The open document still reads its parts as they are: only the
    // editable copy carries the passwords.
    EXPECT_EQ(security->localSecurity, nullptr);
    ASSERT_NE(Editable(), nullptr);
    ASSERT_NE(Editable()->localSecurity, nullptr);
    EXPECT_EQ(Editable()->localSecurity->pwdMethod, L"Standard");
    EXPECT_EQ(Editable()->localSecurity->ckEncryptMethod, L"Standard");
    EXPECT_EQ(m_doc->GetContext()->GetSecurityChanged(), 1);
    EXPECT_TRUE(m_doc->EnsureElement()->IsModified());
    CXEKPage* page = m_doc->GetPage(2);
    EXPECT_NE(page, nullptr);
    m_doc->ReleasePage(page);

    // Written through its own writer, the part opens with either password
    // and hands out the new content key.
    auto read = WrittenAndRead(*Editable());
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->CheckPassword(CWideString(L"usr")), 10);
    EXPECT_EQ(read->CheckPassword(CWideString(L"own")), 99);
    EXPECT_EQ(Content(*read).size(), 16u);
    EXPECT_EQ(Content(*read), Content(*Editable()));
}

TEST_F(DocSecurityTest, PasswordsChangedOnAProtectedBook)
{
    for (int version : {0x100, 0x102}) {
        SCOPED_TRACE(version);
        ASSERT_NE(Open(Book(Spec(version, true), "p" + std::to_string(version) + ".velm"), L"own"), nullptr);
        const std::string oldKey = Content(*Security());
        ASSERT_EQ(oldKey.size(), 16u);

        CXEKDocElement* editor = m_doc->EnsureElement();
        // A format 1.0 book that already has passwords may change them.
        ASSERT_EQ(editor->SetUserPassword(L"new user"), 0);
        ASSERT_EQ(editor->SetOwnerPassword(L"new owner"), 0);
        EXPECT_EQ(m_doc->GetContext()->GetSecurityChanged(), 1);
        // Until the security part is written the open document reads its
        // parts with the key they were written with.
        CXEKPage* page = m_doc->GetPage(3);
        ASSERT_NE(page, nullptr);
        EXPECT_GE(page->GetLevel(), 1);
        m_doc->ReleasePage(page);
        auto read = WrittenAndRead(*Editable());
        EXPECT_EQ(read->CheckPassword(CWideString(L"usr")), 0);
        EXPECT_EQ(read->CheckPassword(CWideString(L"new user")), 10);
        EXPECT_EQ(read->CheckPassword(CWideString(L"new owner")), 99);
        // Every change gives a new content key.
        EXPECT_EQ(Content(*read).size(), 16u);
        EXPECT_NE(Content(*read), oldKey);
        EXPECT_EQ(Content(*Security()), oldKey);
    }
}

// A change of one password keeps the other, which the reader's check saw;
// one never seen cannot be made again, and the part is not written rather
// than left with an empty password that would open the book.
TEST_F(DocSecurityTest, ChangingOnePasswordKeepsTheOther)
{
    const std::string path = Book(Spec(0x102, true));
    ASSERT_NE(Open(path, L"own"), nullptr);
    ASSERT_EQ(m_doc->EnsureElement()->SetUserPassword(L"new user"), 0);
    auto read = WrittenAndRead(*Editable());
    EXPECT_EQ(read->CheckPassword(CWideString(L"")), 0);
    EXPECT_EQ(read->CheckPassword(CWideString(L"new user")), 10);
    EXPECT_EQ(read->CheckPassword(CWideString(L"own")), 99);

    ASSERT_NE(Open(path, L"usr"), nullptr);
    ASSERT_EQ(m_doc->EnsureElement()->SetUserPassword(L"new user"), 0);
    int32_t version = 0;
    m_file->GetFormatVersion(&version, nullptr);
    EXPECT_EQ(Editable()->Save(1, version), 50);
    // Setting the owner password too makes the part whole again.
    ASSERT_EQ(m_doc->EnsureElement()->SetOwnerPassword(L"new owner"), 0);
    read = WrittenAndRead(*Editable());
    EXPECT_EQ(read->CheckPassword(CWideString(L"new owner")), 99);
}

TEST_F(DocSecurityTest, PasswordsRemoved)
{
    VelmBookSpec spec = Spec(0x102, true);
    spec.documents[0].segments = {{{{1, 2}}, {L"Text"}}};
    ASSERT_NE(Open(Book(spec), L"own"), nullptr);
    ASSERT_EQ(m_doc->GetSegmentOfPage(1), 1);
    ASSERT_EQ(m_doc->EnsureElement()->RemoveSecurity(), 0);
    ASSERT_NE(Editable(), nullptr);
    EXPECT_EQ(Editable()->localSecurity, nullptr);
    EXPECT_EQ(Editable()->segmentDescription, nullptr);
    // Nothing left to describe: the entry forgets the part, and every part
    // is written again in the clear.
    EXPECT_TRUE(Entry()->secDescription.IsEmpty());
    EXPECT_EQ(m_doc->GetContext()->GetSecurityChanged(), 1);
    // The open document still reads under the old key.
    EXPECT_EQ(Content(*Security()).size(), 16u);

    ASSERT_NE(Open(Book(Spec(0x102, false), "plain.velm")), nullptr);
    EXPECT_EQ(m_doc->EnsureElement()->RemoveSecurity(), 20430231);
}

TEST_F(DocSecurityTest, AFormat10BookCannotGainAPassword)
{
    ASSERT_NE(Open(Book(Spec(0x100, false))), nullptr);
    EXPECT_EQ(m_doc->EnsureElement()->SetUserPassword(L"usr"), 53);
    EXPECT_EQ(m_doc->EnsureElement()->SetOwnerPassword(L"own"), 53);
    // Nothing was made on the way.
    EXPECT_EQ(Security(), nullptr);
    EXPECT_TRUE(Entry()->secDescription.IsEmpty());
    EXPECT_EQ(m_doc->GetContext()->GetSecurityChanged(), 0);
}

TEST_F(DocSecurityTest, SegmentsEdited)
{
    ASSERT_NE(Open(Book(Spec(0x102, false, 5))), nullptr);
    CXEKDocElement* editor = m_doc->EnsureElement();
    // Without a security part there is no segment to remove.
    EXPECT_EQ(editor->RemoveSegment(1), 20430353);
    EXPECT_EQ(editor->RemoveAllSegments(), 0);
    EXPECT_EQ(Security(), nullptr);

    int32_t first = 0;
    ASSERT_EQ(editor->AddSegment(5, 2, &first), 0);
    ASSERT_NE(Editable(), nullptr);
    const XEKPageRange* ranges = nullptr;
    int count = 0;
    ASSERT_EQ(Editable()->GetSegmentPageRanges(first, &ranges, &count), 0);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ranges[0], XEKPageRange(2, 5));
    EXPECT_EQ(Editable()->segmentDescription->segmentMethod, L"Standard");
    // An overlapping range is refused by the security part.
    int32_t refused = 0;
    EXPECT_NE(editor->AddSegment(4, 4, &refused), 0);

    // Ranges replaced (each pair in either order); a pair overlapping
    // another leaves the old ranges.
    const XEKPageRange replaced[] = {{3, 2}, {5, 5}};
    ASSERT_EQ(editor->SetSegmentPageRanges(first, replaced, 2), 0);
    ASSERT_EQ(Editable()->GetSegmentPageRanges(first, &ranges, &count), 0);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ranges[0], XEKPageRange(2, 3));
    EXPECT_EQ(ranges[1], XEKPageRange(5, 5));
    const XEKPageRange overlapping[] = {{1, 3}, {3, 4}};
    EXPECT_NE(editor->SetSegmentPageRanges(first, overlapping, 2), 0);
    ASSERT_EQ(Editable()->GetSegmentPageRanges(first, &ranges, &count), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(editor->SetSegmentPageRanges(0, replaced, 2), 20430387);

    // Components: kind words once each, letter case ignored; without a name
    // the resource parts of the segment's page.
    ASSERT_EQ(editor->AddSegmentComponent(first, L"Text"), 0);
    ASSERT_EQ(editor->AddSegmentComponent(first, L"TEXT"), 0);
    int32_t single = 0;
    ASSERT_EQ(editor->AddSegment(4, 4, &single), 0);
    ASSERT_EQ(editor->AddSegmentComponent(single, nullptr), 0);
    XEKSegmentInfo* info = nullptr;
    ASSERT_EQ(Editable()->GetSegmentInfo(first, &info), 0);
    EXPECT_EQ(info->componentCount, 1);
    FreeSegmentInfo(info);
    ASSERT_EQ(Editable()->GetSegmentInfo(single, &info), 0);
    ASSERT_EQ(info->componentCount, 1);
    EXPECT_EQ(std::wstring(info->components[0]->GetString()), L"/Doc_0/Pages/Page_3/Res.xml");
    FreeSegmentInfo(info);
    EXPECT_EQ(editor->AddSegmentComponent(0, L"Text"), 20430396);
    // The page the component walk held is given back.
    EXPECT_FALSE(m_doc->IsPageLoaded(4) && m_doc->GetRecentPages().empty());

    EXPECT_EQ(editor->RemoveSegment(0), 20430353);
    EXPECT_NE(editor->RemoveSegment(99), 0);
    ASSERT_EQ(editor->RemoveSegment(first), 0);
    EXPECT_EQ(Editable()->GetSegmentTable()->FindSegment(first), nullptr);
    ASSERT_EQ(editor->RemoveAllSegments(), 0);
    const int32_t* ids = nullptr;
    int idCount = -1;
    ASSERT_EQ(Editable()->GetSegmentIDs(&ids, &idCount), 0);
    EXPECT_EQ(idCount, 0);
}

TEST_F(DocSecurityTest, SegmentQueriesOfTheDocument)
{
    VelmBookSpec spec = Spec(0x102, true, 4);
    spec.documents[0].segments = {{{{1, 2}}, {L"Text"}}, {{{4, 4}}, {}}};
    ASSERT_NE(Open(Book(spec), L"usr"), nullptr);
    const struct {
        uint32_t page;
        int32_t segment;
    } cases[] = {{0, 0}, {1, 1}, {2, 1}, {3, 0}, {4, 2}, {5, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(m_doc->GetSegmentOfPage(c.page), c.segment) << c.page;
    const int32_t* ids = nullptr;
    uint32_t count = 0;
    ASSERT_EQ(m_doc->GetSegmentIDs(&ids, &count), 0);
    EXPECT_EQ(count, 2u);
    XEKSegmentInfo* info = nullptr;
    EXPECT_EQ(m_doc->GetSegmentInfo(0, &info), 1);
    ASSERT_EQ(m_doc->GetSegmentInfo(1, &info), 0);
    EXPECT_EQ(info->rangeCount, 1);
    m_doc->FreeSegmentInfo(info);
}

// The digest an independent reader makes: each covered part's stored bytes
// read at the offset the package gives, SHA-256 of each in sorted path
// order, then SHA-256 of the time stamp and those digests.
Bytes IndependentDigest(const std::string& file, CVPKPackage& package, std::vector<std::wstring> paths,
                        const std::string& prefix)
{
    std::sort(paths.begin(), paths.end());
    const int fd = ::open(file.c_str(), O_RDONLY);
    EXPECT_GE(fd, 0);
    Bytes all(prefix.begin(), prefix.end());
    for (const std::wstring& path : paths) {
        int64_t offset = 0;
        int64_t length = 0;
        EXPECT_EQ(package.GetPartLocation(CWideString(path.c_str()), &offset, &length), 0);
        const int64_t data = VpkBlockDataOffset(fd, offset, length);
        EXPECT_GT(data, offset);
        std::string bytes(static_cast<size_t>(length), '\0');
        EXPECT_EQ(pread(fd, bytes.data(), bytes.size(), data), length);
        unsigned char digest[32];
        unsigned int size = 0;
        EVP_Digest(bytes.data(), bytes.size(), digest, &size, EVP_sha256(), nullptr);
        all.insert(all.end(), digest, digest + size);
    }
    ::close(fd);
    unsigned char digest[32];
    unsigned int size = 0;
    EVP_Digest(all.data(), all.size(), digest, &size, EVP_sha256(), nullptr);
    return Bytes(digest, digest + size);
}

TEST_F(DocSecurityTest, DigestCoversEachStoredPartOnce)
{
    const std::string path = Book(Spec(0x102, false, 3));
    ASSERT_NE(Open(path), nullptr);
    std::vector<CWideString> listed;
    ASSERT_EQ(m_doc->CollectPartPaths(listed), 0);
    std::vector<std::wstring> expected = {L"/Doc_0/Document.xml", L"/Doc_0/PublicRes.xml",
                                          L"/Doc_0/Tpls/Tpl_0/Content.xml", L"/Doc_0/Tpls/Tpl_0/Res.xml"};
    for (int p = 0; p < 3; ++p) {
        expected.push_back(L"/Doc_0/Pages/Page_" + std::to_wstring(p) + L"/Content.xml");
        expected.push_back(L"/Doc_0/Pages/Page_" + std::to_wstring(p) + L"/Res.xml");
    }
    std::vector<std::wstring> got;
    for (const CWideString& item : listed)
        got.push_back(item.GetString());
    EXPECT_EQ(got, expected);
    std::sort(expected.begin(), expected.end());
    // A page loaded gives the same parts as one read for its head.
    CXEKPage* page = m_doc->GetPage(2);
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetResourceSet(), nullptr);
    std::vector<CWideString> again;
    ASSERT_EQ(m_doc->CollectPartPaths(again), 0);
    EXPECT_EQ(again, listed);
    m_doc->ReleasePage(page);

    std::unique_ptr<IDigestHandler> handler(CreateDigestHandler(CWideString(L"SHA-256")));
    ASSERT_NE(handler, nullptr);
    Bytes digest(32);
    ASSERT_EQ(m_doc->ComputeDocumentDigest(handler.get(), digest.data(), 32, CWideString(L"2026-01-02T03:04:05Z")),
              0);
    EXPECT_EQ(digest, IndependentDigest(path, *m_file->GetPackage(), expected, "2026-01-02T03:04:05Z"));
    EXPECT_EQ(m_doc->ComputeDocumentDigest(handler.get(), digest.data(), 32, CWideString()), 20420465);

    // A part written since the last save is not stored yet: the digest
    // changes, and signing waits for the save (a signature over bytes the
    // save then filters would never verify).
    Bytes before(32);
    ASSERT_EQ(m_doc->ComputeDocumentDigest(handler.get(), before.data(), 32, CWideString(L"t")), 0);
    const std::string changed = "<?xml version='1.0' encoding='UTF-8'?><Page><Content/></Page>";
    ASSERT_EQ(m_doc->GetContext()->WritePartFromBuffer(L"/Doc_0/Pages/Page_1/Content.xml", changed.data(),
                                                       static_cast<int64_t>(changed.size()), CXEKPartKey(),
                                                       kXEKFilterDeflate),
              0);
    const XEKSignParams signer = Signer();
    int saved = -1;
    // Signing saves the document first, so that it signs what is stored.
    EXPECT_EQ(m_doc->EnsureElement()->Sign(1, &signer, &saved, nullptr), 0);
    EXPECT_EQ(saved, 1);
    EXPECT_FALSE(m_file->GetPackage()->IsModified());
    ASSERT_NE(Open(path), nullptr);
    Bytes after(32);
    ASSERT_EQ(m_doc->ComputeDocumentDigest(handler.get(), after.data(), 32, CWideString(L"t")), 0);
    EXPECT_NE(after, before);
    EXPECT_EQ(m_doc->EnsureElement()->Sign(1, &signer, &saved, nullptr), 0);
    EXPECT_EQ(m_doc->ComputeDocumentDigest(nullptr, digest.data(), 32, CWideString(L"x")), 5);
}

TEST_F(DocSecurityTest, SigningNeedsFormat11)
{
    ASSERT_NE(Open(Book(Spec(0x100, false))), nullptr);
    int saved = -1;
    const XEKSignParams signer = Signer();
    EXPECT_EQ(m_doc->EnsureElement()->Sign(1, &signer, &saved, nullptr), 22);
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(m_doc->EnsureElement()->Sign(1, nullptr, &saved, nullptr), 5);
}

TEST_F(DocSecurityTest, SignedBookVerifiesWithItsKeyOnly)
{
    const std::string path = Book(Spec(0x102, false));
    ASSERT_NE(Open(path), nullptr);
    int saved = -1;
    const XEKSignParams signer = Signer();
    EXPECT_EQ(m_doc->EnsureElement()->Sign(2, &signer, &saved, nullptr), 3);
    ASSERT_EQ(m_doc->EnsureElement()->Sign(1, &signer, &saved, nullptr), 0);
    // Signing saved the document: the signed security part is the
    // document's own now.
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(Editable(), nullptr);
    ASSERT_NE(Current()->signature, nullptr);
    ASSERT_EQ(Current()->signature->size(), 1u);
    const CXEKSignatureEntry& entry = *Current()->signature->front();
    const int32_t id = entry.id;
    EXPECT_GE(id, 1);
    EXPECT_EQ(entry.revisionNumber, 1);
    EXPECT_EQ(std::wstring(entry.signatureFile.GetString()),
              L"/Doc_0/Signature/Signature_" + std::to_wstring(id) + L".xml");
    ASSERT_NE(entry.data, nullptr);
    EXPECT_EQ(entry.data->digestMethod, 3);
    const CWideString timeStamp = entry.timeStamp;
    // The new revision names the section the signing save appended.
    const int sections = m_file->GetPackage()->GetSectionCount();
    ASSERT_NE(Entry()->revision, nullptr);
    EXPECT_EQ(Entry()->revision->FindPhysicalSeqNumber(1), sections);

    ASSERT_NE(Open(path), nullptr);
    int32_t next = 0;
    int32_t revision = 0;
    int32_t seq = 0;
    ASSERT_EQ(m_doc->GetNextSignature(0, &next, &revision, &seq), 0);
    EXPECT_EQ(next, id);
    EXPECT_EQ(revision, 1);
    EXPECT_EQ(seq, sections);
    EXPECT_NE(m_doc->GetNextSignature(id, &next, &revision, &seq), 0);
    EXPECT_EQ(next, 0);

    const XEKVerifyParams right = Checker(s_key->publicBlock);
    const XEKVerifyParams shortForm = Checker(s_key->shortPublicBlock);
    const XEKVerifyParams other = Checker(s_other->publicBlock);
    EXPECT_EQ(m_doc->VerifySignature(1, &right, id, nullptr), 0);
    EXPECT_EQ(m_doc->VerifySignature(1, &shortForm, id, nullptr), 0);
    EXPECT_EQ(m_doc->VerifySignature(1, &other, id, nullptr), 20210276);
    EXPECT_EQ(m_doc->VerifySignature(1, nullptr, id, nullptr), 5);
    EXPECT_EQ(m_doc->VerifySignature(1, &right, id + 1, nullptr), 20420990);
    XEKVerifyParams noFormat = right;
    noFormat.keyFormat = 0;
    EXPECT_EQ(m_doc->VerifySignature(1, &noFormat, id, nullptr), 20420937);

    int32_t type = 0;
    XEKSignatureValue* value = nullptr;
    CWideString stamp;
    ASSERT_EQ(m_doc->GetSignatureInfo(&type, &value, &revision, &stamp, id, nullptr), 0);
    EXPECT_EQ(type, 1);
    EXPECT_EQ(revision, 1);
    EXPECT_EQ(stamp, timeStamp);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->kind, 1);
    EXPECT_EQ(value->size, 128);
    EXPECT_EQ(m_doc->ReleaseBuffer(1, value), 0);

    // A later save that changes a page: the signature still holds for the
    // revision it signed, read from the package as that revision left it.
    const std::string changed = "<?xml version='1.0' encoding='UTF-8'?><Page><Content/></Page>";
    ASSERT_EQ(m_doc->GetContext()->WritePartFromBuffer(L"/Doc_0/Pages/Page_1/Content.xml", changed.data(),
                                                       static_cast<int64_t>(changed.size()), CXEKPartKey(),
                                                       kXEKFilterDeflate),
              0);
    ASSERT_EQ(m_file->GetPackage()->Save(true, false), 0);
    ASSERT_NE(Open(path), nullptr);
    const int folders = WorkFolders();
    EXPECT_EQ(m_doc->VerifySignature(1, &right, id, nullptr), 0);
    EXPECT_EQ(m_doc->VerifySignature(1, &other, id, nullptr), 20210276);
    // The revision's package and document are let go with the query (an
    // open that only reads makes no work folder).
    EXPECT_EQ(folders, 0);
    EXPECT_EQ(WorkFolders(), folders);
}

// A visible signature: the stamp annotation takes the new signature's ID;
// an annotation that cannot carry one stops the signing.
TEST_F(DocSecurityTest, AStampIsLinkedToItsSignature)
{
    ASSERT_NE(Open(Book(Spec(0x102, false))), nullptr);
    const XEKSignParams signer = Signer();
    int saved = 0;
    CXEKAnnot highlight;
    highlight.type = 1;
    EXPECT_EQ(m_doc->EnsureElement()->Sign(1, &signer, &saved, &highlight), 20430496);
    EXPECT_TRUE(Current()->signature == nullptr || Current()->signature->empty());
    CXEKAnnot stamp;
    stamp.type = CXEKAnnot::kTypeStamp;
    ASSERT_EQ(m_doc->EnsureElement()->Sign(1, &signer, &saved, &stamp), 0);
    ASSERT_NE(stamp.galleries, nullptr);
    ASSERT_EQ(Current()->signature->size(), 1u);
    EXPECT_EQ(stamp.galleries->signature, Current()->signature->front()->id);
}

TEST_F(DocSecurityTest, RemovingSecurityKeepsASignedBooksSecurityPart)
{
    const std::string path = Book(Spec(0x102, true));
    ASSERT_NE(Open(path, L"own"), nullptr);
    const XEKSignParams signer = Signer();
    int saved = 0;
    ASSERT_EQ(m_doc->EnsureElement()->Sign(1, &signer, &saved, nullptr), 0);
    ASSERT_EQ(m_doc->EnsureElement()->RemoveSecurity(), 0);
    EXPECT_EQ(Entry()->secDescription, L"/Doc_0/Sec.xml");
    EXPECT_EQ(Editable()->localSecurity, nullptr);
    EXPECT_EQ(Editable()->signature->size(), 1u);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
