/*
 * Checks the reading of PDF encryption settings, the testing of passwords and the decryption that
 * follows, from two sides. The first fixture has qpdf encrypt one sample file per table row and
 * compares the handler's key and plain text with qpdf's own; the second builds Encrypt
 * dictionaries in memory to reach odd and broken entries. Control runs in a fixed order:
 * ReadEncrypt takes the settings, Authenticate or AuthenticateWithCallback then derives the file
 * key, and only then can strings and streams be decrypted. The password provider is a global
 * function pointer, so the tests that use it swap it for a scripted one and put the old one back.
 */
#include "Engine/PDF/Security/SecurityHandler.h"

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "support/common/HexBytes.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfJsonValue.h"
#include "support/pdf/QpdfFixture.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

using Bytes = std::vector<unsigned char>;

// ---------------------------------------------------------------------------
// Files encrypted by qpdf

struct FileCase {
    // Serves as the key into the file and error maps and is looked up by text in the provider
    // test, so it must be unique in the table.
    const char* name;
    std::vector<std::string> encrypt; // qpdf's --encrypt arguments
    const char* user;
    const char* owner;
    // The expected V of the Encrypt dictionary, not the revision in the case name: R2 goes with 1,
    // R3 with 2, and both R5 and R6 with 5.
    double version;
    int keyBits;
    bool opens; // false: a form the handler does not support
    bool clearMetadata;
};

const std::vector<FileCase>& FileCases()
{
    // Built once and kept for the whole run, so references and pointers to its entries stay valid
    // between tests. An empty first qpdf argument means an empty user password, and must agree
    // with the user field of the same row.
    static const std::vector<FileCase> cases = {
        {"R2", {"user", "owner", "40"}, "user", "owner", 1, 40, true, false},
        {"R3", {"user", "owner", "128", "--use-aes=n"}, "user", "owner", 2, 128, true, false},
        {"R4 RC4", {"user", "owner", "128", "--use-aes=n", "--force-V4"}, "user", "owner", 4, 128, true, false},
        {"R4 AES", {"user", "owner", "128", "--use-aes=y"}, "user", "owner", 4, 128, true, false},
        {"R4 AES, metadata in the clear",
         {"user", "owner", "128", "--use-aes=y", "--cleartext-metadata"},
         "user",
         "owner",
         4,
         128,
         true,
         true},
        {"R5", {"user", "owner", "256", "--force-R5"}, "user", "owner", 5, 256, true, false},
        {"R4 without user password", {"", "owner", "128", "--use-aes=y"}, "", "owner", 4, 128, true, false},
        {"R6", {"user", "owner", "256"}, "user", "owner", 5, 256, true, false},
        {"R6 without user password", {"", "owner", "256"}, "", "owner", 5, 256, true, false},
    };
    return cases;
}

std::string Lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, hence the cast where char is
    // signed. Only our side of the key comparison passes through here, so qpdf's hex must already
    // be in lower case.
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool Authenticate(CDPKSecurityHandler& handler, const std::string& password)
{
    // The length goes along with the pointer, so the password needs no terminating zero and an
    // empty one is passed as length 0.
    return handler.Authenticate(reinterpret_cast<const uint8_t*>(password.data()), int(password.size()));
}

// What the parser does with the stored bytes of a string or a stream of
// object number: RC4 with the object key up to version 2.1, else the crypt
// filter named by StrF or StmF. kNoFilter when there is no such filter
// (strings then stay as stored, streams read empty), kFailed when the filter
// refuses the data.
const char kNoFilter[] = "<no filter>";
const char kFailed[] = "<failed>";

std::string Decrypt(const CDPKSecurityHandler& handler, const std::string& raw, int number, const char* filterName)
{
    // Both routes decrypt in place, so they work on a copy and the caller's stored bytes stay as
    // they were.
    Bytes data(raw.begin(), raw.end());
    if (!handler.UsesCryptFilters()) {
        // The object key comes from the file key, the object number and generation 0. Every object
        // these tests decrypt has generation 0, as the "N 0 R" names show.
        CDPKRc4Cipher cipher;
        if (!cipher.Init(handler.GetFileKey(), number, 0, handler.GetKeyLength()) ||
            !cipher.Crypt(data.data(), data.data(), int64_t(data.size())))
            return kFailed;
        return std::string(data.begin(), data.end());
    }
    // The filter found is owned here and freed on return, so each call begins with a fresh one and
    // has to set the object number before decrypting.
    std::unique_ptr<CDPKCryptFilter> filter(handler.FindCryptFilter(filterName));
    if (!filter)
        return kNoFilter;
    // Goes in as the stored size, and the result is cut to what it holds after the call. AES data
    // is stored with a 16-byte IV in front and padding behind, so the plain text is shorter than
    // the buffer.
    int32_t length = int32_t(data.size());
    if (filter->SetObject(number, 0) == 0 || filter->Decrypt(data.data(), data.data(), length) == 0)
        return kFailed;
    return std::string(data.begin(), data.begin() + length);
}

// The filter name matters only when the handler uses crypt filters; on the RC4 route Decrypt never
// looks at it.
std::string DecryptString(const CDPKSecurityHandler& handler, const std::string& raw, int number)
{
    return Decrypt(handler, raw, number, handler.GetStrFName());
}

std::string DecryptStream(const CDPKSecurityHandler& handler, const std::string& raw, int number)
{
    return Decrypt(handler, raw, number, handler.GetStmFName());
}

// Fixture over the files made by qpdf. They are made once for the suite and shared by its tests,
// which read them but each use their own document and handler.
class SecurityHandlerFiles : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_folder = new ScratchFolder;
        s_files = new std::map<std::string, QpdfFile>;
        s_errors = new std::map<std::string, std::string>;
        int n = 0;
        for (const FileCase& c : FileCases()) {
            QpdfFile file;
            std::string error;
            // Files are numbered, file0.pdf and on, because the case names hold spaces and commas.
            const std::string name = "file" + std::to_string(n++) + ".pdf";
            // A failure here is only noted under the case's name. Open reports it later, so one
            // form that qpdf cannot make fails its own case and leaves the others running.
            if (MakeQpdfEncrypted(*s_folder, name, c.encrypt, c.user, file, error))
                (*s_files)[c.name] = std::move(file);
            else
                (*s_errors)[c.name] = error;
        }
    }
    static void TearDownTestSuite()
    {
        delete s_files;
        delete s_errors;
        delete s_folder;
    }

    // The file of case c, read by handler over doc (qpdf's objects).
    const QpdfFile* Open(const FileCase& c, CPdfDocumentDouble& doc, CDPKSecurityHandler& handler)
    {
        // The pointer handed out below points into the shared map and is good until the suite is
        // torn down. Callers get null only after a failure has been recorded, so they can simply
        // go on to the next case.
        const auto it = s_files->find(c.name);
        if (it == s_files->end()) {
            ADD_FAILURE() << c.name << ": " << (*s_errors)[c.name];
            return nullptr;
        }
        CDPKValue trailer;
        LoadQpdfObjects(it->second.objects, doc, trailer);
        // The second argument is the cross-reference stream's dictionary, not needed while there
        // is a trailer. This is an EXPECT, so a refused dictionary still returns the file and the
        // caller's own checks run as well.
        EXPECT_TRUE(handler.ReadEncrypt(trailer, CDPKValue::None()));
        return &it->second;
    }

    static ScratchFolder* s_folder;
    static std::map<std::string, QpdfFile>* s_files;
    static std::map<std::string, std::string>* s_errors;
};

ScratchFolder* SecurityHandlerFiles::s_folder = nullptr;
std::map<std::string, QpdfFile>* SecurityHandlerFiles::s_files = nullptr;
std::map<std::string, std::string>* SecurityHandlerFiles::s_errors = nullptr;

// Covers the state after ReadEncrypt alone, then after a good password, then after a bad one. One
// handler goes through all of it, so each check must replace the outcome of the one before.
TEST_F(SecurityHandlerFiles, UserAndOwnerPasswordsOpenWithQpdfsKey)
{
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.name);
        CPdfDocumentDouble doc;
        CDPKSecurityHandler handler;
        const QpdfFile* file = Open(c, doc, handler);
        if (file == nullptr)
            continue;
        EXPECT_TRUE(handler.IsEncryptPresent());
        EXPECT_TRUE(handler.IsStandardHandler());
        EXPECT_DOUBLE_EQ(handler.GetVersion(), c.version);
        EXPECT_EQ(handler.GetKeyLength(), c.keyBits);
        EXPECT_EQ(handler.GetP(), 0); // taken by the first check
        EXPECT_TRUE(handler.IsOPresent());
        EXPECT_TRUE(handler.IsUPresent());
        EXPECT_EQ(handler.GetEncryptMetadata(), !c.clearMetadata);
        // Reading the dictionary does not unlock anything: the handler becomes active only through
        // a password that fits.
        EXPECT_FALSE(handler.IsActive());

        // The owner password is tried on a handler the user password has already opened, and has
        // to arrive at the same file key.
        for (const char* password : {c.user, c.owner}) {
            SCOPED_TRACE(password);
            EXPECT_EQ(Authenticate(handler, password), c.opens);
            EXPECT_EQ(handler.IsActive(), c.opens);
            if (c.opens) {
                // Two hex digits stand for one byte, so the key's size follows from qpdf's text:
                // 32 digits for a 128-bit key give 16 bytes, 10 digits for 40 bits give 5.
                EXPECT_EQ(Lower(ToHex(handler.GetFileKey(), file->keyHex.size() / 2)), file->keyHex);
                EXPECT_EQ(handler.GetP(), -4);
            }
        }
        // "use" is a prefix of "user" and "Owner" differs only in case, so neither a shortened nor
        // a case-blind comparison passes. The handler was active just before, so a failed check
        // must also switch it off. For files with an empty user password, a wrong one must not
        // fall back to it.
        for (const char* wrong : {"wrong", "use", "Owner"}) {
            SCOPED_TRACE(wrong);
            EXPECT_FALSE(Authenticate(handler, wrong));
            EXPECT_FALSE(handler.IsActive());
        }
    }
}

TEST_F(SecurityHandlerFiles, StringsAndStreamsDecryptAsQpdfDecryptsThem)
{
    for (const FileCase& c : FileCases()) {
        if (!c.opens)
            continue;
        SCOPED_TRACE(c.name);
        CPdfDocumentDouble doc;
        CDPKSecurityHandler handler;
        const QpdfFile* file = Open(c, doc, handler);
        if (file == nullptr)
            continue;
        ASSERT_TRUE(Authenticate(handler, c.user));

        // The Info strings, stored as hexadecimal strings by qpdf.
        const int info = file->FindObject("/Title");
        // ASSERT leaves the whole test, not just this case: without the object number, nothing
        // below could be looked up.
        ASSERT_GT(info, 0);
        for (const char* key : {"/Title", "/Author"}) {
            SCOPED_TRACE(key);
            const std::string raw = file->RawHexString(info, key);
            ASSERT_FALSE(raw.empty());
            const std::string expected =
                file->objects["obj:" + std::to_string(info) + " 0 R"]["value"][key].get<std::string>();
            // qpdf's JSON marks text strings with a leading "u:", which is added to our result
            // before comparing.
            EXPECT_EQ("u:" + DecryptString(handler, raw, info), expected);
        }

        // The page content.
        const int page = file->FindObject("/Type", "/Page");
        ASSERT_GT(page, 0);
        // The page's Contents is a reference in text form, such as "7 0 R"; %d takes the leading
        // object number, and a return of 1 means that one number was read.
        int contents = 0;
        ASSERT_EQ(
            std::sscanf(
                file->objects["obj:" + std::to_string(page) + " 0 R"]["value"]["/Contents"].get<std::string>().c_str(),
                "%d", &contents),
            1);
        EXPECT_EQ(DecryptStream(handler, file->RawStreamData(contents), contents), file->StreamData(contents));
        // Checks qpdf's side against the known sample too, so the comparison above cannot pass
        // with both sides wrong in the same way.
        EXPECT_EQ(file->StreamData(contents), kQpdfSampleContent);

        // The metadata, left in the clear when the file says so.
        const int metadata = file->FindObject("/Type", "/Metadata");
        ASSERT_GT(metadata, 0);
        CDPKValue dict;
        doc.LoadObject(dict, metadata, 0);
        ASSERT_TRUE(dict.IsDict());
        const std::string raw = file->RawStreamData(metadata);
        // Only the stream's dictionary decides this. The page dictionary below must still count as
        // encrypted in the same file, which shows that clear metadata is an exception for that one
        // stream and not for the document.
        EXPECT_EQ(handler.IsStreamEncrypted(*dict.GetDict()), !c.clearMetadata);
        CDPKValue pageDict;
        doc.LoadObject(pageDict, page, 0);
        EXPECT_TRUE(handler.IsStreamEncrypted(*pageDict.GetDict()));
        // Running clear bytes through the filter would garble them or fail, so they are compared
        // as stored.
        const std::string plain = c.clearMetadata ? raw : DecryptStream(handler, raw, metadata);
        EXPECT_EQ(plain, file->StreamData(metadata));
        EXPECT_EQ(plain, kQpdfSampleMetadata);
    }
}

// ---------------------------------------------------------------------------
// The password provider

struct ProviderScript {
    std::vector<const char*> answers; // null: return 0
    std::vector<int> attempts;        // what the provider was asked
    std::vector<void*> contexts;
};
// The script of the case now running. It reaches the providers through a global because the
// context argument is itself under test and has to arrive unchanged.
ProviderScript* g_script = nullptr;

int ScriptedProvider(DPKPasswordRequest* request, void* context)
{
    g_script->attempts.push_back(request->attempt);
    g_script->contexts.push_back(context);
    // The attempt was added just above, so the index of this call is one less than the count.
    // Calls beyond the scripted answers are refused like a null answer, by returning 0.
    const size_t call = g_script->attempts.size() - 1;
    if (call >= g_script->answers.size() || g_script->answers[call] == nullptr)
        return 0;
    // Cuts an overlong answer to the buffer and always leaves a terminating zero.
    std::snprintf(request->password, sizeof request->password, "%s", g_script->answers[call]);
    return 1;
}

// Fills the whole buffer without a terminating zero.
int FloodingProvider(DPKPasswordRequest* request, void*)
{
    // Records no context, so the check of contexts has nothing to compare in the case that uses
    // this provider.
    g_script->attempts.push_back(request->attempt);
    std::memset(request->password, 'u', sizeof request->password);
    return 1;
}

// Puts a provider in place for one scope. The destructor restores the old one on every way out,
// including an ASSERT that returns or a continue, so no test hands its provider to the next.
class ProviderScope {
public:
    // The old provider is saved in the member initializer, before the body overwrites the global.
    explicit ProviderScope(DPKPasswordProviderFn provider) : m_saved(DPKPasswordProvider)
    {
        DPKPasswordProvider = provider;
    }
    ~ProviderScope() { DPKPasswordProvider = m_saved; }

private:
    DPKPasswordProviderFn m_saved;
};

// Pins the order of the callback route. The empty password goes first, so a file without a user
// password opens with no request at all. Attempts 0 and 1 ask for a password, and attempt 2 only
// reports the failure: in "wrong twice" the third answer, "user", would open the file, yet the
// result stays false.
TEST_F(SecurityHandlerFiles, PasswordProviderIsAskedTwiceThenTold)
{
    const struct {
        const char* name;
        const char* file;
        DPKPasswordProviderFn provider;
        std::vector<const char*> answers;
        bool opens;
        // The attempt numbers the provider must have seen, in order; empty when it must not be
        // called.
        std::vector<int> attempts;
    } cases[] = {
        {"no provider, user password", "R4 AES", nullptr, {}, false, {}},
        {"no provider, no user password", "R4 without user password", nullptr, {}, true, {}},
        {"provider, no user password", "R4 without user password", ScriptedProvider, {"x"}, true, {}},
        {"right first", "R4 AES", ScriptedProvider, {"user"}, true, {0}},
        {"owner first", "R2", ScriptedProvider, {"owner"}, true, {0}},
        {"right second", "R3", ScriptedProvider, {"wrong", "owner"}, true, {0, 1}},
        {"wrong twice", "R5", ScriptedProvider, {"wrong", "also wrong", "user"}, false, {0, 1, 2}},
        {"gives up at once", "R5", ScriptedProvider, {nullptr}, false, {0}},
        {"gives up second", "R5", ScriptedProvider, {"wrong", nullptr}, false, {0, 1}},
        {"unterminated answers", "R5", FloodingProvider, {}, false, {0, 1, 2}},
        {"revision 6", "R6", ScriptedProvider, {"wrong", "owner"}, true, {0, 1}},
        {"revision 6 without user password", "R6 without user password", ScriptedProvider, {"x"}, true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProviderScript script{c.answers, {}, {}};
        g_script = &script;
        ProviderScope scope(c.provider);
        const FileCase* fileCase = nullptr;
        for (const FileCase& f : FileCases())
            if (std::string(f.name) == c.file)
                fileCase = &f;
        // Catches a file name in the table above that matches no entry of FileCases.
        ASSERT_NE(fileCase, nullptr);
        CPdfDocumentDouble doc;
        CDPKSecurityHandler handler;
        if (Open(*fileCase, doc, handler) == nullptr)
            continue;
        // Only its address matters: it marks the pointer that must come through to the provider.
        int context = 0;
        EXPECT_EQ(handler.AuthenticateWithCallback(&context), c.opens);
        EXPECT_EQ(handler.IsActive(), c.opens);
        EXPECT_EQ(script.attempts, c.attempts);
        for (void* seen : script.contexts)
            EXPECT_EQ(seen, &context);
        g_script = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Encrypt dictionaries made here

class SecurityHandlerDicts : public ::testing::Test {
protected:
    CDPKValue Dict(std::vector<std::pair<const char*, CDPKValue>> entries)
    {
        CDPKValue d;
        // Values made here belong to the fixture's document, and the keys are turned into that
        // document's names before they are set.
        CDPKDict::Create(d, &m_doc, 0, 0, 0);
        for (const auto& [key, value] : entries)
            d.GetDict()->Set(m_doc.Name(key), value);
        return d;
    }
    CDPKValue Name(const char* text) { return PdfName(m_doc.Name(text)); }
    CDPKValue String(const std::string& bytes)
    {
        CDPKValue s;
        // The length is given explicitly, so zero bytes inside the string are kept.
        CDPKString::Create(s, &m_doc, 0, 0, 0, reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()));
        return s;
    }
    // A trailer whose Encrypt entry is encrypt (an indirect object 9).
    CDPKValue Trailer(const CDPKValue& encrypt)
    {
        // Each call uses the same object number, so build a trailer and have it read before making
        // the next one.
        m_doc.Put(9, 0, encrypt);
        return Dict({{"Encrypt", PdfRef(9, 0)}, {"Size", PdfInteger(10)}});
    }
    static CDPKValue Bool(bool b)
    {
        CDPKValue v;
        v.SetBool(b);
        return v;
    }

    // gtest makes a new fixture for each test, so the fixed object numbers 9 and 11 never meet
    // those of another test. The document also outlives the values and handlers local to a test
    // body.
    CPdfDocumentDouble m_doc;
};

TEST_F(SecurityHandlerDicts, KeyLengthFromVersionAndLength)
{
    // Without Length, version 1 gives 40 bits, and 0 and 2 to 4 give 128. A Length of 16 counts as
    // bytes, 16 x 8 = 128, while 56 stands as bits. Values out of range are brought back: 4096 to
    // 128, -8 and 33 to 40. Versions 5 and 6 give 256 whatever Length says, even 128.
    const struct {
        int version;
        int length; // 0: no Length entry
        int bits;
    } cases[] = {
        {1, 0, 40},  {1, 128, 128},  {1, 40, 40},   {2, 0, 128}, {2, 40, 40}, {2, 56, 56}, {2, 16, 128},
        {2, 5, 40},  {2, 4096, 128}, {2, -8, 40},   {2, 33, 40}, {3, 0, 128}, {4, 0, 128}, {4, 128, 128},
        {5, 0, 256}, {5, 128, 256},  {5, 256, 256}, {6, 0, 256}, {0, 0, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        SCOPED_TRACE(c.length);
        std::vector<std::pair<const char*, CDPKValue>> entries = {{"Filter", PdfName(DPKNames::Standard)},
                                                                  {"V", PdfInteger(c.version)}};
        if (c.length != 0)
            entries.push_back({"Length", PdfInteger(c.length)});
        CDPKSecurityHandler handler;
        EXPECT_TRUE(handler.ReadEncrypt(Trailer(Dict(entries)), CDPKValue::None()));
        EXPECT_EQ(handler.GetKeyLength(), c.bits);
    }
    // A V that is no integer counts as 0.
    CDPKValue real;
    CDPKReal::Create(real, 0, 0, 2.0);
    CDPKSecurityHandler handler;
    handler.ReadEncrypt(Trailer(Dict({{"Filter", Name("Standard")}, {"V", real}})), CDPKValue::None());
    EXPECT_EQ(handler.GetVersion(), 0);
}

TEST_F(SecurityHandlerDicts, WhatMakesTheStandardHandler)
{
    // One handler reads every dictionary of this test in turn, so each ReadEncrypt must also clear
    // what the one before left behind.
    CDPKSecurityHandler handler;
    // No Encrypt entry: nothing to do, no key.
    EXPECT_FALSE(handler.ReadEncrypt(Dict({{"Size", PdfInteger(3)}}), CDPKValue::None()));
    EXPECT_FALSE(handler.IsEncryptPresent());
    EXPECT_EQ(handler.GetFileKey(), nullptr);
    EXPECT_FALSE(handler.ReadEncrypt(CDPKValue::Null(), CDPKValue::None()));
    // An Encrypt entry that is no dictionary (an object that does not parse
    // as one) encrypts nothing either.
    EXPECT_FALSE(handler.ReadEncrypt(Trailer(PdfInteger(5)), CDPKValue::None()));
    EXPECT_FALSE(handler.IsEncryptPresent());
    EXPECT_EQ(handler.GetFileKey(), nullptr);

    const struct {
        const char* name;
        CDPKValue encrypt;
        bool standard;
    } cases[] = {
        {"Standard", Dict({{"Filter", Name("Standard")}, {"V", PdfInteger(2)}}), true},
        {"public-key", Dict({{"Filter", Name("Adobe.PubSec")}, {"V", PdfInteger(4)}}), false},
        {"Filter not a name", Dict({{"Filter", String("Standard")}}), false},
        {"no Filter", Dict({{"V", PdfInteger(2)}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // True means that the document is encrypted, not that it can be opened: a foreign or
        // missing Filter still counts as present and has a key buffer.
        EXPECT_TRUE(handler.ReadEncrypt(Trailer(c.encrypt), CDPKValue::None()));
        EXPECT_TRUE(handler.IsEncryptPresent());
        EXPECT_NE(handler.GetFileKey(), nullptr);
        EXPECT_EQ(handler.IsStandardHandler(), c.standard);
        // Fails for the standard handler too, since these dictionaries have no O, U or P to check
        // a password against.
        EXPECT_FALSE(Authenticate(handler, ""));
    }

    // The dictionary of a cross-reference stream stands in for a missing
    // trailer, its ID included.
    const CDPKValue ids = [&] {
        CDPKValue a;
        CDPKArray::Create(a, &m_doc, 0, 0, 0);
        // The first ID part ends in a zero byte. The length of 3 checked at the end shows that it
        // is not cut short there.
        a.GetArray()->Append(String(std::string("\x01\x02\x00", 3)));
        a.GetArray()->Append(String("x"));
        return a;
    }();
    CDPKValue streamTrailer = Trailer(Dict({{"Filter", Name("Standard")}, {"V", PdfInteger(1)}}));
    streamTrailer.GetDict()->Set(DPKNames::ID, ids);
    EXPECT_TRUE(handler.ReadEncrypt(CDPKValue::Null(), streamTrailer));
    EXPECT_TRUE(handler.IsStandardHandler());
    ASSERT_TRUE(handler.GetIDFirst().IsString());
    EXPECT_EQ(handler.GetIDFirst().GetString()->GetLength(), 3);
}

TEST_F(SecurityHandlerDicts, EntriesOfTheWrongKindOpenNothing)
{
    const std::string o(32, 'o'), u(32, 'u');
    const struct {
        const char* name;
        CDPKValue o, u, p;
    } cases[] = {
        {"O missing", CDPKValue::Null(), String(u), PdfInteger(-4)},
        {"U a name", String(o), Name("U"), PdfInteger(-4)},
        {"P a string", String(o), String(u), String("-4")},
        {"O and U too short", String("o"), String("u"), PdfInteger(-4)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The same faults go through the RC4, crypt filter and 256-bit versions. OE and UE are
        // present throughout, so their absence is not what makes version 5 fail.
        for (int version : {1, 2, 4, 5}) {
            SCOPED_TRACE(version);
            CDPKSecurityHandler handler;
            handler.ReadEncrypt(Trailer(Dict({{"Filter", Name("Standard")},
                                              {"V", PdfInteger(version)},
                                              {"O", c.o},
                                              {"U", c.u},
                                              {"OE", String(std::string(32, 'e'))},
                                              {"UE", String(std::string(32, 'e'))},
                                              {"P", c.p}})),
                                CDPKValue::None());
            EXPECT_FALSE(Authenticate(handler, ""));
            // The callback route starts with the empty password as well, and must fail in the same
            // way on these dictionaries.
            EXPECT_FALSE(handler.AuthenticateWithCallback(nullptr));
        }
    }
}

TEST_F(SecurityHandlerDicts, CryptFiltersAndTheirNames)
{
    // Length turns up both in bytes and in bits, and the filter's key length is in bytes: 16 stays
    // 16, 128 becomes 128 / 8 = 16, and 40 becomes 5.
    const CDPKValue cf = Dict({
        {"StdCF", Dict({{"CFM", Name("AESV2")}, {"Length", PdfInteger(16)}})},
        {"Bits", Dict({{"CFM", Name("AESV2")}, {"Length", PdfInteger(128)}})},
        {"RC", Dict({{"CFM", Name("V2")}, {"Length", PdfInteger(40)}})},
        {"NoLength", Dict({{"CFM", Name("V2")}})},
        {"NoMethod", Dict({{"Length", PdfInteger(16)}})},
        {"Bogus", Dict({{"CFM", Name("RC4")}})},
        {"Indirect", PdfRef(11, 0)},
        {"NotDict", PdfInteger(3)},
    });
    // The CF entry above only refers to this object, so it has to be stored before the handler
    // looks the filter up.
    m_doc.Put(11, 0, Dict({{"CFM", Name("AESV3")}}));
    CDPKSecurityHandler handler;
    handler.ReadEncrypt(Trailer(Dict({{"Filter", Name("Standard")},
                                      {"V", PdfInteger(4)},
                                      {"CF", cf},
                                      {"StmF", Name("StdCF")},
                                      {"EncryptMetadata", Bool(false)}})),
                        CDPKValue::None());
    EXPECT_STREQ(handler.GetStmFName(), "StdCF");
    // StrF is left out of the dictionary, and a missing name reads as Identity.
    EXPECT_STREQ(handler.GetStrFName(), "Identity");
    EXPECT_FALSE(handler.GetEncryptMetadata());
    EXPECT_TRUE(handler.UsesCryptFilters());

    const struct {
        const char* name;
        bool found;
        int32_t method;
        // In bytes, unlike the handler's own key length in bits. AESV3 gives 32 though its
        // dictionary has no Length, and Identity is found without being listed in CF.
        int32_t keyLength;
    } cases[] = {
        {"StdCF", true, kDPKCryptAESV2, 16},
        {"Bits", true, kDPKCryptAESV2, 16},
        {"RC", true, kDPKCryptV2, 5},
        {"NoLength", true, kDPKCryptV2, 16}, // as long as the file key
        {"NoMethod", true, kDPKCryptNone, 16},
        {"Indirect", true, kDPKCryptAESV3, 32},
        {"Identity", true, kDPKCryptNone, 5},
        {"Bogus", false, 0, 0},
        {"NotDict", false, 0, 0},
        {"Missing", false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CDPKCryptFilter> filter(handler.FindCryptFilter(c.name));
        // An entry with an unknown method gives no filter, just like one that is no dictionary or
        // is not there. ASSERT comes first so that the checks below run only on agreement.
        ASSERT_EQ(bool(filter), c.found);
        if (filter) {
            EXPECT_EQ(filter->GetMethod(), c.method);
            EXPECT_EQ(filter->GetKeyLength(), c.keyLength);
        }
    }
    EXPECT_EQ(handler.FindCryptFilter(nullptr), nullptr);

    // Strings under StrF Identity stay as stored; streams through the
    // AES-128 filter need their IV at least.
    EXPECT_EQ(DecryptString(handler, "stored", 3), "stored");
    // "stored" has 6 bytes, fewer than the 16 of an AES IV, so the filter is found but refuses the
    // data.
    EXPECT_EQ(DecryptStream(handler, "stored", 3), kFailed);

    // EncryptMetadata of another kind leaves the default.
    CDPKSecurityHandler other;
    // The integer 0 must not pass for false, so the metadata still counts as encrypted.
    other.ReadEncrypt(
        Trailer(Dict({{"Filter", Name("Standard")}, {"V", PdfInteger(5)}, {"EncryptMetadata", PdfInteger(0)}})),
        CDPKValue::None());
    EXPECT_TRUE(other.GetEncryptMetadata());
}

// Version 3 falls between the two schemes: it is past the plain RC4 versions, so crypt filters are
// asked for, yet CF, StmF and StrF are not read. Unlike in version 4, even Identity then finds no
// filter, so strings and streams both end at kNoFilter.
TEST_F(SecurityHandlerDicts, VersionThreeReadsNoCryptFilters)
{
    CDPKSecurityHandler handler;
    handler.ReadEncrypt(Trailer(Dict({{"Filter", Name("Standard")},
                                      {"V", PdfInteger(3)},
                                      {"CF", Dict({{"StdCF", Dict({{"CFM", Name("V2")}})}})},
                                      {"StmF", Name("StdCF")},
                                      {"StrF", Name("StdCF")}})),
                        CDPKValue::None());
    EXPECT_TRUE(handler.UsesCryptFilters());
    EXPECT_STREQ(handler.GetStmFName(), "Identity");
    EXPECT_EQ(handler.FindCryptFilter("StdCF"), nullptr);
    // No stream filter at all: such streams read empty.
    EXPECT_EQ(handler.FindCryptFilter(handler.GetStmFName()), nullptr);
    EXPECT_EQ(DecryptString(handler, "stored", 3), kNoFilter);
    EXPECT_EQ(DecryptStream(handler, "stored", 3), kNoFilter);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
