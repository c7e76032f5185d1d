// Parts stored as binary XML bound through the document context: the same
// objects and diagnostics as their XML text, the schema found in the
// package's own schema part or the schema file, and fixed by the first
// binary part for all later ones.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "support/velm/BindProbe.h"
#include "support/velm/BindToy.h"
#include "support/velm/BindToySchema.h"
#include "support/velm/VpkPackageFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// The key for the enciphered parts: 16 bytes, the length AES-128-CTR takes and the one set as
// keyLength below.
const unsigned char kKey[16] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3};

// Gives each test a toy schema file on disk, a package that names it and a context over that
// package. The context is handed a plain pointer to the package, so it is declared after it and
// thereby destroyed before it.
class DocContextBinaryTest : public VpkPackageTest {
protected:
    void SetUp() override
    {
        m_schemaFile = PutFile("toy.bsg", ToyBookSchema().Bytes());
        m_package = MakePackage();
        ASSERT_EQ(m_package->SetSchemaFile(m_schemaFile.c_str()), 0);
        ASSERT_EQ(m_package->Create(CWideString(), 16, 0x102, 4, 0), 0);
        ASSERT_EQ(m_context.SetPackage(m_package.get()), 0);
        m_context.GetDiagLog().enabled = true;
    }

    // Binds one part through the context and gathers what a test compares: the result, the dump of
    // the bound tree, the log entries this call added and the number of toy objects left alive.
    BindOutcome Parse(const wchar_t* path, const CXEKPartKey& key = CXEKPartKey())
    {
        static const ToyBindTree tree;
        BindOutcome outcome;
        CXEKDiagLog& log = m_context.GetDiagLog();
        // The context's log runs on over the parses of a test, so the entries from this index on
        // are the ones this call added.
        const int before = log.GetCount();
        {
            // The nested scopes fix an order: the handler is gone before the tree is dumped, and
            // the tree is gone before live objects are counted, so a liveAfter above 0 means
            // something outlived the tree.
            ToyNode root;
            {
                CXEKSaxHandler handler(tree.Root(), &root, &log);
                outcome.result = m_context.ParsePart(path, key, &handler, static_cast<IXEKSaxUserData*>(&handler));
            }
            outcome.bound = root.Dump();
        }
        // The new entries are copied into a log of their own so that DescribeLog sees nothing
        // older. The path is set after Add because it goes to the entry added last.
        CXEKDiagLog tail;
        tail.enabled = true;
        for (int i = before; i < log.GetCount(); ++i) {
            const CXEKDiagEntry* e = log.EntryAt(i);
            tail.Add(e->level, e->code, e->text.GetString(), nullptr, e->integer);
            tail.SetLastEntryPath(e->elementPath.GetString());
        }
        outcome.log = DescribeLog(tail);
        outcome.liveAfter = ToyLiveObjects();
        return outcome;
    }

    std::wstring m_schemaFile;
    VpkPackagePtr m_package;
    CXEKDocContext m_context{L"/tmp"};
};

// Booleans are written as "true" and "false": the two forms read "1"
// differently.
TEST_F(DocContextBinaryTest, BinaryAndTextFormsBindAlike)
{
    const std::string books[] = {
        "<Book version='3' title='T'><Item id='1' size='0.5' visible='true' name='n'>text</Item>"
        "<Meta><Author>A</Author></Meta><Note> a note </Note>"
        "<Group label='g'><Group label='h'><Item id='2' visible='false'/></Group><Meta><Author>B</Author></Meta>"
        "</Group></Book>",
        // Schema-valid, with the binding's own problems: a second Meta, a
        // failing end hook, deprecated parts.
        "<Book version='1'><Meta><Author>A</Author></Meta><Meta><Author>B</Author></Meta>"
        "<Item id='-1'>x</Item><Item id='4' old='o'/><Legacy/></Book>",
    };
    CXEKPartKey key;
    key.keyBytes = kKey;
    key.keyLength = 16;
    key.method = L"AES-128-CTR";
    int n = 0;
    for (const std::string& book : books) {
        // The reference comes from the book's text itself; each stored form has to match its dump
        // and its log, problems included.
        const BindOutcome expected = BindToyXml(book);
        ASSERT_EQ(expected.result, 0);
        for (int filter : {kXEKFilterSXC, kXEKFilterNone}) {
            for (bool enciphered : {false, true}) {
                // The counter gives a fresh path to each combination: 2 books, 2 filters and 2 key
                // choices make Part0 to Part7.
                const std::wstring path = L"/Doc_0/Part" + std::to_wstring(n++) + L".xml";
                const CXEKPartKey used = enciphered ? key : CXEKPartKey();
                ASSERT_EQ(m_context.WritePartFromBuffer(path.c_str(), book.data(), int64_t(book.size()), used, filter),
                          0);
                const BindOutcome got = Parse(path.c_str(), used);
                EXPECT_EQ(got.result, 0) << filter << enciphered;
                EXPECT_EQ(got.bound, expected.bound) << filter << enciphered;
                EXPECT_EQ(got.log, expected.log) << filter << enciphered;
                EXPECT_EQ(got.liveAfter, 0);
            }
        }
    }
}

TEST_F(DocContextBinaryTest, TheFirstBinaryPartFixesTheSchema)
{
    const std::string book = "<Book version='7'><Item id='1'/></Book>";
    for (const wchar_t* path : {L"/a.xml", L"/b.xml"})
        ASSERT_EQ(m_context.WritePartFromBuffer(path, book.data(), int64_t(book.size()), CXEKPartKey(), kXEKFilterSXC),
                  0);
    // Both parts are written by now, yet no schema is recorded: the first parse sets it, not the
    // writing.
    EXPECT_EQ(m_context.GetSchemaRecord(), nullptr);
    EXPECT_EQ(Parse(L"/a.xml").result, 0);
    ASSERT_NE(m_context.GetSchemaRecord(), nullptr);
    EXPECT_EQ(m_context.GetSchemaRecord()[0], ToyBookSchema().Id()[0]);
    EXPECT_EQ(m_context.GetSchemaFilePath(), m_schemaFile.c_str());
    // The schema file is not needed again.
    std::filesystem::remove(std::filesystem::path(m_schemaFile));
    // With the file gone, this part can bind only by the schema the context kept from the first
    // parse.
    const BindOutcome second = Parse(L"/b.xml");
    EXPECT_EQ(second.result, 0);
    // Attributes the book leaves out show as defaults: size 0.000000, visible F, the rest empty.
    EXPECT_EQ(second.bound, L"{v=7 title= label= Item(1,0.000000,F,,,'',fin)}");
}

TEST_F(DocContextBinaryTest, ThePackagesOwnSchemaPartAndNoSchema)
{
    const std::string book = "<Book version='2'/>";
    // The book is written while the schema file still exists; the file is removed below so that
    // the schema part is the one source left.
    ASSERT_EQ(
        m_context.WritePartFromBuffer(L"/own.xml", book.data(), int64_t(book.size()), CXEKPartKey(), kXEKFilterSXC), 0);
    // Another context over the same package finds the schema in the package.
    const SxcBytes schema = ToyBookSchema().Bytes();
    ASSERT_EQ(m_context.WritePartFromBuffer(kXEKSchemaPartPath, schema.data(), int64_t(schema.size()), CXEKPartKey(),
                                            kXEKFilterDeflate),
              0);
    std::filesystem::remove(std::filesystem::path(m_schemaFile));
    CXEKDocContext other(L"/tmp");
    ASSERT_EQ(other.SetPackage(m_package.get()), 0);
    const ToyBindTree tree;
    ToyNode root;
    {
        CXEKSaxHandler handler(tree.Root(), &root, nullptr);
        EXPECT_EQ(other.ParsePartDefault(L"/own.xml", &handler, nullptr), 0);
    }
    EXPECT_EQ(root.Dump(), L"{v=2 title= label=}");
    EXPECT_NE(other.GetSchemaRecord(), nullptr);
    // An empty path shows that the schema came from the package's part and not from a file.
    EXPECT_TRUE(other.GetSchemaFilePath().IsEmpty());
}

} // namespace

namespace {

// A schema that does not load fixes nothing: once it can be read, the next
// binary part binds.
TEST_F(DocContextBinaryTest, AMissingSchemaIsNotKept)
{
    const std::string book = "<Book version='5'/>";
    ASSERT_EQ(m_context.WritePartFromBuffer(L"/p.xml", book.data(), int64_t(book.size()), CXEKPartKey(), kXEKFilterSXC),
              0);
    const std::filesystem::path file(m_schemaFile);
    // The file is moved away, not deleted, so that the second attempt can have it back.
    std::filesystem::rename(file, file.string() + ".away");
    CXEKDocContext other(L"/tmp");
    ASSERT_EQ(other.SetPackage(m_package.get()), 0);
    other.GetDiagLog().enabled = true;
    const ToyBindTree tree;
    // Both attempts use one context: the first fails while the file is away and then puts it back,
    // the second has to load the schema afresh. The log is compared in the first only, as nothing
    // here clears its entry.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ToyNode root;
        int result = 0;
        {
            CXEKSaxHandler handler(tree.Root(), &root, &other.GetDiagLog());
            result = other.ParsePartDefault(L"/p.xml", &handler, nullptr);
        }
        if (attempt == 0) {
            EXPECT_NE(result, 0);
            EXPECT_EQ(other.GetSchemaRecord(), nullptr);
            EXPECT_EQ(DescribeLog(other.GetDiagLog()), L"3:1001:@");
            std::filesystem::rename(file.string() + ".away", file);
        } else {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(root.Dump(), L"{v=5 title= label=}");
            EXPECT_NE(other.GetSchemaRecord(), nullptr);
        }
    }
}

} // namespace

}  // namespace ORVIA_UNITY_ID
