// Parts stored as binary XML in a VPK package: written through the filter
// chain with deflate and the part cipher, saved, read back as XML, and read
// with the binary form left undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcTestSchemas.h"
#include "support/velm/VpkPackageFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
const std::string kNote = "<Note>a <B>b</B> c <I>\xE4\xB8\xAD</I></Note>";
const unsigned char kKeyBytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
const VPKPartKey kKey{kKeyBytes, 16, L"AES-128-CTR"};

class SXCPackageTest : public VpkPackageTest {
protected:
    void SetUp() override
    {
        m_schema = SxcBookSchema(nullptr, SxcTestId(7));
        m_schemaFile = PutFile("book.bsg", m_schema.Bytes());
    }

    // A new package at path with the note as /Doc/Content.xml through the
    // filters, the schema given by the schema file; left open, unsaved.
    VpkPackagePtr NewPackageWithNote(const std::wstring& path, const std::vector<VPKFilterSpec>& filters)
    {
        VpkPackagePtr package = MakePackage();
        // No resource schema exists here: the part's schema is the file.
        EXPECT_EQ(package->SetSchemaFile(m_schemaFile.c_str()), 0);
        EXPECT_EQ(package->Create(CWideString(path.c_str()), 16, 258, 4, 0), 0);
        EXPECT_EQ(package->WritePartFromBuffer(CWideString(L"/Doc/Content.xml"), kNote.data(),
                                               static_cast<int64_t>(kNote.size()), filters.data(),
                                               static_cast<int>(filters.size()), false),
                  0);
        return package;
    }

    std::wstring m_schemaFile;
    SxcSchemaBuilder m_schema;
};

TEST_F(SXCPackageTest, PartsRoundTripThroughEveryChain)
{
    struct Case {
        const char* label;
        std::vector<VPKFilterSpec> filters;
        const VPKPartKey* key;
    };
    const Case cases[] = {
        {"binary XML alone", {{1, nullptr}, {255, nullptr}}, nullptr},
        {"binary XML, deflated", {{1, nullptr}, {2, nullptr}, {255, nullptr}}, nullptr},
        {"binary XML, enciphered", {{1, nullptr}, {128, &kKey}, {255, nullptr}}, &kKey},
        {"binary XML, deflated and enciphered", {{1, nullptr}, {2, nullptr}, {128, &kKey}, {255, nullptr}}, &kKey},
    };
    for (const Case& c : cases) {
        const std::wstring path = m_scratch.WideJoin("book.vpk");
        {
            VpkPackagePtr package = NewPackageWithNote(path, c.filters);
            EXPECT_EQ(ReadText(*package, L"/Doc/Content.xml", 0, 255, c.key), kDeclaration + kNote) << c.label;
            ASSERT_EQ(package->Save(false, false), 0) << c.label;
        }
        VpkPackagePtr package = MakePackage();
        ASSERT_EQ(package->SetSchemaFile(m_schemaFile.c_str()), 0);
        ASSERT_EQ(package->OpenPath(CWideString(path.c_str()), true), 0) << c.label;
        // The format version (from the root part in a book) tells the part
        // cipher where its IV is.
        ASSERT_EQ(package->SetFormat(16, 258), 0);
        EXPECT_EQ(ReadText(*package, L"/Doc/Content.xml", 0, 255, c.key), kDeclaration + kNote) << c.label;
        // Left in its binary form, the part decodes with the schema.
        // (The package's part cache keeps the form of the first read.)
        ASSERT_EQ(package->ReleasePartCache(CWideString(L"/Doc/Content.xml")), 0);
        const std::string stored = ReadText(*package, L"/Doc/Content.xml", 0, 1, c.key);
        EXPECT_EQ(stored.substr(0, 5), "??SXC") << c.label;
        CSXCCodec codec;
        SxcLoadSchema(codec, m_schema);
        EXPECT_EQ(SxcDecodeXml(codec, SxcBytes(stored.begin(), stored.end())), kDeclaration + kNote) << c.label;
    }
}

// A full save of a package with binary XML parts stores the schema it was
// written with as a part of its own, so the book reads anywhere: reopened
// without any schema file, the part still decodes. Without that part the
// same reopen fails, which shows the first read rests on the part alone.
TEST_F(SXCPackageTest, AFullSaveStoresTheSchemaTheReopenNeeds)
{
    const std::vector<VPKFilterSpec> filters = {{1, nullptr}, {2, nullptr}, {255, nullptr}};
    const wchar_t* const schemaPart = L"/__ECSEnv/01/Schema.bsg";
    const struct Case {
        const char* label;
        bool removeSchemaPart;
    } cases[] = {{"as saved", false}, {"schema part removed", true}};
    for (const Case& c : cases) {
        const std::wstring path = m_scratch.WideJoin("saved.vpk");
        ASSERT_EQ(NewPackageWithNote(path, filters)->Save(false, false), 0) << c.label;
        if (c.removeSchemaPart) {
            VpkPackagePtr package = MakePackage();
            ASSERT_EQ(package->OpenPath(CWideString(path.c_str()), false), 0);
            ASSERT_EQ(package->RemovePart(CWideString(schemaPart)), 0);
            ASSERT_EQ(package->Save(false, false), 0);
        }
        VpkPackagePtr package = MakePackage();
        ASSERT_EQ(package->OpenPath(CWideString(path.c_str()), true), 0) << c.label;
        ASSERT_EQ(package->SetFormat(16, 258), 0);
        const std::string text = ReadText(*package, L"/Doc/Content.xml");
        if (c.removeSchemaPart) {
            EXPECT_EQ(package->GetPathKind(CWideString(schemaPart)), 0) << c.label;
            EXPECT_EQ(text.substr(0, 7), "<error ") << c.label;
            // The part itself is whole: given the schema file, it reads.
            VpkPackagePtr withFile = MakePackage();
            ASSERT_EQ(withFile->SetSchemaFile(m_schemaFile.c_str()), 0);
            ASSERT_EQ(withFile->OpenPath(CWideString(path.c_str()), true), 0);
            ASSERT_EQ(withFile->SetFormat(16, 258), 0);
            EXPECT_EQ(ReadText(*withFile, L"/Doc/Content.xml"), kDeclaration + kNote) << c.label;
        } else {
            EXPECT_NE(package->GetPathKind(CWideString(schemaPart)), 0) << c.label;
            EXPECT_EQ(text, kDeclaration + kNote) << c.label;
        }
    }
}

TEST_F(SXCPackageTest, PackageSchemaPartAndDamagedParts)
{
    // A package that holds its own schema part needs no schema file.
    CSXCCodec codec;
    SxcLoadSchema(codec, m_schema);
    m_scratch.WriteFile("note.xml", kNote);
    ASSERT_TRUE(codec.EncodeFile(m_scratch.WideJoin("note.xml").c_str(), m_scratch.WideJoin("note.sxc").c_str()));
    const VpkBytes sxc = FileBytes("note.sxc");
    VpkBytes damaged = sxc;
    damaged[damaged.size() - 3] ^= 0x40;

    VpkTestPackage p;
    p.sections.resize(1);
    const VpkTestEntry schemaPart = VpkPart("/__ECSEnv/01/Schema.bsg", AsText(m_schema.Bytes()));
    VpkTestEntry good = VpkPart("/good.xml", AsText(sxc));
    good.codes = {1};
    VpkTestEntry bad = VpkPart("/bad.xml", AsText(damaged));
    bad.codes = {1};
    p.sections[0].entries = {schemaPart, good, bad};
    const std::wstring path = PutFile("own.vpk", BuildVpk(p).bytes);
    VpkPackagePtr package = MakePackage();
    ASSERT_EQ(package->OpenPath(CWideString(path.c_str()), true), 0);
    EXPECT_EQ(ReadText(*package, L"/good.xml"), kDeclaration + kNote);
    EXPECT_EQ(ReadText(*package, L"/bad.xml").substr(0, 7), "<error ");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
