/*
 * Drives a security part through loading, writing, cloning, editing, saving and key lookup against
 * a package held by the fixture. Keys flow in one direction: a granted password sets the content
 * key on the password security, the part hands that key to a key provider, and the provider
 * derives one key per segment. Until a password is granted, key requests succeed but come back
 * empty. Two small subclasses make this visible, one granting a fixed content key for two known
 * passwords and one counting the providers created. Results are either small exact codes or
 * location codes, which the tests recognise only by being above 10000.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/Base/Crypto/IKeyProvider.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmSecurityParts.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kSec[] = L"/Doc_0/Sec.xml";
const unsigned char kContentKey[16] = {0x10, 0x21, 0x32, 0x43, 0x54, 0x65, 0x76, 0x87,
                                       0x98, 0xA9, 0xBA, 0xCB, 0xDC, 0xED, 0xFE, 0x0F};

// The password security until the document model checks passwords: "owner"
// and "user" unlock the content key.
class PasswordDouble final : public CXEKLocalSecurity {
public:
    // Returns 99 for the owner, 10 for the user and 0 for anything else. The level belongs to this
    // one attempt; keeping the highest level over several attempts is left to the part.
    int CheckPassword(const CWideString& password) override
    {
        ++checks;
        const int level = password == L"owner" ? 99 : password == L"user" ? 10 : 0;
        // Only a granted password sets the key, so a wrong attempt leaves the key state as it was.
        if (level != 0)
            SetContentKey(kContentKey, 16);
        return level;
    }
    int checks = 0;
};

// Counts the key providers the part asks for.
class CountingSecurityPart final : public CXEKSecurityPart {
public:
    using CXEKSecurityPart::CXEKSecurityPart;
    int providers = 0;

protected:
    // Counts the request and then lets the real implementation build the provider, so key
    // derivation behaves as in the plain part. A key answered from the cache does not come through
    // here and leaves the count alone.
    IKeyProvider* MakeKeyProvider(const CWideString& name) override
    {
        ++providers;
        return CXEKSecurityPart::MakeKeyProvider(name);
    }
};

std::string StreamText(IEosStream* stream)
{
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    // The stream may arrive open, as after a write, or closed; it is opened only in the second
    // case.
    if (!stream->IsOpen()) {
        EXPECT_EQ(stream->Open(kEosOpenRead), 0);
    }
    // LoadStream hands over an array that the caller must free with delete[]. The text is built
    // from the explicit length, so zero bytes would not cut it short.
    EXPECT_EQ(LoadStream(stream, &bytes, &length), 0);
    std::string text(reinterpret_cast<char*>(bytes), size_t(length));
    delete[] bytes;
    return text;
}

class SecurityPartTest : public VelmBookTest {
protected:
    void SetUp() override
    {
        VelmBookTest::SetUp();
        m_context.SetFormat(kXEKFormat12, kXEKProfileFull);
    }

    // The part written into memory: its text, or the code.
    std::string Written(CXEKSecurityPart& part, int32_t version, int* result)
    {
        // The stream is released whether or not the write succeeded. After a failed write its
        // content is not read and the text comes back empty, so callers have to look at the result
        // code.
        IEosStream* stream = nullptr;
        EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
        *result = part.Write(stream, 1, version);
        std::string text = *result == 0 ? StreamText(stream) : std::string();
        ReleaseStream(&stream);
        return text;
    }

    std::unique_ptr<CXEKSecurityPart> Loaded(const std::string& xml)
    {
        Write(kSec, xml);
        auto part = std::make_unique<CXEKSecurityPart>(&m_context, CWideString(), CWideString(), 0, 0);
        // The count is taken just before loading, so the comparison below covers only messages
        // from this load. A part that loads with code 0 but logs something still fails the test.
        const int before = m_context.GetDiagLog().GetCount();
        EXPECT_EQ(part->Load(kSec), 0);
        EXPECT_EQ(DescribeFrom(before), L"");
        return part;
    }

    // A protected part of three segments over pages 1-9, the user password
    // granted.
    void Protect(CXEKSecurityPart& part, PasswordDouble*& local)
    {
        part.id = 3;
        // Codes 2 and 4 stand for SHA-1 and AES-128-CTR; the key tests expect the latter as the
        // method name in the key records.
        part.SetDigestMethodByCode(2);
        part.SetEncryptMethodByCode(4);
        // The object is handed to the part through localSecurity and is not deleted here. It also
        // goes back to the caller by reference, because ASSERT macros need a function that returns
        // void.
        local = new PasswordDouble();
        // What a written password security must name.
        local->pwdMethod = L"Standard";
        local->ckEncryptMethod = L"Standard";
        local->rightsObject = new CXEKRightsObject();
        part.localSecurity = local;
        // The children were assigned straight to the fields, so they are linked to their parent in
        // a separate step once they are all in place.
        part.AdoptChildren();
        int32_t id = 0;
        // The segments get the IDs 1, 2 and 3 in the order they are added.
        ASSERT_EQ(part.AddSegment(1, 3, &id), 0);
        ASSERT_EQ(part.AddSegment(4, 6, &id), 0);
        ASSERT_EQ(part.AddSegment(7, 9, &id), 0);
        ASSERT_EQ(part.AddComponent(1, CWideString(L"Text")), 0);
        // Page 2 already lies in segment 1. The overlap is accepted only because segment 1 lists
        // "Text" by now and the new segment, ID 4, covers a single page; adding the component
        // later would make this call fail.
        ASSERT_EQ(part.AddSegment(2, 2, &id), 0);
        // A segment may name a part only while it covers a single page, which segment 4 does.
        ASSERT_EQ(part.AddComponent(4, CWideString(L"/Doc_0/Res/a.xml")), 0);
        // Grants level 10 and thereby sets the content key, without which the key lookups would
        // return empty records.
        EXPECT_EQ(part.CheckPassword(CWideString(L"user")), 10);
    }
};

TEST_F(SecurityPartTest, AGeneratedPartIsWrittenBackUnchanged)
{
    Write(CWideString(kVelmSignaturePath, 1).GetString(), kVelmSignatureXml);
    const std::string generated = VelmSecurityXml();
    auto part = Loaded(generated);
    EXPECT_EQ(part->id, 9);
    EXPECT_EQ(part->GetSecurityType(), 1);
    ASSERT_NE(part->localSecurity, nullptr);
    EXPECT_EQ(part->localSecurity->GetParent(), part.get());
    // The rights element as the key derivation digests it: canonical (no
    // space, attributes sorted), 16-bit units.
    const std::string canonical = "<RightsObjectCopy=\"false\"Print=\"true\"><Expiry>2030-01-01</Expiry><Note>a & b"
                                  "</Note></RightsObject>";
    // Takes every second byte, the low half of each 16-bit unit, to get a readable string for the
    // first comparison. The loop further down then checks both halves, the high one being 0.
    std::string got;
    for (size_t i = 0; i < part->localSecurity->rightsObjectBytes.size(); i += 2)
        got += char(part->localSecurity->rightsObjectBytes[i]);
    EXPECT_EQ(got, canonical);
    // Has to be a fatal check, since the loop below indexes two bytes per character and would read
    // past the end of a shorter array.
    ASSERT_EQ(part->localSecurity->rightsObjectBytes.size(), canonical.size() * 2);
    for (size_t i = 0; i < canonical.size(); ++i) {
        EXPECT_EQ(part->localSecurity->rightsObjectBytes[2 * i], uint8_t(canonical[i])) << i;
        EXPECT_EQ(part->localSecurity->rightsObjectBytes[2 * i + 1], 0) << i;
    }
    EXPECT_EQ(part->GetSegmentOfPage(8), 1);
    EXPECT_EQ(part->FindSegmentOfPartName(CWideString(L"/Doc_0/Res/a.xml")), 2);

    // Starts at -1 so that the 0 expected below can only have come from the write.
    int result = -1;
    EXPECT_EQ(Written(*part, kXEKFormat12, &result), generated);
    EXPECT_EQ(result, 0);
    // The copy writes the same text; format 1.0 leaves the signatures out.
    std::unique_ptr<CXEKSecurityPart> copy(part->Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Written(*copy, kXEKFormat12, &result), generated);
    const std::string old = Written(*copy, kXEKFormat10, &result);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(old.find("<Signature "), std::string::npos);
    // The closing tags stand directly next to each other, which shows that no signature element of
    // any kind was left between them.
    EXPECT_NE(old.find("</LocalSecurity></Security>"), std::string::npos);
}

TEST_F(SecurityPartTest, WriterChecks)
{
    // Each case spoils one thing in a freshly loaded part and then writes it. A code of -1 accepts
    // any result above 10000, since such a code varies with the place that reports it; the other
    // codes must match exactly.
    const struct {
        const char* label;
        void (*change)(CXEKSecurityPart&);
        int code; // -1: a location code
    } cases[] = {
        {"no digest", [](CXEKSecurityPart& p) { p.digestMethod.Clear(); }, 3020},
        {"no cipher", [](CXEKSecurityPart& p) { p.encryptMethod.Clear(); }, 3021},
        {"ID 0", [](CXEKSecurityPart& p) { p.id = 0; }, -1},
        {"no segment method", [](CXEKSecurityPart& p) { p.segmentDescription->segmentMethod.Clear(); }, 3050},
        {"a segment of several pages naming a part",
         [](CXEKSecurityPart& p) {
             // Segment 2 names the part /Doc_0/Res/a.xml. Adding pages 20-21 makes it span several
             // pages, which a segment naming parts may not do. The change goes straight to the
             // segment, and it is the writer that must refuse it.
             p.GetSegmentTable()->FindSegment(2)->AddPageRange(20, 21);
         },
         -1},
    };
    Write(CWideString(kVelmSignaturePath, 1).GetString(), kVelmSignatureXml);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto part = Loaded(VelmSecurityXml());
        c.change(*part);
        int result = 0;
        Written(*part, kXEKFormat12, &result);
        if (c.code < 0) {
            EXPECT_GT(result, 10000);
        } else {
            EXPECT_EQ(result, c.code);
        }
    }
    CXEKSecurityPart part;
    EXPECT_EQ(part.Write(nullptr, 1, kXEKFormat12), 5);
}

TEST_F(SecurityPartTest, CheckPasswordKeepsTheHighestLevel)
{
    // Each level is what the part answers after that attempt, not the level of the attempt itself.
    // For user, owner, user the answers are 10, 99, 99: the last attempt alone is worth 10 but
    // does not lower the 99.
    const struct {
        std::vector<const wchar_t*> passwords;
        std::vector<int> levels;
    } cases[] = {
        {{L"wrong"}, {0}},
        {{L"user", L"wrong"}, {10, 10}},
        {{L"user", L"owner", L"user"}, {10, 99, 99}},
        {{L"owner", L"user"}, {99, 99}},
        {{L""}, {0}},
    };
    for (const auto& c : cases) {
        // A new part for each case, because a level once granted stays with the part.
        CXEKSecurityPart part(&m_context, CWideString(kSec), CWideString(), 1, 0);
        auto* local = new PasswordDouble();
        part.localSecurity = local;
        // The edit copy is made before the first password, so the check at the end shows that a
        // level granted later reaches the copy too.
        ASSERT_EQ(part.BeginEdit(), 0);
        std::vector<int> levels;
        for (const wchar_t* password : c.passwords)
            levels.push_back(part.CheckPassword(CWideString(password)));
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(part.GetEditCopy()->GetAccessLevel(), c.levels.back());
    }
    // Without a password security the book is the reader's.
    CXEKSecurityPart open;
    EXPECT_EQ(open.CheckPassword(CWideString(L"any")), 99);
    EXPECT_EQ(open.GetSecurityType(), 0);
}

TEST_F(SecurityPartTest, KeysOfPagesAndParts)
{
    CountingSecurityPart part(&m_context, CWideString(kSec), CWideString(), 1, 0);
    PasswordDouble* local = nullptr;
    Protect(part, local);

    CXEKPartKey base;
    ASSERT_EQ(part.GetBaseKeyRecord(&base), 0);
    // Fatal, because the comparison that follows reads 16 bytes from the record.
    ASSERT_EQ(base.keyLength, 16);
    EXPECT_EQ(std::memcmp(base.keyBytes, kContentKey, 16), 0);
    EXPECT_EQ(base.method, L"AES-128-CTR");

    // The Standard provider's key of each SegID, derived here directly.
    auto expected = [&](int32_t segID) {
        // Builds a separate provider instead of asking the part, so the expected key does not
        // depend on the part's cache and does not raise its provider count. The digest and content
        // key are set before the segment key is requested, and the returned array is freed here.
        std::unique_ptr<IKeyProvider> provider(CreateKeyProvider(CWideString(L"Standard")));
        EXPECT_EQ(provider->SetDigest(0, 0, part.GetDigestHandler()), 0);
        EXPECT_EQ(provider->SetKey(kContentKey, 16), 0);
        unsigned char* key = nullptr;
        int length = 0;
        EXPECT_EQ(provider->GetSegmentKey(segID, &key, &length), 0);
        std::vector<unsigned char> bytes(key, key + length);
        delete[] key;
        return bytes;
    };
    // A given path decides instead of the page. Page 1 lies in segment 1, yet b.xml, which no
    // segment names, takes the fallback segment 2, or the content key when the fallback is 0.
    // Slashes and backslashes find the same part. Pages 10 and 0 lie in no segment and get the
    // content key. Seven of the ten rows need a segment key, but they name only four different
    // segments, and the last row repeats the first to hit the cache.
    const struct {
        int page;
        const wchar_t* path;
        int fallback;
        int segID; // 0: the content key
    } cases[] = {
        {2, nullptr, 0, 1},  {5, nullptr, 0, 2},  {9, nullptr, 0, 3},  {10, nullptr, 0, 0},
        {0, nullptr, 0, 0},  {1, L"/Doc_0/Res/a.xml", 0, 4}, {1, L"\\Doc_0\\Res\\a.xml", 0, 4},
        {1, L"/Doc_0/Res/b.xml", 2, 2}, {1, L"/Doc_0/Res/b.xml", 0, 0}, {2, nullptr, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << (c.path != nullptr ? "path" : "") << " " << c.fallback);
        CXEKPartKey key;
        ASSERT_EQ(part.GetPartKeyRecord(c.page, c.path, c.fallback, &key), 0);
        const std::vector<unsigned char> got(key.keyBytes, key.keyBytes + key.keyLength);
        EXPECT_EQ(got, c.segID == 0 ? std::vector<unsigned char>(kContentKey, kContentKey + 16) : expected(c.segID));
        EXPECT_EQ(key.method, L"AES-128-CTR");
    }
    // Four segments, each key derived once.
    EXPECT_EQ(part.providers, 4);
    CXEKPartKey key;
    EXPECT_GT(part.GetPartKeyRecord(1, L"/none.xml", 77, &key), 10000); // no such segment
    EXPECT_TRUE(key.IsEmpty());

    // Segment 0 means no segment, and there every kind counts as encrypted. Segment 1 lists only
    // "Text", so an image in it is not; segment 2 has no list and takes in everything.
    EXPECT_EQ(part.IsComponentEncrypted(0, kXEKKindVideo), 1);
    EXPECT_EQ(part.IsComponentEncrypted(1, kXEKKindText), 1);
    EXPECT_EQ(part.IsComponentEncrypted(1, kXEKKindImage), 0);
    EXPECT_EQ(part.IsComponentEncrypted(2, kXEKKindImage), 1);
    // A page under a segment that names only parts uses the content key.
    EXPECT_EQ(part.GetSegmentOfPage(2), 1);
}

TEST_F(SecurityPartTest, NoKeysBeforeAPasswordIsGranted)
{
    CountingSecurityPart part(&m_context, CWideString(kSec), CWideString(), 1, 0);
    part.localSecurity = new PasswordDouble();
    // Digest, cipher and a segment over the page are all in place, so the missing password is the
    // only reason for the empty key.
    part.digestMethod = L"SHA-1";
    part.encryptMethod = L"AES-128-CTR";
    int32_t id = 0;
    ASSERT_EQ(part.AddSegment(1, 3, &id), 0);
    CXEKPartKey key;
    // Having no key is not an error: the call returns 0 and leaves the record empty, so callers
    // must test IsEmpty and not just the code.
    EXPECT_EQ(part.GetPartKeyRecord(2, nullptr, 0, &key), 0);
    EXPECT_TRUE(key.IsEmpty());
    // The part must not even create a provider without a content key. A wrong password afterwards
    // changes nothing.
    EXPECT_EQ(part.providers, 0);
    EXPECT_EQ(part.CheckPassword(CWideString(L"nope")), 0);
    EXPECT_EQ(part.GetPartKeyRecord(2, nullptr, 0, &key), 0);
    EXPECT_TRUE(key.IsEmpty());
}

TEST_F(SecurityPartTest, SaveWritesChangedPartsAndRemovesEmptyOnes)
{
    CXEKSecurityPart part(&m_context, CWideString(kSec), CWideString(), 1, 0);
    PasswordDouble* local = nullptr;
    Protect(part, local);
    // The edits made by the helper mark the part as modified and also enter it among the context's
    // modified nodes.
    EXPECT_TRUE(part.IsModified());
    EXPECT_EQ(m_context.GetModifiedNodes().count(&part), 1u);
    ASSERT_EQ(part.Save(1, kXEKFormat12), 0);
    EXPECT_FALSE(part.IsModified());
    EXPECT_EQ(m_package->GetPathKind(CWideString(kSec)), 2);
    // Loaded writes the same text back to the same path, so the package still holds the part
    // afterwards.
    auto reread = Loaded(ReadText(*m_package, kSec));
    EXPECT_EQ(reread->GetSegmentOfPage(8), 3);

    // Unchanged: nothing written, unless every part is.
    ASSERT_EQ(m_package->RemovePart(CWideString(kSec)), 0);
    // The part was just taken out of the package while the object stayed unmodified. That it is
    // still absent after this save proves that nothing was written.
    ASSERT_EQ(part.Save(1, kXEKFormat12), 0);
    EXPECT_EQ(m_package->GetPathKind(CWideString(kSec)), 0);
    m_context.SetWriteAll(1);
    ASSERT_EQ(part.Save(1, kXEKFormat12), 0);
    EXPECT_EQ(m_package->GetPathKind(CWideString(kSec)), 2);
    // Switched off again so that the last save depends on the part's own state and not on the
    // forced writing.
    m_context.SetWriteAll(0);

    // Holding nothing, the part leaves the package.
    part.RemoveSecurity();
    // Removing the security counts as an edit. Without the modified mark the save below would skip
    // the part and leave the old one in the package.
    EXPECT_TRUE(part.IsModified());
    ASSERT_EQ(part.Save(1, kXEKFormat12), 0);
    EXPECT_EQ(m_package->GetPathKind(CWideString(kSec)), 0);
}

// A segment's component list takes in the units it names ("Media" takes in
// audio and video); an empty list, or a segment the part does not know,
// takes in every unit. The document context answers through the part as its
// security host.
TEST_F(SecurityPartTest, SegmentListsTheComponentsItNames)
{
    CXEKSecurityPart part(&m_context, CWideString(kSec), CWideString(), 1, 0);
    int32_t text = 0;
    int32_t media = 0;
    int32_t empty = 0;
    ASSERT_EQ(part.AddSegment(1, 1, &text), 0);
    ASSERT_EQ(part.AddComponent(text, CWideString(L"Text")), 0);
    ASSERT_EQ(part.AddSegment(2, 2, &media), 0);
    ASSERT_EQ(part.AddComponent(media, CWideString(L"Media")), 0);
    ASSERT_EQ(part.AddSegment(3, 3, &empty), 0);

    struct Case {
        int32_t segment;
        const wchar_t* unit;
        bool listed;
    };
    // A null unit is not listed by a segment that has a list. Segment 99 does not exist and
    // therefore takes in every unit, like the segment with an empty list.
    const Case cases[] = {
        {text, L"Text", true},   {text, L"Path", false},   {text, nullptr, false}, {media, L"Video", true},
        {media, L"Audio", true}, {media, L"Image", false}, {empty, L"Path", true}, {99, L"Path", true},
    };
    EXPECT_TRUE(m_context.SegmentListsComponent(text, L"Path")); // no security part yet
    // From here the context passes the question on to the part, so both must give the same answer
    // in each case.
    m_context.SetSecurityPart(&part);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segment << " " << (c.unit != nullptr ? c.unit : L"(none)"));
        EXPECT_EQ(part.SegmentListsComponent(c.segment, c.unit), c.listed);
        EXPECT_EQ(m_context.SegmentListsComponent(c.segment, c.unit), c.listed);
    }
    // The segment of page 1 is found through the host; a page is placed by
    // the context's document, so without one it lies in segment 0.
    EXPECT_EQ(part.GetSegmentOfPage(1), text);
    EXPECT_EQ(m_context.GetSegmentOfPage(&part), 0);
    // Detached before the local part goes out of scope. The context then falls back to taking in
    // every unit, although the segment lists only "Text".
    m_context.SetSecurityPart(nullptr);
    EXPECT_TRUE(m_context.SegmentListsComponent(text, L"Path"));
}

TEST_F(SecurityPartTest, EditsAndTheirCodes)
{
    CXEKSecurityPart part(&m_context, CWideString(kSec), CWideString(), 1, 0);
    int32_t id = 0;
    // Pages count from 1, so a range from page 0 is refused. The failed call leaves no segment
    // behind: the next one becomes segment 1, which the calls below use.
    EXPECT_EQ(part.AddSegment(0, 3, &id), 5);
    EXPECT_EQ(part.AddSegment(2, 4, &id), 0);
    // The method was never set here; adding the first segment fills it in, and the writer insists
    // on having it.
    EXPECT_EQ(part.segmentDescription->segmentMethod, L"Standard");
    EXPECT_GT(part.AddPageRange(7, 1, 1), 10000);
    EXPECT_GT(part.AddComponent(0, CWideString(L"Text")), 10000);
    EXPECT_EQ(part.AddComponents(1, {CWideString(L"Text"), CWideString(L"Path")}), 0);
    // Components are added one by one without undoing. "Form" goes in, /a.xml is refused because
    // segment 1 covers pages 2-4, and "Table" is not reached, which makes three with the two added
    // before.
    EXPECT_GT(part.AddComponents(1, {CWideString(L"Form"), CWideString(L"/a.xml"), CWideString(L"Table")}), 10000);
    EXPECT_EQ(part.GetSegmentTable()->FindSegment(1)->component->size(), 3u); // stopped at the part name
    const XEKPageRange* ranges = nullptr;
    int count = 0;
    EXPECT_EQ(part.GetSegmentPageRanges(1, &ranges, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_GT(part.GetSegmentPageRanges(0, &ranges, &count), 10000);
    // ID 0 can never be a segment and is refused as a bad argument with 5. ID 4 is a possible ID
    // that does not exist and gives a location code.
    EXPECT_EQ(part.RemoveSegment(0), 5);
    EXPECT_GT(part.RemoveSegment(4), 10000);
    EXPECT_EQ(part.RemoveSegment(1), 0);
    // Code 9 has no name, and the method is emptied rather than left at its former value.
    part.SetEncryptMethodByCode(9);
    EXPECT_TRUE(part.encryptMethod.IsEmpty());
    part.SetEncryptMethodByCode(5);
    EXPECT_EQ(part.encryptMethod, L"AES-128-CBC");
    EXPECT_EQ(part.AddSignature(nullptr), 5);

    // Signatures walk from the last to the first.
    for (int32_t sid : {3, 8, 5}) {
        // The entry passes to the part with AddSignature and is not deleted here.
        auto* entry = new CXEKSignatureEntry();
        entry->id = sid;
        entry->type = sid == 8 ? 2 : 1;
        ASSERT_EQ(part.AddSignature(entry), 0);
    }
    std::vector<int32_t> walked;
    int32_t previous = 0;
    int32_t type = 0;
    // A previous ID of 0 starts at the last signature. Each call takes the ID just visited and
    // returns the one added before it; a nonzero code ends the walk. The order is that of adding,
    // not of the IDs, so 3, 8, 5 comes back as 5, 8, 3.
    while (part.NextSignature(previous, &previous, &type) == 0)
        walked.push_back(previous);
    EXPECT_EQ(walked, (std::vector<int32_t>{5, 8, 3}));
    EXPECT_EQ(part.FindSignature(8)->type, 2);
    EXPECT_EQ(part.FindSignature(4), nullptr);
}

time_t SignedAt() { return 1336032927; } // 2012-05-03 08:15:27 UTC

TEST_F(SecurityPartTest, SignatureEntries)
{
    // A fixed clock makes the time stamp predictable. It can be reset straight after Init, which
    // is where the stamp is taken.
    XEKSetSignatureClock(&SignedAt);
    CXEKSignatureEntry entry;
    // Refused because of the revision number 0; the next call is refused because the file name is
    // empty. Both give 5.
    EXPECT_EQ(entry.Init(1, 5, 0, CWideString(L"s.xml"), CWideString(L"/Doc_0/")), 5);
    EXPECT_EQ(entry.Init(1, 5, 2, CWideString(), CWideString(L"/Doc_0/")), 5);
    // The arguments become type Binary, ID 5 and revision 2. The file name is resolved against the
    // folder: /Doc_0/ with Signs/../Sig.xml gives /Doc_0/Sig.xml.
    ASSERT_EQ(entry.Init(1, 5, 2, CWideString(L"Signs/../Sig.xml"), CWideString(L"/Doc_0/")), 0);
    XEKSetSignatureClock(nullptr);
    EXPECT_EQ(entry.timeStamp, L"2012-05-03T08:15:27Z");
    EXPECT_EQ(entry.signatureFile, L"/Doc_0/Sig.xml");
    EXPECT_EQ(entry.EnsureElement()->changed, 1);
    CXEKSignatureEntry standard;
    EXPECT_GT(standard.Init(2, 6, 1, CWideString(L"s.xml"), CWideString(L"/")), 10000); // no data for it

    // Attributes in order, the file named from the written part's folder.
    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    const CWideString partPath(kSec);
    {
        // The writer knows the path of the part being written, so /Doc_0/Sig.xml comes out as
        // Sig.xml, relative to /Doc_0/. The block ends the writer's life before the stream is
        // read.
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &partPath));
        XMLWriterSettings settings;
        settings.noDeclaration = 1;
        settings.noByteOrderMark = 1;
        ASSERT_EQ(writer->WriteDeclaration(&settings), 0);
        ASSERT_EQ(writer->StartElement(L"Signature"), 0);
        // WriteEntry adds attributes and content to an element that the caller has already opened
        // and will close.
        EXPECT_EQ(entry.EnsureElement()->WriteEntry(writer.get(), 1, kXEKFormat11), 0);
        // Format 1.0 has no signature entries. The call returns 22 and must write nothing, or the
        // expected text below would hold the content twice.
        EXPECT_EQ(entry.EnsureElement()->WriteEntry(writer.get(), 1, kXEKFormat10), 22);
        ASSERT_EQ(writer->EndElement(L"Signature"), 0);
        ASSERT_EQ(writer->Close(), 0);
    }
    EXPECT_EQ(StreamText(stream), "<Signature ID=\"5\" Type=\"Binary\" RevisionNumber=\"2\" "
                                  "TimeStamp=\"2012-05-03T08:15:27Z\"><SignatureFile>Sig.xml</SignatureFile>"
                                  "</Signature>");
    ReleaseStream(&stream);

    // Saved once changed, into the package, and read back.
    entry.SetContext(&m_context);
    entry.data->digestMethod = 2;
    entry.data->signatureMethod = 7;
    entry.data->certificationType = 1;
    entry.data->signatureValue = L"c2ln";
    entry.data->digestValue = L"ZGln";
    entry.data->certificationData = L"Y2VydA==";
    // The refusal with 23 must leave the changed mark set, because the next save relies on it to
    // write the file.
    EXPECT_EQ(entry.EnsureElement()->SavePart(1, kXEKFormat10), 23);
    ASSERT_EQ(entry.EnsureElement()->SavePart(1, kXEKFormat12), 0);
    EXPECT_EQ(entry.EnsureElement()->changed, 0);
    CXEKSignatureData data;
    EXPECT_EQ(data.Load(&m_context, L"/Doc_0/Sig.xml"), 0);
    EXPECT_EQ(data.signatureMethod, 7);
    // The copy carries the signature data as well, not just the entry's own attributes.
    std::unique_ptr<CXEKSignatureEntry> copy(entry.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->data->signatureValue, L"c2ln");
    EXPECT_EQ(copy->timeStamp, entry.timeStamp);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
