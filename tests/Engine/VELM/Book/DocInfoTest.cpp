/*
 * Checks the metadata of a document: its ID, its custom items and records, its cover, and the XML
 * written for each format version. Reading goes through CXEKDocInfo and editing through the
 * element from EnsureElement; both work on the same data, so an edit shows at once in the
 * metadata. The tests of ID, records and XML need no package, while those that store or copy parts
 * use the fixture's package and context. The context has to be set before a cover is stored.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Document/DocInfo.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/XML/XMLWriter.h"
#include "support/velm/VelmBookFixture.h"

namespace ORVIA_UNITY_ID {

TEST(DocInfoTest, DocIdBytesReadOnlyTheDigitsThereAre)
{
    struct Case {
        const char* name;
        const wchar_t* docID;
        int result;
        // Bytes that a row leaves out are zero by aggregate initialization. The row for A1B2
        // therefore also demands fourteen zero bytes after 0xA1 and 0xB2.
        uint8_t bytes[16];
    };
    // Two digits make a byte, the first being the high half. ABC gives 0xAB and then C alone as
    // 0xC0. In G1-2 the G and the dash count as 0, which gives 0x01 and 0x02. An empty ID is an
    // error, and the buffer then keeps its old content.
    const Case cases[] = {
        {"32 digits", L"0123456789ABCDEF0123456789abcdef", 0,
         {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}},
        {"a short DocID gives its digits, then zeros", L"A1B2", 0, {0xA1, 0xB2}},
        {"an odd count fills the high half", L"ABC", 0, {0xAB, 0xC0}},
        {"digits past 32 are not read", L"FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF77", 0,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"other characters count 0", L"G1-2", 0, {0x01, 0x02}},
        {"empty", L"", 20400099, {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CXEKDocInfo info;
        info.docID = c.docID;
        // A heap copy sized exactly, so that a read past the text shows
        // under the sanitizers.
        const size_t length = std::wcslen(c.docID);
        std::unique_ptr<wchar_t[]> exact(new wchar_t[length + 1]);
        std::wmemcpy(exact.get(), c.docID, length + 1);
        info.docID = exact.get();
        uint8_t bytes[16];
        // A fill that is neither zero nor a digit pair of the cases shows whether the call wrote
        // zeros or left the bytes alone.
        std::memset(bytes, 0xEE, sizeof bytes);
        EXPECT_EQ(info.GetDocIdBytes(bytes), c.result);
        EXPECT_EQ(std::memcmp(bytes, c.bytes, 16), 0);
    }
}

TEST(DocInfoTest, NewDocIDsAre32UpperCaseDigitsAndDiffer)
{
    const CWideString a = XEKNewDocID();
    const CWideString b = XEKNewDocID();
    // Stops the test on a wrong length, since the loop below takes its bound from the same string.
    ASSERT_EQ(a.GetLength(), 32);
    EXPECT_NE(a, b);
    for (int i = 0; i < a.GetLength(); ++i)
        EXPECT_TRUE(std::wcschr(L"0123456789ABCDEF", a.GetString()[i]) != nullptr) << i;
}

TEST(DocInfoTest, CustomItemsAndRecords)
{
    CXEKDocInfo info;
    CXEKDocInfoElement* edit = info.EnsureElement();
    // The expected pointer is converted to the interface first: with several base classes an
    // interface can lie at another address than the object.
    EXPECT_EQ(info.QueryInterface(113), static_cast<IXEKDocInfoEditor*>(edit));
    EXPECT_EQ(info.QueryInterface(33), static_cast<IXEKDocInfo*>(&info));
    EXPECT_EQ(edit->AddCustomInfo(XEKCustomItem{L"Publisher", L"Orvia"}), 0);
    // An item may lack its value. It is kept as null and does not turn into an empty string, as
    // the check below shows.
    EXPECT_EQ(edit->AddCustomInfo(XEKCustomItem{L"Series", nullptr}), 0);
    XEKCustomItem item;
    // Two items have the indexes 0 and 1, so 2 is out of range and gives 5.
    EXPECT_EQ(info.GetCustomInfo(2, &item), 5);
    EXPECT_EQ(info.GetCustomInfo(1, &item), 0);
    EXPECT_STREQ(item.itemName, L"Series");
    EXPECT_EQ(item.itemValue, nullptr);
    // The items behind the removed one move down, so Series is now found at index 0.
    EXPECT_EQ(edit->RemoveCustomInfo(0), 0);
    ASSERT_EQ(info.GetCustomInfo(0, &item), 0);
    EXPECT_STREQ(item.itemName, L"Series");
    EXPECT_EQ(info.GetCustomInfoCount(), 1);
    XEKStringRecord4 record;
    // A record that was never set gives 1, which is distinct from the 5 for a bad index.
    EXPECT_EQ(info.GetCreatorInfo(&record), 1);
    EXPECT_EQ(edit->SetCreatorInfo(XEKStringRecord4{{L"maker", L"2026-01-01", nullptr, nullptr}}), 0);
    ASSERT_EQ(info.GetCreatorInfo(&record), 0);
    EXPECT_STREQ(record.text[0], L"maker");
    // Fields that were null when set come back as null.
    EXPECT_EQ(record.text[2], nullptr);
    EXPECT_TRUE(edit->IsModified());
}

// The element's children written for a version.
std::string Written(CXEKDocInfo& info, int version, int saveAs = 0)
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateStream(&stream, 3, nullptr, 0), 0);
    const CWideString part(L"/__main.xml");
    {
        std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &part));
        EXPECT_EQ(writer->WriteDeclaration(nullptr), 0);
        // The element writes its children alone, so the enclosing DocInfo tag has to come from
        // here for the result to be well formed.
        EXPECT_EQ(writer->StartElement(L"DocInfo"), 0);
        EXPECT_EQ(info.EnsureElement()->Write(writer.get(), version, 16, saveAs), 0);
        EXPECT_EQ(writer->EndElement(L"DocInfo"), 0);
        // The writer is closed and destroyed within this block, before the stream is opened again
        // for reading.
        writer->Close();
    }
    stream->Open(kEosOpenRead);
    unsigned char* bytes = nullptr;
    int64_t length = 0;
    EXPECT_EQ(LoadStream(stream, &bytes, &length), 0);
    std::string text(reinterpret_cast<char*>(bytes), size_t(length));
    // LoadStream hands over an array that the caller has to free. The text was copied out of it
    // one line earlier.
    delete[] bytes;
    ReleaseStream(&stream);
    return text;
}

TEST(DocInfoTest, WhatEachVersionWrites)
{
    CXEKDocInfo info;
    info.docID = L"00112233445566778899AABBCCDDEEFF";
    info.title = L"T";
    info.modDate = L"2026-02-02";
    // Stored with a leading slash, but written without one, as the Cover check below expects.
    info.cover = L"/Doc_0/Cover.png";
    CXEKDocInfoElement* edit = info.EnsureElement();
    edit->SetModifierInfo(XEKStringRecord4{{L"m", L"2026-03-03", L"2", nullptr}});
    edit->AddCustomInfo(XEKCustomItem{L"Name", L"V"});
    // An item without a name is accepted into the list and then left out by the writer in each of
    // the three versions.
    edit->AddCustomInfo(XEKCustomItem{nullptr, L"no name"});
    struct Case {
        int version;
        bool modDate;
        bool modifier;
        bool custom;
    };
    // ModDate is written up to 0x101 and gives way to ModifierInfo in 0x102, while custom items
    // start with 0x101.
    for (const Case& c : {Case{0x100, true, false, false}, Case{0x101, true, false, true}, Case{0x102, false, true, true}}) {
        SCOPED_TRACE(c.version);
        const std::string xml = Written(info, c.version);
        // Searching for both elements as one string also fixes their order, with nothing in
        // between.
        EXPECT_NE(xml.find("<DocID>00112233445566778899AABBCCDDEEFF</DocID><Title>T</Title>"), std::string::npos) << xml;
        EXPECT_EQ(xml.find("<ModDate>2026-02-02</ModDate>") != std::string::npos, c.modDate) << xml;
        // The date inside ModifierInfo differs from the ModDate of the document, so the two
        // searches cannot match each other's element. The fourth field of the record is null and
        // leaves no element.
        EXPECT_EQ(xml.find("<ModifierInfo><Modifier>m</Modifier><ModDate>2026-03-03</ModDate><Version>2</Version>"
                           "</ModifierInfo>") != std::string::npos,
                  c.modifier)
            << xml;
        EXPECT_EQ(xml.find("<CustomInfo ItemName=\"Name\" ItemValue=\"V\"") != std::string::npos, c.custom) << xml;
        EXPECT_EQ(xml.find("no name"), std::string::npos) << xml;
        EXPECT_NE(xml.find("<Cover>Doc_0/Cover.png</Cover>"), std::string::npos) << xml;
    }
    EXPECT_EQ(Written(info, 0x102, 1).find("00112233445566778899AABBCCDDEEFF"), std::string::npos)
        << "save-as writes a new DocID";
    EXPECT_EQ(info.docID, L"00112233445566778899AABBCCDDEEFF") << "and does not keep it";
}

// Adds no members; the separate name groups the tests that need the fixture's package.
class DocInfoCoverTest : public VelmBookTest {};

TEST_F(DocInfoCoverTest, SetCoverWritesTheNewCoverBeforeRemovingTheOld)
{
    CXEKDocInfo info;
    info.SetContext(&m_context);
    CXEKDocInfoElement* edit = info.EnsureElement();
    XEKFileData first;
    first.SetFileTypeFromPath(CWideString(L"a.png"));
    // SetCover does not take this array over. The test still owns it and frees it with Release at
    // the end.
    first.data = new uint8_t[3]{1, 2, 3};
    first.size = 3;
    ASSERT_EQ(edit->SetCover(first), 0);
    // A copy of the name is kept, because info.cover changes with the next successful SetCover.
    const CWideString firstName = info.cover;
    EXPECT_EQ(m_package->GetPathKind(firstName), 2);
    XEKFileData cover;
    ASSERT_EQ(info.GetCover(&cover), 0);
    EXPECT_EQ(cover.size, 3u);
    // The bytes filled in by GetCover go back through the metadata object that supplied them.
    info.ReleaseCover(&cover);
    // A cover that cannot be stored leaves the old one named and in place.
    XEKFileData empty;
    // File data without content is refused before anything changes, so the name and the stored
    // part both have to be the old ones.
    EXPECT_EQ(edit->SetCover(empty), 20410181);
    EXPECT_EQ(info.cover, firstName);
    EXPECT_EQ(m_package->GetPathKind(firstName), 2);
    XEKFileData second;
    second.SetFileTypeFromPath(CWideString(L"b.jpg"));
    second.data = new uint8_t[2]{9, 9};
    second.size = 2;
    ASSERT_EQ(edit->SetCover(second), 0);
    // The new cover gets another name, which is what lets both parts exist until the old one is
    // removed.
    EXPECT_NE(info.cover, firstName);
    EXPECT_EQ(m_package->GetPathKind(info.cover), 2);
    EXPECT_NE(m_package->GetPathKind(firstName), 2) << "the old cover goes once the new one is stored";
    first.Release();
    second.Release();
}

// What a caller holding only the interfaces sees: the editor from the
// metadata, the metadata and its implementation back from the editor.
TEST(DocInfoTest, EditorInterfaceReachesTheMetadata)
{
    CXEKDocInfo info;
    // QueryInterface returns an untyped pointer, so it may be cast only to the interface whose ID
    // was asked for.
    auto* editor = static_cast<IXEKDocInfoEditor*>(info.QueryInterface(IXEKDocInfoEditor::kInterfaceID));
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->QueryInterface(113), editor);
    EXPECT_EQ(editor->QueryInterface(33), static_cast<IXEKDocInfo*>(&info));
    EXPECT_EQ(editor->QueryInterface(kXEKInterfaceObject), static_cast<void*>(&info));
    // An unknown ID gives null and not some default interface.
    EXPECT_EQ(editor->QueryInterface(7), nullptr);
    // Creating the element does not count as a change; the setters below do.
    EXPECT_FALSE(info.EnsureElement()->IsModified());
    EXPECT_EQ(editor->SetTitle(L"River"), 0);
    EXPECT_EQ(editor->SetModifierInfo(XEKStringRecord4{{L"editor", L"2026-02-02", L"1", nullptr}}), 0);
    // Setting an item replaces one that exists. On an empty list index 0 is already out of range,
    // so nothing is appended.
    EXPECT_EQ(editor->SetCustomInfo(0, XEKCustomItem{L"a", L"b"}), 5);
    EXPECT_EQ(editor->RemoveCustomInfo(0), 5);
    EXPECT_STREQ(info.GetTitle(), L"River");
    XEKStringRecord4 record;
    ASSERT_EQ(info.GetModifierInfo(&record), 0);
    EXPECT_STREQ(record.text[1], L"2026-02-02");
    EXPECT_TRUE(info.EnsureElement()->IsModified());
    EXPECT_EQ(editor->RemoveModifierInfo(), 0);
    // After the removal the record counts as never set, hence 1 again.
    EXPECT_EQ(info.GetModifierInfo(&record), 1);
}

TEST_F(DocInfoCoverTest, CopyPartsCarriesCoverAndMetadataIntoTheTarget)
{
    CXEKDocInfo info;
    info.SetContext(&m_context);
    CXEKDocInfoElement* edit = info.EnsureElement();
    XEKFileData cover;
    cover.SetFileTypeFromPath(CWideString(L"c.png"));
    cover.data = new uint8_t[4]{7, 6, 5, 4};
    cover.size = 4;
    ASSERT_EQ(edit->SetCover(cover), 0);
    cover.Release();
    // The metadata part is put into the package directly, since CopyParts works from the path
    // named in info.metadata.
    Write(L"/Doc_0/meta.xml", "<Metadata>m</Metadata>");
    info.metadata = L"/Doc_0/meta.xml";

    VpkPackagePtr target = MakePackage();
    ASSERT_EQ(target->Create(CWideString(), 16, 0x102, 4, 0), 0);
    // A missing source or a missing target is refused with the same code.
    EXPECT_EQ(edit->CopyParts(nullptr, target.get()), 5);
    EXPECT_EQ(edit->CopyParts(m_package.get(), nullptr), 5);
    ASSERT_EQ(edit->CopyParts(m_package.get(), target.get()), 0);
    struct Expect {
        CWideString path;
        std::string bytes;
    };
    // None of the four bytes is zero, so the string constructor takes them all. A zero byte would
    // end the expected text early.
    const Expect expects[] = {{info.cover, std::string("\x07\x06\x05\x04")},
                              {info.metadata, std::string("<Metadata>m</Metadata>")}};
    for (const Expect& e : expects) {
        SCOPED_TRACE(std::string(e.bytes));
        ASSERT_EQ(target->GetPathKind(e.path), 2);
        int64_t size = 0;
        // The first read has no buffer and just reports the size; the second one fills a string of
        // exactly that size.
        ASSERT_EQ(target->ReadPart(e.path, nullptr, &size, 0, nullptr), 0);
        std::string copied(static_cast<size_t>(size), '\0');
        ASSERT_EQ(target->ReadPart(e.path, reinterpret_cast<uint8_t*>(copied.data()), &size, 0, nullptr), 0);
        EXPECT_EQ(copied, e.bytes);
    }

    // A part the source lacks is not copied, and is no failure.
    info.metadata = L"/Doc_0/gone.xml";
    // A new target, so that a cover found in it must come from this second copy.
    VpkPackagePtr other = MakePackage();
    ASSERT_EQ(other->Create(CWideString(), 16, 0x102, 4, 0), 0);
    EXPECT_EQ(edit->CopyParts(m_package.get(), other.get()), 0);
    EXPECT_EQ(other->GetPathKind(info.cover), 2);
    EXPECT_NE(other->GetPathKind(info.metadata), 2);
}

}  // namespace ORVIA_UNITY_ID
