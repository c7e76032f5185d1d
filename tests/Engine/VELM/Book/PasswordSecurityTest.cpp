/*
 * Checks password protection of books: which access level a typed password earns, and whether the
 * key it unwraps really opens the document. The parameterised tests build a protected book per
 * format version and go through the security part and then through the package file. The other
 * tests take the part's local security object and alter, copy or rewrite its entries.
 * CheckPassword carries the state between steps: a match leaves the content key behind that later
 * reads depend on, and it can match only while the key handlers are prepared.
 */
#include <gtest/gtest.h>

#include <cwctype>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PackageRoot.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Security/SecurityPart.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

// Result of OpenDocument when the typed password is neither the owner's nor the user's.
constexpr int kWrongPassword = 50;
constexpr int kPasswordRight = 0;
// Returned by key preparation, and by adding standard security, when the document identifier is
// not 32 characters long.
constexpr int kBadIdentifier = 20810088;

struct PasswordCase {
    const char* name;
    const wchar_t* owner;
    const wchar_t* user;
    const wchar_t* typed;
    // Expected CheckPassword result: 99 for the owner, 10 for the user, 0 for no match.
    int level;
};

// When both passwords are equal the owner's level wins, so "same" gives 99 and not 10. An empty
// typed password matches only if the user password is empty too. In the U+FFFF case 0x1F600 and
// 0x2F600 both keep 0xF600 as their low 16 bits, so two different texts count as one password.
const PasswordCase kPasswordCases[] = {
    {"owner", L"own", L"usr", L"own", 99},
    {"user", L"own", L"usr", L"usr", 10},
    {"wrong", L"own", L"usr", L"nope", 0},
    {"empty typed", L"own", L"usr", L"", 0},
    {"empty user password", L"own", L"", L"", 10},
    {"owner and user equal", L"same", L"same", L"same", 99},
    {"case matters", L"own", L"usr", L"USR", 0},
    {"above U+FFFF hashed from the low 16 bits", L"own", L"\U0001F600x", L"\U0002F600x", 10},
    {"a user password longer than a block", L"own", L"0123456789012345678901234567890123456789",
     L"0123456789012345678901234567890123456789", 10},
};

// The parameter is the format version, 0x100 to 0x102.
class PasswordSecurityTest : public VelmFileTest, public ::testing::WithParamInterface<int> {};

TEST_P(PasswordSecurityTest, PasswordsGiveTheirAccessLevel)
{
    const int version = GetParam();
    for (const PasswordCase& c : kPasswordCases) {
        SCOPED_TRACE(c.name);
        // A new book for each case, so a key unwrapped by one case can't help the next.
        VelmBookSpec spec;
        spec.version = version;
        spec.documents[0].protect = true;
        spec.documents[0].ownerPassword = c.owner;
        spec.documents[0].userPassword = c.user;
        auto file = Opened(Book(spec));
        EXPECT_EQ(file->GetSecurityType(0), 1);
        EXPECT_TRUE(file->IsDocProtected(0));
        CXEKSecurityPart* part = file->GetPackageRoot()->GetSecurityPart(0);
        ASSERT_NE(part, nullptr);
        ASSERT_NE(part->localSecurity, nullptr);
        // Has to come before GetContentKey below, which gives 16 bytes after a match and none
        // after a refusal.
        EXPECT_EQ(part->localSecurity->CheckPassword(CWideString(c.typed)), c.level);
        const unsigned char* key = nullptr;
        int length = 0;
        part->localSecurity->GetContentKey(&key, &length);
        EXPECT_EQ(length, c.level != 0 ? 16 : 0);
        // Through the package file as the reading kit asks.
        IXEKDoc* doc = reinterpret_cast<IXEKDoc*>(&length);
        // doc starts out as a non-null junk address, so the null check below holds for a wrong
        // password only if OpenDocument clears the pointer itself.
        EXPECT_EQ(file->OpenDocument(&doc, 0, c.typed), c.level != 0 ? kPasswordRight : kWrongPassword);
        // The right password reads the enciphered document.
        EXPECT_EQ(doc != nullptr, c.level != 0);
        if (doc != nullptr) {
            EXPECT_EQ(doc->GetPageCountValue(), 1u);
            EXPECT_EQ(doc->GetAccessLevel(), c.level);
        }
    }
}

// Works on the package root's context directly, without OpenDocument, to show that the password
// check alone is what makes the part readable.
TEST_P(PasswordSecurityTest, TheUnwrappedKeyDecipheresTheDocumentsParts)
{
    VelmBookSpec spec;
    spec.version = GetParam();
    spec.documents[0].protect = true;
    spec.documents[0].ownerPassword = L"o";
    spec.documents[0].userPassword = L"u";
    auto file = Opened(Book(spec));
    CXEKSecurityPart* part = file->GetPackageRoot()->GetSecurityPart(0);
    ASSERT_NE(part, nullptr);
    CXEKDocContext* context = file->GetPackageRoot()->GetContext();
    context->SetSecurityPart(part);
    auto readDocument = [&]() {
        // The key is asked for anew on each call. Fetched once outside the lambda, it would stay
        // the one from before the password.
        const CXEKPartKey key = context->GetPartKeyIfActive(0, L"/Doc_0/Document.xml", 0);
        uint8_t* bytes = nullptr;
        int64_t size = 0;
        const int result = context->ReadPartData(L"/Doc_0/Document.xml", key, &bytes, &size, 0);
        // A failed read becomes an empty text, so the search for "<Document>" misses both when
        // reading fails and when the bytes come back still enciphered.
        std::string text = result == 0 ? std::string(reinterpret_cast<char*>(bytes), size_t(size)) : std::string();
        delete[] bytes;
        return text;
    };
    EXPECT_EQ(readDocument().find("<Document>"), std::string::npos) << "no key before a password";
    ASSERT_EQ(part->CheckPassword(CWideString(L"u")), 10);
    EXPECT_NE(readDocument().find("<Document>"), std::string::npos);
    context->SetSecurityPart(nullptr);
}

INSTANTIATE_TEST_SUITE_P(Versions, PasswordSecurityTest, ::testing::Values(0x100, 0x101, 0x102));

// Opens one protected book and hands out its local security object for the tests to change in
// memory.
class LocalSecurityTest : public VelmFileTest {
protected:
    // A protected 1.2 book's password security, opened.
    CXEKLocalSecurity* Security(int version = 0x102)
    {
        VelmBookSpec spec;
        spec.version = version;
        spec.documents[0].protect = true;
        spec.documents[0].ownerPassword = L"own";
        spec.documents[0].userPassword = L"usr";
        // The member keeps the book open while the test uses the returned pointer. Another call
        // replaces the file, so a pointer from an earlier call must not be used after it.
        m_file = Opened(Book(spec));
        CXEKSecurityPart* part = m_file->GetPackageRoot()->GetSecurityPart(0);
        return part != nullptr ? part->localSecurity : nullptr;
    }

    std::unique_ptr<CXEKVELMFile> m_file;
};

// Rebuilds the security object from a good book's own entries with only the identifier changed, so
// a refusal can come from nothing else.
TEST_F(LocalSecurityTest, AnIdentifierOtherThan32DigitsOpensNothing)
{
    CXEKLocalSecurity* source = Security();
    ASSERT_NE(source, nullptr);
    const CWideString good = source->documentID;
    ASSERT_EQ(good.GetLength(), 32);
    struct Case {
        const char* name;
        CWideString id;
        int prepared;
        int owner;
    };
    // Index 31 is the last of the 32 characters; removing it leaves 31, and the appended "0" below
    // makes 33.
    CWideString shorter = good;
    shorter.Delete(31, 1);
    CWideString longer = good;
    longer += L"0";
    std::wstring lowerText = good.GetString();
    for (wchar_t& c : lowerText)
        c = static_cast<wchar_t>(std::towlower(c));
    const CWideString lower(lowerText.c_str());
    const Case cases[] = {
        {"32 digits", good, 0, 99},
        {"lower-case digits name the same salt", lower, 0, 99},
        {"31 digits", shorter, kBadIdentifier, 0},
        {"33 digits", longer, kBadIdentifier, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKLocalSecurity copy(c.id, source->pwdMethod, source->ckEncryptMethod, nullptr);
        copy.SetContext(source->GetContext());
        copy.adminPassword = source->adminPassword;
        copy.userPassword = source->userPassword;
        copy.eck = source->eck;
        // Needed for the user password to match: from version 1.1 its entry also covers these
        // bytes.
        copy.rightsObjectBytes = source->rightsObjectBytes;
        // Must run before the password checks. A refused identifier leaves no handlers, and then
        // even the right passwords give 0.
        EXPECT_EQ(copy.PrepareKeyHandlers(), c.prepared);
        EXPECT_EQ(copy.HasKeyHandlers(), c.prepared == 0);
        EXPECT_EQ(copy.CheckPassword(CWideString(L"own")), c.owner);
        EXPECT_EQ(copy.CheckPassword(CWideString(L"usr")), c.owner == 0 ? 0 : 10);
    }
}

// Opening the book has already prepared the handlers. A repeated call does not keep the old ones:
// it returns an error and drops them, so the right owner password stops matching.
TEST_F(LocalSecurityTest, SecondPreparationFailsAndLeavesNoHandlers)
{
    CXEKLocalSecurity* security = Security();
    ASSERT_NE(security, nullptr);
    ASSERT_TRUE(security->HasKeyHandlers());
    EXPECT_EQ(security->PrepareKeyHandlers(), 20810094);
    EXPECT_FALSE(security->HasKeyHandlers());
    EXPECT_EQ(security->CheckPassword(CWideString(L"own")), 0);
}

TEST_F(LocalSecurityTest, TheUserEntryCoversTheRightsBytesFromVersion11)
{
    for (int version : {0x100, 0x101, 0x102}) {
        SCOPED_TRACE(version);
        // Opened again for each version, so the bytes appended below never pile up.
        CXEKLocalSecurity* security = Security(version);
        ASSERT_NE(security, nullptr);
        ASSERT_FALSE(security->rightsObjectBytes.empty());
        security->rightsObjectBytes.push_back('x');
        security->rightsObjectBytes.push_back(0);
        // The two extra bytes break the user entry in 1.1 and 1.2, giving 0, while 1.0 does not
        // cover them and still gives 10.
        EXPECT_EQ(security->CheckPassword(CWideString(L"usr")), version == 0x100 ? 10 : 0);
    }
}

// Setting a password only records it in the change element; Write computes the entries and a new
// content key, and updates this same object as well as the stream.
TEST_F(LocalSecurityTest, ChangedPasswordsAreComputedWhenThePartIsWritten)
{
    CXEKLocalSecurity* security = Security();
    ASSERT_NE(security, nullptr);
    ASSERT_EQ(security->CheckPassword(CWideString(L"own")), 99);
    const CWideString oldEck = security->eck;
    CXEKPasswordChange* change = security->EnsureElement();
    ASSERT_EQ(change->SetUserPassword(L"new"), 0);
    EXPECT_EQ(change->changed, 1);
    // Two bytes for each character, low byte first and no terminator: three letters make six
    // bytes.
    EXPECT_EQ(change->newUserPassword, std::vector<unsigned char>({'n', 0, 'e', 0, 'w', 0}));
    // Nothing changes until the part is written.
    EXPECT_EQ(security->CheckPassword(CWideString(L"new")), 0);
    ASSERT_EQ(change->SetOwnerPassword(L"boss"), 0);
    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    {
        // The inner scope destroys the writer before the stream it writes to is released.
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, nullptr));
        ASSERT_EQ(writer->WriteDeclaration(nullptr), 0);
        ASSERT_EQ(security->Write(writer.get(), 16, 0x102), 0);
    }
    ReleaseStream(&stream);
    // Write clears the pending mark once the new entries are in place.
    EXPECT_EQ(change->changed, 0);
    EXPECT_NE(security->eck, oldEck) << "a new content key";
    EXPECT_EQ(security->CheckPassword(CWideString(L"new")), 10);
    EXPECT_EQ(security->CheckPassword(CWideString(L"boss")), 99);
    EXPECT_EQ(security->CheckPassword(CWideString(L"own")), 0);
    // A cleared password is the entry of zero bytes, which the empty one
    // matches.
    ASSERT_EQ(change->SetUserPassword(L""), 0);
    EXPECT_TRUE(change->newUserPassword.empty());
}

// Copy has two paths: with nothing pending the entries are taken over as they are, and with a
// password pending the copy gets the change element too.
TEST_F(LocalSecurityTest, ACopyKeepsItsEntriesUnlessPasswordsArePending)
{
    CXEKLocalSecurity* security = Security();
    ASSERT_NE(security, nullptr);
    std::unique_ptr<CXEKLocalSecurity> copy(security->Copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->HasKeyHandlers());
    EXPECT_EQ(copy->CheckPassword(CWideString(L"usr")), 10);
    // Unlike EnsureElement, this getter makes no element, so null shows that none was there.
    EXPECT_EQ(copy->GetExistingElement(), nullptr) << "nothing pending, nothing recomputed";
    ASSERT_EQ(security->EnsureElement()->SetUserPassword(L"x"), 0);
    std::unique_ptr<CXEKLocalSecurity> pending(security->Copy());
    ASSERT_NE(pending, nullptr);
    auto* change = static_cast<CXEKPasswordChange*>(pending->GetExistingElement());
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->changed, 1);
    EXPECT_EQ(change->newUserPassword, std::vector<unsigned char>({'x', 0}));
}

// Uses bare parts on a context, without a book. The contexts are declared before the parts that
// point to them, so they are destroyed after them.
TEST_F(LocalSecurityTest, StandardPasswordSecurityIsAddedOnce)
{
    CXEKDocContext context(L"/tmp");
    context.SetFormat(0x102, 16);
    CXEKSecurityPart part(&context, CWideString(L"/Doc_0/Sec.xml"), VelmBookDocID(0).c_str(), 1, 0);
    ASSERT_EQ(part.CreateStdPasswordSecurity(), 0);
    CXEKLocalSecurity* first = part.localSecurity;
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->pwdMethod, L"Standard");
    EXPECT_EQ(first->ckEncryptMethod, L"Standard");
    EXPECT_TRUE(first->HasKeyHandlers());
    EXPECT_EQ(part.SetUserPassword(L"u"), 0);
    // Setting a password reuses the security object already there instead of replacing it.
    EXPECT_EQ(part.localSecurity, first);
    CXEKDocContext small(L"/tmp");
    small.SetFormat(0x102, 1);
    CXEKSecurityPart smallPart(&small, CWideString(L"/Doc_0/Sec.xml"), VelmBookDocID(0).c_str(), 1, 0);
    // Nothing was created beforehand, so the setter has to add the security itself. With 1 in
    // place of 16 in the format it is refused, and no half-made object stays on the part.
    EXPECT_EQ(smallPart.SetOwnerPassword(L"o"), 23);
    EXPECT_EQ(smallPart.localSecurity, nullptr);
    CXEKSecurityPart badID(&context, CWideString(L"/Doc_0/Sec.xml"), CWideString(L"ABC"), 1, 0);
    EXPECT_EQ(badID.CreateStdPasswordSecurity(), kBadIdentifier);
    EXPECT_EQ(badID.localSecurity, nullptr);
}

}  // namespace ORVIA_UNITY_ID
