#include "Engine/PDF/Parser/Parser.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfFileBuilder.h"
#include "support/pdf/PdfOpenedFile.h"
#include "support/pdf/PdfStreamFile.h"
#include "support/pdf/QpdfFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

class ParserTest : public ::testing::Test {
protected:
    void SetUp() override { DPKInit(nullptr); }
    void TearDown() override { DPKDestroy(); }
};

// Catalog 1, pages 2, page 3, content 4 (its text given), Info 5.
void AddDocument(PdfFileBuilder& b, const std::string& content = "BT /F1 12 Tf (Hello) Tj ET")
{
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    b.Object(3, "<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R>>");
    b.Stream(4, "", content);
    b.Object(5, "<</Title(Report)/Producer(Orvia)>>");
}

// A whole classic file: the document, a table of 6 entries, the trailer.
std::vector<uint8_t> ClassicFile(const std::string& trailerExtra = "", const std::string& lineEnd = "\r\n")
{
    PdfFileBuilder b;
    AddDocument(b);
    const int64_t xref = b.XrefTable(6, lineEnd);
    b.Trailer("/Size 6/Root 1 0 R/Info 5 0 R" + trailerExtra);
    b.StartXref(xref);
    return b.Bytes();
}

std::string NameOf(const CDPKValue& dict, const char* key)
{
    CDPKValue v;
    if (dict.GetDict() != nullptr)
        dict.GetDict()->Get(v, key);
    return v.IsName() ? v.GetName() : "";
}

std::string StringOf(const CDPKValue& v)
{
    const CDPKString* s = v.GetString();
    return s != nullptr ? std::string(reinterpret_cast<const char*>(s->GetBytes()), size_t(s->GetLength())) : "";
}

std::string Decoded(const CDPKValue& stream)
{
    const std::vector<uint8_t> bytes = ReadStreamObject(stream);
    return std::string(bytes.begin(), bytes.end());
}

// Writes value over the ten zero digits that follow the first marker.
void PatchNumber(std::string& text, const std::string& marker, int64_t value)
{
    char digits[11];
    std::snprintf(digits, sizeof digits, "%010lld", (long long)value);
    const size_t at = text.find(marker + "0000000000");
    ASSERT_NE(at, std::string::npos) << marker;
    text.replace(at + marker.size(), 10, digits);
}

// The table was read from the file's cross-reference data, not rebuilt:
// entry 0 is a free entry (a rebuilt table leaves it unset).
bool ReadFromTable(const CDPKParser& parser)
{
    const DPKXrefEntry* e = parser.GetXrefEntry(0);
    return e != nullptr && e->type == DPKXrefEntry::kFree;
}

TEST_F(ParserTest, ClassicFileOpensAndLoadsObjects)
{
    const std::string id = "<41420043><58595A>";
    PdfOpenedFile f(ClassicFile("/ID[" + id + "]"));
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_TRUE(ReadFromTable(f.parser));
    EXPECT_FALSE(f.parser.IsStandardHandler());
    EXPECT_FALSE(f.parser.UsesXrefStreams());
    EXPECT_EQ(f.parser.GetSize(), 6);
    EXPECT_EQ(f.parser.GetRootNumber(), 1);
    EXPECT_EQ(f.parser.GetRootGeneration(), 0);
    EXPECT_GT(f.parser.GetStartXref(), 0);
    EXPECT_EQ(NameOf(f.Load(1), DPKNames::Type), "Catalog");
    const CDPKValue page = f.Load(3);
    EXPECT_EQ(NameOf(page, DPKNames::Type), "Page");
    // A reference resolves through the parser.
    CDPKValue parent;
    page.GetDict()->Get(parent, DPKNames::Parent);
    EXPECT_EQ(NameOf(parent, DPKNames::Type), "Pages");
    EXPECT_EQ(Decoded(f.Load(4)), "BT /F1 12 Tf (Hello) Tj ET");
    EXPECT_TRUE(f.Load(0).IsNull());
    EXPECT_TRUE(f.Load(6).IsNull());
    EXPECT_TRUE(f.Load(-1).IsNull());
    // The identifier: cut at its zero byte for the document, whole for a save.
    ASSERT_TRUE(f.parser.HasID());
    EXPECT_EQ(f.parser.GetIDString(0), "AB");
    EXPECT_EQ(f.parser.GetIDBytes(0), std::string("AB\0C", 4));
    EXPECT_EQ(f.parser.GetIDString(1), "XYZ");
    // Nothing to authenticate: any password, or none, leaves it open.
    EXPECT_TRUE(f.Authenticate("anything"));
    EXPECT_TRUE(f.parser.AuthenticateWithCallback(nullptr));
    EXPECT_TRUE(f.parser.IsOk());
}

TEST_F(ParserTest, IdentifierNeedsTwoElements)
{
    const struct {
        const char* id;
        bool has;
    } cases[] = {{"[<01>]", false}, {"[<01><02><03>]", false}, {"[<01>(b)]", true}, {"<01>", false}};
    for (const auto& c : cases) {
        PdfOpenedFile f(ClassicFile(std::string("/ID") + c.id));
        ASSERT_TRUE(f.parser.IsOk()) << c.id;
        EXPECT_EQ(f.parser.HasID(), c.has) << c.id;
    }
}

TEST_F(ParserTest, SubsectionEntriesGiveTypesOffsetsAndGenerations)
{
    PdfFileBuilder b;
    const int64_t one = b.Object(1, "<</Type/Catalog>>");
    const int64_t two = b.Object(2, "(two)", 3);
    const std::vector<PdfFileBuilder::TableEntry> entries = {{7, 65535, 'f'}, {one, 0, 'n'}, {two, 3, 'n'}};
    const int64_t xref = b.XrefTable(entries, {{0, 3}});
    b.Trailer("/Size 3/Root 1 0 R");
    b.StartXref(xref);
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    const DPKXrefEntry* e = f.parser.GetXrefEntry(0);
    EXPECT_EQ(e->type, DPKXrefEntry::kFree);
    EXPECT_EQ(e->number, 7);
    EXPECT_EQ(e->offset, -1);
    e = f.parser.GetXrefEntry(2);
    EXPECT_EQ(e->type, DPKXrefEntry::kInUse);
    EXPECT_EQ(e->offset, two);
    EXPECT_EQ(e->generation, 3);
    EXPECT_EQ(StringOf(f.Load(2, 3)), "two");
    // The generation must match.
    EXPECT_TRUE(f.Load(2, 0).IsNull());
}

TEST_F(ParserTest, StartXrefSearch)
{
    // Two sections (an update): the last "startxref" is used, and its
    // section's entry for object 5 wins over the older one.
    PdfFileBuilder b;
    AddDocument(b);
    const int64_t first = b.XrefTable(6);
    b.Trailer("/Size 6/Root 1 0 R");
    b.StartXref(first);
    const int64_t five = b.Object(5, "<</Title(Updated)>>");
    std::vector<PdfFileBuilder::TableEntry> entries = b.Entries(6);
    const int64_t second = b.XrefTable(entries, {{0, 1}, {5, 1}});
    b.Trailer("/Size 6/Root 1 0 R/Prev " + std::to_string(first));
    b.StartXref(second);
    {
        PdfOpenedFile f(b.Bytes());
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_TRUE(ReadFromTable(f.parser));
        EXPECT_EQ(f.parser.GetStartXref(), second);
        EXPECT_EQ(f.parser.GetXrefEntry(5)->offset, five);
        CDPKValue title;
        f.Load(5).GetDict()->Get(title, DPKNames::Title);
        EXPECT_EQ(StringOf(title), "Updated");
        EXPECT_EQ(NameOf(f.Load(3), DPKNames::Type), "Page");
    }

    // "startxref" ending with the file's last byte is found.
    std::vector<uint8_t> bytes = ClassicFile();
    std::string text(bytes.begin(), bytes.end());
    text.erase(text.rfind("\n%%EOF"));
    PdfOpenedFile atEnd(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(atEnd.parser.IsOk());
    EXPECT_TRUE(ReadFromTable(atEnd.parser));

    // One that begins before the last 1024 bytes is not: the file is rebuilt.
    text += "\n%" + std::string(1100, 'x') + "\n";
    PdfOpenedFile far(std::vector<uint8_t>(text.begin(), text.end()));
    EXPECT_TRUE(far.parser.IsOk());
    EXPECT_FALSE(ReadFromTable(far.parser));
    EXPECT_EQ(NameOf(far.Load(1), DPKNames::Type), "Catalog");
}

TEST_F(ParserTest, DamagedTablesAreRebuilt)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"19-byte entries", ClassicFile("", "\n")},
        {"no startxref",
         [] {
             PdfFileBuilder b;
             AddDocument(b);
             b.XrefTable(6);
             b.Trailer("/Size 6/Root 1 0 R");
             return b.Bytes();
         }()},
        {"startxref to nothing",
         [] {
             PdfFileBuilder b;
             AddDocument(b);
             b.XrefTable(6);
             b.Trailer("/Size 6/Root 1 0 R");
             b.StartXref(3);
             return b.Bytes();
         }()},
        {"trailer without Size",
         [] {
             PdfFileBuilder b;
             AddDocument(b);
             const int64_t x = b.XrefTable(6);
             b.Trailer("/Root 1 0 R");
             b.StartXref(x);
             return b.Bytes();
         }()},
        {"negative Size",
         [] {
             PdfFileBuilder b;
             AddDocument(b);
             const int64_t x = b.XrefTable(6);
             b.Trailer("/Size -6/Root 1 0 R");
             b.StartXref(x);
             return b.Bytes();
         }()},
        {"bad type byte",
         [] {
             PdfFileBuilder b;
             AddDocument(b);
             auto entries = b.Entries(6);
             entries[2].type = 'x';
             const int64_t x = b.XrefTable(entries, {{0, 6}});
             b.Trailer("/Size 6/Root 1 0 R");
             b.StartXref(x);
             return b.Bytes();
         }()},
    };
    for (const auto& c : cases) {
        PdfOpenedFile f(c.bytes);
        ASSERT_TRUE(f.parser.IsOk()) << c.name;
        EXPECT_FALSE(ReadFromTable(f.parser)) << c.name;
        EXPECT_EQ(f.parser.GetSize(), 6) << c.name;
        EXPECT_EQ(NameOf(f.Load(3), DPKNames::Type), "Page") << c.name;
        EXPECT_EQ(Decoded(f.Load(4)), "BT /F1 12 Tf (Hello) Tj ET") << c.name;
    }
}

TEST_F(ParserTest, RebuiltTableHasItsOwnSize)
{
    // The trailer at "startxref" names a Size but no Root; the rebuilt
    // table is as long as the objects found, and every entry below its Size
    // is there.
    PdfFileBuilder b;
    AddDocument(b);
    const int64_t x = b.XrefTable(6);
    b.Trailer("/Size 50");
    b.Raw("trailer\n<</Root 1 0 R>>\n");
    b.StartXref(x);
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_EQ(f.parser.GetSize(), 6);
    for (int32_t n = 0; n < f.parser.GetSize(); ++n)
        EXPECT_NE(f.parser.GetXrefEntry(n), nullptr) << n;
}

TEST_F(ParserTest, SizeIsBoundedByTheFormat)
{
    PdfFileBuilder b;
    AddDocument(b);
    const int64_t x = b.XrefTable(6);
    b.Trailer("/Size 2147483647/Root 1 0 R");
    b.StartXref(x);
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_EQ(f.parser.GetSize(), CDPKParser::kMaxObjectNumber + 1);
    EXPECT_EQ(NameOf(f.Load(1), DPKNames::Type), "Catalog");
    EXPECT_TRUE(f.Load(CDPKParser::kMaxObjectNumber).IsNull());
}

// Subsections past the trailer's Size, at numbers far beyond the file's
// length, and beyond the format's maximum: the table grows to hold what
// the format allows, and an entry beyond it is skipped without losing the
// entries after it.
TEST_F(ParserTest, SubsectionsPastSizeGrowTheTable)
{
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    b.Object(3, "(low)");
    b.Object(5000, "(high)");
    b.Object(8388607, "(highest)");
    auto entries = b.Entries(4);
    std::string text = b.Text();
    const int64_t xref = b.Size();
    text += "xref\n0 4\n";
    for (const auto& e : entries) {
        char line[21];
        std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", (long long)e.offset, e.generation, e.type);
        text += line;
    }
    for (const int number : {5000, 8388608, 8388607}) {
        const PdfFileBuilder::TableEntry e{b.Offset(number <= CDPKParser::kMaxObjectNumber ? number : 3), 0, 'n'};
        char line[21];
        std::snprintf(line, sizeof line, "%010lld %05d %c\r\n", (long long)e.offset, e.generation, e.type);
        text += std::to_string(number) + " 1\n" + line;
    }
    text += "trailer\n<</Size 4/Root 1 0 R>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    PdfOpenedFile f(std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_TRUE(ReadFromTable(f.parser));
    EXPECT_LT(b.Size(), 5000);
    EXPECT_EQ(f.parser.GetSize(), CDPKParser::kMaxObjectNumber + 1);
    EXPECT_EQ(StringOf(f.Load(3)), "low");
    EXPECT_EQ(StringOf(f.Load(5000)), "high");
    EXPECT_EQ(StringOf(f.Load(8388607)), "highest");
    EXPECT_TRUE(f.Load(4999).IsNull());
    EXPECT_TRUE(f.Load(8388608).IsNull());
}

TEST_F(ParserTest, ChainLoopsEnd)
{
    // A Prev that leads to its own section, and an older section whose Prev
    // leads back to the newer one.
    for (const bool selfLoop : {true, false}) {
        PdfFileBuilder b;
        AddDocument(b);
        const int64_t older = b.XrefTable(6);
        b.Trailer("/Size 6/Root 1 0 R/Prev 0000000000");
        int64_t newer = older;
        if (!selfLoop) {
            newer = b.XrefTable(b.Entries(6), {{0, 1}});
            b.Trailer("/Size 6/Root 1 0 R/Prev " + std::to_string(older));
        }
        b.StartXref(newer);
        std::string text = b.Text();
        PatchNumber(text, "/Prev ", newer);
        PdfOpenedFile f(std::vector<uint8_t>(text.begin(), text.end()));
        ASSERT_TRUE(f.parser.IsOk()) << selfLoop;
        EXPECT_TRUE(ReadFromTable(f.parser)) << selfLoop;
        EXPECT_EQ(NameOf(f.Load(1), DPKNames::Type), "Catalog") << selfLoop;
    }
}

// ---------------------------------------------------------------------------
// Cross-reference streams and object streams

// Objects 1-4 of the document at fixed places, then a cross-reference
// stream (object 9) with the rows given, W [1 2 1], as the file's only
// cross-reference data.
struct StreamFile {
    std::vector<uint8_t> bytes;
    int64_t offsets[5] = {};
};

StreamFile XrefStreamFile(const std::vector<PdfFileBuilder::Row>& rows, const std::string& extra,
                          const int (&w)[3] = {1, 2, 1})
{
    PdfFileBuilder b;
    StreamFile out;
    out.offsets[1] = b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    out.offsets[2] = b.Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    out.offsets[3] = b.Object(3, "(three)");
    out.offsets[4] = b.Object(4, "(four)");
    const int64_t x = b.XrefStream(9, rows, w, "/Root 1 0 R" + extra);
    b.StartXref(x);
    out.bytes = b.Bytes();
    return out;
}

TEST_F(ParserTest, XrefStreamRows)
{
    // Object 5 stands where the rows say object 1 is: rows pointing at
    // object headers are all the table checks.
    const StreamFile base = XrefStreamFile({}, "/Size 10");
    const int64_t one = base.offsets[1];
    const int64_t three = base.offsets[3];
    const StreamFile f0 = XrefStreamFile(
        {{0, 0, 255}, {1, one, 0}, {2, 5, 0}, {1, three, 0}, {1, base.offsets[4], 0}, {0, 0, 0}}, "/Size 6");
    PdfOpenedFile f(f0.bytes);
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_TRUE(f.parser.UsesXrefStreams());
    const DPKXrefEntry* e = f.parser.GetXrefEntry(0);
    EXPECT_EQ(e->type, DPKXrefEntry::kFree);
    EXPECT_EQ(e->generation, 255);
    e = f.parser.GetXrefEntry(1);
    EXPECT_EQ(e->type, DPKXrefEntry::kInUse);
    EXPECT_EQ(e->offset, one);
    e = f.parser.GetXrefEntry(2);
    EXPECT_EQ(e->type, DPKXrefEntry::kCompressed);
    EXPECT_EQ(e->number, 5);
    EXPECT_EQ(f.parser.GetXrefEntry(3)->offset, three);
    EXPECT_EQ(f.parser.GetXrefEntry(5)->type, DPKXrefEntry::kFree);
    EXPECT_EQ(f.parser.GetXrefEntry(6), nullptr);
    EXPECT_EQ(StringOf(f.Load(3)), "three");
    // The stream's dictionary is the trailer.
    EXPECT_EQ(NameOf(f.parser.GetTrailer(), DPKNames::Type), "XRef");
    EXPECT_EQ(f.parser.GetRootNumber(), 1);
}

TEST_F(ParserTest, XrefStreamsThatCannotBeReadAreRebuilt)
{
    // A cross-reference stream that is rejected leaves the file to the scan
    // of its objects, which finds the catalog.
    const StreamFile base = XrefStreamFile({}, "/Size 10");
    const int64_t one = base.offsets[1];
    const struct {
        const char* name;
        std::vector<PdfFileBuilder::Row> rows;
        std::string extra;
        int w[3];
    } cases[] = {
        {"object stream beyond Size", {{0, 0, 255}, {1, one, 0}, {2, 5, 0}}, "/Size 4", {1, 2, 1}},
        {"data ending before Size", {{0, 0, 255}, {1, one, 0}}, "/Size 6", {1, 2, 1}},
        {"overlapping Index", {{1, one, 0}}, "/Size 6/Index[0 3 2 2]", {1, 2, 1}},
        {"odd Index", {{1, one, 0}}, "/Size 6/Index[0 3 2]", {1, 2, 1}},
        {"Index beyond the rows of the data", {{1, one, 0}}, "/Size 6/Index[5 100000]", {1, 2, 1}},
        {"type 1 without field 2", {{1, 0, 0}}, "/Size 6", {1, 0, 1}},
        {"negative width", {{1, one, 0}}, "/Size 6", {1, 2, -1}},
        {"width beyond 8 bytes", {{1, one, 0}}, "/Size 6", {1, 9, 1}},
    };
    for (const auto& c : cases) {
        PdfOpenedFile f(XrefStreamFile(c.rows, c.extra, c.w).bytes);
        ASSERT_TRUE(f.parser.IsOk()) << c.name;
        EXPECT_EQ(NameOf(f.Load(f.parser.GetRootNumber()), DPKNames::Type), "Catalog") << c.name;
    }
}

TEST_F(ParserTest, XrefStreamWidthsAndIndex)
{
    const StreamFile base = XrefStreamFile({}, "/Size 12");
    const int64_t* at = base.offsets;
    {
        // W [0 0 0]: nothing is read.
        PdfOpenedFile f(XrefStreamFile({{1, at[1], 0}}, "/Size 6", {0, 0, 0}).bytes);
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(f.parser.GetXrefEntry(1)->type, DPKXrefEntry::kUnset);
    }
    {
        // W [0 2 0]: every row is in use, generation 0.
        PdfOpenedFile f(XrefStreamFile({{1, 0, 0}, {1, at[1], 0}, {1, at[2], 0}}, "/Size 3", {0, 2, 0}).bytes);
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(f.parser.GetXrefEntry(1)->type, DPKXrefEntry::kInUse);
        EXPECT_EQ(NameOf(f.Load(2), DPKNames::Type), "Pages");
    }
    {
        // Index [10 2 0 3]: rows for 10, 11, then 0, 1, 2.
        PdfOpenedFile f(XrefStreamFile({{1, at[3], 0}, {1, at[4], 0}, {0, 0, 65535}, {1, at[1], 0}, {1, at[2], 0}},
                                       "/Size 12/Index[10 2 0 3]")
                            .bytes);
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(StringOf(f.Load(10)), "three");
        EXPECT_EQ(StringOf(f.Load(11)), "four");
        EXPECT_EQ(f.parser.GetXrefEntry(0)->type, DPKXrefEntry::kFree);
        EXPECT_EQ(NameOf(f.Load(1), DPKNames::Type), "Catalog");
        EXPECT_EQ(f.parser.GetXrefEntry(3)->type, DPKXrefEntry::kUnset);
    }
    {
        // Ranges of no rows are passed over; a range beyond Size (an update
        // that kept the base file's Size) still gives its objects.
        PdfOpenedFile f(XrefStreamFile({{1, at[1], 0}, {1, at[2], 0}, {1, at[3], 0}, {1, at[4], 0}},
                                       "/Size 3/Index[0 0 1 2 5 0 7 2]")
                            .bytes);
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(NameOf(f.Load(1), DPKNames::Type), "Catalog");
        EXPECT_EQ(StringOf(f.Load(7)), "three");
        EXPECT_EQ(StringOf(f.Load(8)), "four");
        EXPECT_EQ(f.parser.GetXrefEntry(5)->type, DPKXrefEntry::kUnset);
    }
    {
        // A row of an unknown type: the object reads as null.
        PdfOpenedFile f(XrefStreamFile({{0, 0, 65535}, {1, at[1], 0}, {3, at[3], 0}}, "/Size 3").bytes);
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_TRUE(f.Load(2).IsNull());
    }
}

// Catalog 1 and pages 2 in the file; 3, 4 and 5 in object stream 6; a
// cross-reference stream 7.
std::vector<uint8_t> ObjectStreamFile(const std::vector<std::pair<int, std::string>>& objects,
                                      const std::string& extra = "", bool compress = true)
{
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Kids[3 0 R]/Count 1>>");
    b.ObjectStream(6, objects, compress, extra);
    const int64_t x = b.XrefStream(7, b.Rows(8), {1, 4, 2}, "/Size 8/Root 1 0 R", compress);
    b.StartXref(x);
    return b.Bytes();
}

TEST_F(ParserTest, ObjectStreamObjectsLoad)
{
    PdfOpenedFile f(ObjectStreamFile({{3, "<</Type/Page/Parent 2 0 R>>"}, {4, "(four)"}, {5, "[1 2 3]"}}));
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_EQ(f.parser.GetXrefEntry(4)->type, DPKXrefEntry::kCompressed);
    const CDPKValue four = f.Load(4);
    EXPECT_EQ(StringOf(four), "four");
    // Read with the first, but only what was asked for is in the table; the
    // others wait aside until asked for.
    EXPECT_TRUE(f.parser.GetXrefEntry(3)->cached.IsNone());
    EXPECT_EQ(f.Load(4).GetObject(), four.GetObject());
    const CDPKValue page = f.Load(3);
    EXPECT_EQ(NameOf(page, DPKNames::Type), "Page");
    EXPECT_EQ(page.GetObject()->GetObjNum(), 3);
    ASSERT_NE(f.Load(5).GetArray(), nullptr);
    EXPECT_EQ(f.Load(5).GetArray()->GetCount(), 3);
    // Compressed objects are asked for with generation 0.
    EXPECT_TRUE(f.Load(4, 1).IsNull());
}

// Objects of many streams: every object loads, in any order, the same
// object each time once asked for, and the objects nobody asked for are not
// in the table.
TEST_F(ParserTest, ObjectsOfManyStreamsLoadInAnyOrder)
{
    constexpr int kStreams = 20;
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Object(2, "<</Type/Pages/Kids[]/Count 0>>");
    // Stream 10 + 3k holds objects 11 + 3k and 12 + 3k.
    for (int k = 0; k < kStreams; ++k) {
        const int stream = 10 + 3 * k;
        b.ObjectStream(
            stream, {{stream + 1, "(a" + std::to_string(k) + ")"}, {stream + 2, "[" + std::to_string(k) + "]"}}, true);
    }
    const int size = 10 + 3 * kStreams + 1;
    const int64_t x =
        b.XrefStream(size, b.Rows(size + 1), {1, 4, 2}, "/Size " + std::to_string(size + 1) + "/Root 1 0 R", true);
    b.StartXref(x);
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    std::vector<const CDPKObject*> strings;
    for (int k = 0; k < kStreams; ++k) {
        const CDPKValue a = f.Load(11 + 3 * k);
        EXPECT_EQ(StringOf(a), "a" + std::to_string(k)) << k;
        strings.push_back(a.GetObject());
        EXPECT_TRUE(f.parser.GetXrefEntry(12 + 3 * k)->cached.IsNone()) << k;
    }
    // Backwards: each array parsed from its stream's kept bytes.
    for (int k = kStreams - 1; k >= 0; --k) {
        const CDPKValue array = f.Load(12 + 3 * k);
        ASSERT_NE(array.GetArray(), nullptr) << k;
        EXPECT_EQ(array.GetArray()->GetNumberAt(0), k);
        EXPECT_EQ(f.Load(11 + 3 * k).GetObject(), strings[size_t(k)]) << k;
    }
}

TEST_F(ParserTest, ObjectStreamEdges)
{
    {
        // N 3 with two objects: both are stored, the end of the data ends it.
        PdfFileBuilder b;
        b.Object(1, "<</Type/Catalog>>");
        b.Stream(6, "/Type/ObjStm/N 3/First 12", "3 0 4 4 5 9 (a) (b)", true);
        std::vector<PdfFileBuilder::Row> rows = b.Rows(8);
        rows[3] = {2, 6, 0};
        rows[4] = {2, 6, 1};
        rows[5] = {2, 6, 2};
        const int64_t x = b.XrefStream(7, rows, {1, 4, 2}, "/Size 8/Root 1 0 R");
        b.StartXref(x);
        PdfOpenedFile f(b.Bytes());
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(StringOf(f.Load(3)), "a");
        EXPECT_EQ(StringOf(f.Load(4)), "b");
        EXPECT_TRUE(f.Load(5).IsNull());
    }
    {
        // Objects are where their offsets say, not in the order listed: 3
        // lies after 4, and 5 repeats 4's offset.
        PdfFileBuilder b;
        b.Object(1, "<</Type/Catalog>>");
        b.Stream(6, "/Type/ObjStm/N 3/First 12", "3 7 4 0 5 0 (four) (three)", true);
        std::vector<PdfFileBuilder::Row> rows = b.Rows(8);
        rows[3] = {2, 6, 0};
        rows[4] = {2, 6, 1};
        rows[5] = {2, 6, 2};
        const int64_t x = b.XrefStream(7, rows, {1, 4, 2}, "/Size 8/Root 1 0 R");
        b.StartXref(x);
        PdfOpenedFile f(b.Bytes());
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(StringOf(f.Load(3)), "three");
        EXPECT_EQ(StringOf(f.Load(4)), "four");
        EXPECT_EQ(StringOf(f.Load(5)), "four");
    }
    // An N that no data holds, a negative one, and one beyond the table.
    for (const char* n : {"2000000000", "-1", "9"}) {
        PdfFileBuilder b;
        b.Object(1, "<</Type/Catalog>>");
        b.Stream(6, std::string("/Type/ObjStm/N ") + n + "/First 4", "3 0 (a)", false);
        std::vector<PdfFileBuilder::Row> rows = b.Rows(8);
        rows[3] = {2, 6, 0};
        const int64_t x = b.XrefStream(7, rows, {1, 4, 2}, "/Size 8/Root 1 0 R");
        b.StartXref(x);
        PdfOpenedFile f(b.Bytes());
        ASSERT_TRUE(f.parser.IsOk()) << n;
        EXPECT_TRUE(f.Load(3).IsNull()) << n;
    }
}

TEST_F(ParserTest, NullObjectInAnObjectStreamReadsOn)
{
    // A null at the start, in the middle and at the end: every other object
    // of the stream still loads, whichever is asked for first.
    const std::vector<std::vector<std::pair<int, std::string>>> cases = {
        {{3, "null"}, {4, "(four)"}, {5, "[1 2 3]"}},
        {{3, "(three)"}, {4, "null"}, {5, "[1 2 3]"}},
        {{3, "(three)"}, {4, "(four)"}, {5, "null"}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        for (const int first : {3, 4, 5}) {
            PdfOpenedFile f(ObjectStreamFile(cases[c]));
            ASSERT_TRUE(f.parser.IsOk()) << c;
            f.Load(first);
            for (const auto& [number, text] : cases[c]) {
                const CDPKValue v = f.Load(number);
                if (text == "null") {
                    EXPECT_TRUE(v.IsNull()) << c << " " << number;
                    // Kept, so that asking again does not decode the stream again.
                    EXPECT_FALSE(f.parser.GetXrefEntry(number)->cached.IsNone()) << c << " " << number;
                } else if (text[0] == '(') {
                    EXPECT_EQ("(" + StringOf(v) + ")", text) << c << " " << number << " first " << first;
                } else {
                    ASSERT_NE(v.GetArray(), nullptr) << c << " " << number << " first " << first;
                    EXPECT_EQ(v.GetArray()->GetCount(), 3);
                }
            }
        }
    }
}

TEST_F(ParserTest, ObjectStreamDecodesOnlyWithinItsBound)
{
    // A Flate stream expands a long run of one byte a thousandfold: the
    // string of object 4 in the second case decodes past the bound of the
    // file's length times the factor; the first stays well within it.
    for (const size_t run : {size_t(10000), size_t(8) << 20}) {
        const std::string big = "(" + std::string(run, 'a') + ")";
        const std::vector<uint8_t> bytes = ObjectStreamFile({{3, "(three)"}, {4, big}, {5, "(five)"}});
        const bool within = int64_t(run) < int64_t(bytes.size()) * CDPKParser::kObjStmDecodeFactor;
        ASSERT_EQ(within, run == 10000) << bytes.size();
        PdfOpenedFile f(bytes);
        ASSERT_TRUE(f.parser.IsOk()) << run;
        EXPECT_EQ(StringOf(f.Load(3)), "three") << run;
        if (within) {
            EXPECT_EQ(StringOf(f.Load(4)).size(), run);
            EXPECT_EQ(StringOf(f.Load(5)), "five");
        } else {
            // Nothing of the cut object, nor of what follows; both are null
            // for good, so later requests do not decode the stream again.
            EXPECT_TRUE(f.Load(4).IsNull());
            EXPECT_TRUE(f.Load(5).IsNull());
            EXPECT_FALSE(f.parser.GetXrefEntry(5)->cached.IsNone());
        }
        // The document's own objects are untouched.
        EXPECT_EQ(NameOf(f.Load(1), DPKNames::Type), "Catalog") << run;
    }
}

TEST_F(ParserTest, HybridFileFillsUnsetEntriesFromItsStream)
{
    PdfFileBuilder b;
    AddDocument(b);
    // Object 5 also lives in an object stream that only the stream names;
    // object 6 only there.
    const int64_t five = b.Offset(5);
    b.ObjectStream(7, {{5, "<</Title(Stream)>>"}, {6, "(six)"}});
    std::vector<PdfFileBuilder::Row> rows(9, PdfFileBuilder::Row{0, 0, 0});
    rows[5] = {2, 7, 0};
    rows[6] = {2, 7, 1};
    rows[7] = {1, b.Offset(7), 0};
    const int64_t stm = b.XrefStream(8, rows, {1, 4, 2}, "/Size 9");
    auto entries = b.Entries(9);
    entries[5] = {five, 0, 'n'};
    entries[6] = {0, 0, 'f'};
    entries[7] = {0, 0, 'f'};
    entries[8] = {0, 0, 'f'};
    const int64_t x = b.XrefTable(entries, {{0, 9}});
    b.Trailer("/Size 9/Root 1 0 R/XRefStm " + std::to_string(stm));
    b.StartXref(x);
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_FALSE(f.parser.UsesXrefStreams());
    // Entry 5 was set by the table first; 6 and 7 are free there too and
    // so stay free: the table's entries win.
    EXPECT_EQ(f.parser.GetXrefEntry(5)->type, DPKXrefEntry::kInUse);
    CDPKValue title;
    f.Load(5).GetDict()->Get(title, DPKNames::Title);
    EXPECT_EQ(StringOf(title), "Report");
}

TEST_F(ParserTest, HybridStreamEntriesFillTheTablesGaps)
{
    // The table covers 0-5; object 6 lies in an object stream that only the
    // XRefStm stream names. That stream's Prev, when it leads back to the
    // stream itself, ends the chain.
    for (const bool selfPrev : {false, true}) {
        PdfFileBuilder b;
        AddDocument(b);
        b.ObjectStream(7, {{6, "(six)"}});
        std::vector<PdfFileBuilder::Row> rows(9, PdfFileBuilder::Row{0, 0, 0});
        rows[6] = {2, 7, 0};
        rows[7] = {1, b.Offset(7), 0};
        const int64_t stm = b.XrefStream(8, rows, {1, 4, 2}, selfPrev ? "/Size 9/Prev 0000000000" : "/Size 9");
        const int64_t x = b.XrefTable(b.Entries(9), {{0, 6}});
        b.Trailer("/Size 9/Root 1 0 R/XRefStm " + std::to_string(stm));
        b.StartXref(x);
        std::string text = b.Text();
        if (selfPrev)
            PatchNumber(text, "/Prev ", stm);
        PdfOpenedFile f(std::vector<uint8_t>(text.begin(), text.end()));
        ASSERT_TRUE(f.parser.IsOk()) << selfPrev;
        EXPECT_TRUE(ReadFromTable(f.parser)) << selfPrev;
        EXPECT_EQ(StringOf(f.Load(6)), "six") << selfPrev;
        EXPECT_EQ(NameOf(f.Load(3), DPKNames::Type), "Page") << selfPrev;
    }
}

// ---------------------------------------------------------------------------
// Object loading

TEST_F(ParserTest, LoadingFollowsTheTable)
{
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog>>");
    const int64_t six = b.Object(6, "(six)");
    b.Object(7, "null");
    b.Stream(8, "", "data");
    b.Object(9, "<</Length 9 0 R>>stream\nabc\nendstream");
    auto entries = b.Entries(10);
    entries[5] = {six, 0, 'n'};
    const int64_t x = b.XrefTable(entries, {{0, 10}});
    b.Trailer("/Size 10/Root 1 0 R");
    b.StartXref(x);
    for (int cache = 0; cache < 2; ++cache) {
        PdfOpenedFile f(b.Bytes(), cache);
        ASSERT_TRUE(f.parser.IsOk());
        // Entry 5 points at object 6's header: that object is entry 5's.
        const CDPKValue five = f.Load(5);
        EXPECT_EQ(StringOf(five), "six");
        EXPECT_EQ(five.GetObject()->GetObjNum(), 6);
        EXPECT_FALSE(f.parser.GetXrefEntry(5)->cached.IsNone());
        // A null object is not kept: the next request parses it again.
        EXPECT_TRUE(f.Load(7).IsNull());
        EXPECT_TRUE(f.parser.GetXrefEntry(7)->cached.IsNone());
        // Streams are kept only when asked for.
        const CDPKValue s1 = f.Load(8);
        const CDPKValue s2 = f.Load(8);
        ASSERT_TRUE(s1.IsStream());
        EXPECT_EQ(s1.GetObject() == s2.GetObject(), cache == 1);
        EXPECT_EQ(Decoded(s1), "data");
        EXPECT_EQ(Decoded(s2), "data");
        // A stream whose Length is its own object loads without end of
        // recursion: its Length is no number, so its body runs to its
        // endstream.
        const CDPKValue nine = f.Load(9);
        ASSERT_TRUE(nine.IsStream());
        EXPECT_EQ(Decoded(nine), "abc");
    }
}

TEST_F(ParserTest, LoadsNestOnlySoDeep)
{
    // Each stream's Length is the next stream, the last one's a number:
    // loading the first nests a load per stream, as deep as the file likes,
    // and ends at the nesting bound instead of the stack's end.
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog>>");
    const int count = 40;
    for (int i = 2; i < 2 + count; ++i)
        b.Object(i, "<</Length " + std::to_string(i + 1) + " 0 R>>stream\nx\nendstream");
    b.Object(2 + count, "1");
    const int64_t x = b.XrefTable(3 + count);
    b.Trailer("/Size " + std::to_string(3 + count) + "/Root 1 0 R");
    b.StartXref(x);
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    // Past the bound a Length is no number: the body runs to its endstream.
    const CDPKValue first = f.Load(2);
    ASSERT_TRUE(first.IsStream());
    EXPECT_EQ(Decoded(first), "x");
    EXPECT_TRUE(f.Load(1 + count).IsStream());
}

TEST_F(ParserTest, DocumentInformation)
{
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog>>");
    // Author as UTF-16BE with its byte order mark: "Zoë".
    b.Object(2, "<</Title(Report)/Author<FEFF005A006F00EB>/Subject()/Keywords 3 0 R/ModDate(D:20240102)>>");
    b.Object(3, "(indirect)");
    const int64_t x = b.XrefTable(4);
    b.Trailer("/Size 4/Root 1 0 R/Info 2 0 R");
    b.StartXref(x);
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    std::unique_ptr<DPKDocInfo> info(f.parser.GetDocInfo());
    ASSERT_NE(info, nullptr);
    const auto text = [&](int slot) {
        return info->texts[slot] != nullptr ? std::wstring(info->texts[slot]) : std::wstring(L"(null)");
    };
    EXPECT_EQ(text(DPKDocInfo::kTitle), L"Report");
    EXPECT_EQ(text(DPKDocInfo::kAuthor), L"Zo\u00EB");
    EXPECT_EQ(text(DPKDocInfo::kSubject), L"(null)");
    EXPECT_EQ(text(DPKDocInfo::kKeywords), L"indirect");
    EXPECT_EQ(text(DPKDocInfo::kModDate), L"D:20240102");
    EXPECT_EQ(text(DPKDocInfo::kCreator), L"(null)");

    // No Info, or one that is direct: no record.
    for (const char* trailer : {"/Size 4/Root 1 0 R", "/Size 4/Root 1 0 R/Info<</Title(x)>>"}) {
        PdfFileBuilder c;
        c.Object(1, "<</Type/Catalog>>");
        const int64_t cx = c.XrefTable(2);
        c.Trailer(trailer);
        c.StartXref(cx);
        PdfOpenedFile g(c.Bytes());
        ASSERT_TRUE(g.parser.IsOk());
        EXPECT_EQ(g.parser.GetDocInfo(), nullptr) << trailer;
    }
}

// ---------------------------------------------------------------------------
// Reconstruction

TEST_F(ParserTest, ReconstructionFindsHeadersAtLineStarts)
{
    PdfFileBuilder b;
    b.Object(1, "<</Type/Catalog/Pages 2 0 R>>");
    b.Raw("  2 0 obj\n(indented)\nendobj\n");
    b.Raw("3 0 R\n");
    const int64_t twelve = b.Raw("12 0 obj<</Type/Page>>\nendobj\n");
    b.Raw("13 0 obj " + std::string(300, ' ') + "\n(long)\nendobj\n");
    b.Raw("4 0 obj\n(old)\nendobj\n");
    const int64_t newer = b.Raw("4 0 obj\n(new)\nendobj\n");
    b.Raw("99999999999 0 obj\n(too big)\nendobj\n");
    b.Trailer("/Size 20/Root 1 0 R");
    b.Trailer("/Size 20/Info 4 0 R");
    b.Raw("trailer<</Root 12 0 R>>\n");
    PdfOpenedFile f(b.Bytes());
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_EQ(f.parser.GetSize(), 14);
    const DPKXrefEntry* e = f.parser.GetXrefEntry(12);
    EXPECT_EQ(e->offset, twelve);
    EXPECT_EQ(e->number, 12);
    EXPECT_EQ(e->type, DPKXrefEntry::kInUse);
    EXPECT_EQ(NameOf(f.Load(12), DPKNames::Type), "Page");
    EXPECT_EQ(f.parser.GetXrefEntry(2)->type, DPKXrefEntry::kUnset);
    EXPECT_EQ(f.parser.GetXrefEntry(3)->type, DPKXrefEntry::kUnset);
    EXPECT_EQ(f.parser.GetXrefEntry(4)->offset, newer);
    EXPECT_EQ(StringOf(f.Load(4)), "new");
    // A header whose "obj" lies within the first 255 bytes of a long line.
    EXPECT_EQ(f.parser.GetXrefEntry(13)->type, DPKXrefEntry::kInUse);
    EXPECT_EQ(StringOf(f.Load(13)), "long");
    // Root from the first trailer, the trailer in use the second: the one
    // after "trailer<<" does not count.
    EXPECT_EQ(f.parser.GetRootNumber(), 1);
    CDPKValue info;
    f.parser.GetTrailer().GetDict()->GetRaw(info, DPKNames::Info);
    EXPECT_TRUE(info.IsRef());
}

TEST_F(ParserTest, ReconstructionWithoutATrailerRootTakesTheCatalog)
{
    {
        // A damaged file whose cross references were streams only.
        std::vector<uint8_t> bytes = XrefStreamFile({}, "/Size 10").bytes;
        std::string text(bytes.begin(), bytes.end());
        text.resize(text.rfind("startxref"));
        PdfOpenedFile f(std::vector<uint8_t>(text.begin(), text.end()));
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(NameOf(f.Load(f.parser.GetRootNumber()), DPKNames::Type), "Catalog");
    }
    {
        PdfFileBuilder b;
        b.Object(1, "<</Type/Catalog>>");
        b.Trailer("/Size 2");
        PdfOpenedFile f(b.Bytes());
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_EQ(f.parser.GetRootNumber(), 1);
    }
    {
        // Objects and nothing else, no catalog among them.
        PdfFileBuilder b;
        b.Object(1, "<</Type/Pages/Count 0/Kids[]>>");
        PdfOpenedFile f(b.Bytes());
        EXPECT_FALSE(f.parser.IsOk());
    }
    {
        PdfOpenedFile f(std::vector<uint8_t>{});
        EXPECT_FALSE(f.parser.IsOk());
    }
}

TEST_F(ParserTest, FileCutBeforeItsTrailerTakesTheLastCatalog)
{
    PdfFileBuilder b;
    AddDocument(b);
    b.Object(7, "<</Type/Catalog/Pages 2 0 R/PageMode/UseOutlines>>");
    const int64_t x = b.XrefTable(8);
    b.Trailer("/Size 8/Root 7 0 R");
    b.StartXref(x);
    std::string text = b.Text();
    text.resize(text.rfind("trailer"));
    PdfOpenedFile f(std::vector<uint8_t>(text.begin(), text.end()));
    ASSERT_TRUE(f.parser.IsOk());
    EXPECT_EQ(f.parser.GetRootNumber(), 7);
    EXPECT_EQ(NameOf(f.Load(7), DPKNames::Type), "Catalog");
    EXPECT_EQ(Decoded(f.Load(4)), "BT /F1 12 Tf (Hello) Tj ET");
}

// ---------------------------------------------------------------------------
// Linearization

// A linearized file: the dictionary (entries given; "HINT" stands for the
// hint stream's offset, and L is the file's length unless told otherwise)
// first, then a hint stream whose page offset header has items 1 and 3 of 2
// and the differences 1 and 0, and whose shared object header at S holds
// 40, 5000, 2, 7.
std::vector<uint8_t> LinearizedFile(std::string entries, bool fixLength = true, int padding = 0,
                                    uint32_t differenceBits = 2)
{
    PdfFileBuilder b;
    if (padding > 0)
        b.Raw("%" + std::string(size_t(padding), 'x') + "\n");
    const size_t hintAt = entries.find("HINT");
    if (hintAt != std::string::npos)
        entries.replace(hintAt, 4, "0000000000");
    b.Object(1, "<<" + entries + "/L 0000000000>>");
    b.Object(2, "<</Type/Catalog/Pages 3 0 R>>");
    b.Object(3, "<</Type/Pages/Kids[9 0 R]/Count 3>>");
    std::vector<std::pair<uint32_t, int>> fields;
    const int widths[13] = {32, 32, 16, 32, 16, 32, 16, 32, 16, 16, 16, 16, 16};
    for (int i = 0; i < 13; ++i)
        fields.push_back({i == 0 ? 2u : (i == 2 ? differenceBits : 0u), widths[i]});
    fields.push_back({1, 2});
    fields.push_back({0, 2});
    std::string data = PdfFileBuilder::Bits(fields);
    const size_t shared = data.size();
    data += PdfFileBuilder::Bits({{40, 32}, {5000, 32}, {2, 32}, {7, 32}});
    const int64_t hint = b.Stream(4, "/S " + std::to_string(shared), data);
    b.Object(9, "<</Type/Page/Parent 3 0 R>>");
    const int64_t x = b.XrefTable(10);
    b.Trailer("/Size 10/Root 2 0 R");
    b.StartXref(x);
    std::string text = b.Text();
    if (hintAt != std::string::npos)
        PatchNumber(text, "/H[", hint);
    PatchNumber(text, "/L ", fixLength ? int64_t(text.size()) : 1);
    return std::vector<uint8_t>(text.begin(), text.end());
}

TEST_F(ParserTest, LinearizationAndHintTable)
{
    const std::string entries = "/Linearized 1/H[HINT 140]/O 9/E 5000/N 3/T 11000";
    {
        PdfOpenedFile f(LinearizedFile(entries));
        ASSERT_TRUE(f.parser.IsOk());
        EXPECT_TRUE(f.parser.IsLinearized());
        ASSERT_EQ(f.parser.GetPageCount(), 3);
        ASSERT_NE(f.parser.GetPageObjectNumbers(), nullptr);
        const int32_t* pages = f.parser.GetPageObjectNumbers();
        EXPECT_EQ(pages[0], 9);
        EXPECT_EQ(pages[1], 1);
        EXPECT_EQ(pages[2], 3);
        EXPECT_EQ(f.parser.GetFirstSharedObjectNumber(), 40);
        EXPECT_EQ(f.parser.GetFirstSharedObjectOffset(), 5000);
        EXPECT_EQ(f.parser.GetSharedFirstPageEntries(), 2);
        EXPECT_EQ(f.parser.GetSharedEntries(), 7);
    }
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool linearized;
    } cases[] = {
        {"Linearized 1.0", LinearizedFile("/Linearized 1.0/H[HINT 140]/O 9/E 5000/N 3"), false},
        {"L of another length", LinearizedFile(entries, false), false},
        {"beyond the first 1024 bytes", LinearizedFile(entries, true, 1100), false},
        {"hint offset of no object", LinearizedFile("/Linearized 1/H[77 140]/O 9/E 5000/N 3"), true},
        {"pages beyond the table", LinearizedFile("/Linearized 1/H[HINT 140]/O 9/E 5000/N 99999"), true},
        {"no E", LinearizedFile("/Linearized 1/H[HINT 140]/O 9/N 3"), true},
        {"differences wider than 32 bits", LinearizedFile(entries, true, 0, 40), true},
    };
    for (const auto& c : cases) {
        PdfOpenedFile f(c.bytes);
        ASSERT_TRUE(f.parser.IsOk()) << c.name;
        EXPECT_EQ(f.parser.IsLinearized(), c.linearized) << c.name;
        EXPECT_EQ(f.parser.GetPageObjectNumbers(), nullptr) << c.name;
    }
}

// ---------------------------------------------------------------------------
// Encryption

TEST_F(ParserTest, OnlyTheStandardHandlerOpens)
{
    const struct {
        const char* encrypt;
        bool ok;
        bool standard;
    } cases[] = {
        {"/Encrypt<</Filter/Standard/V 2/R 3/O<00>/U<00>/P -4>>", true, true},
        {"/Encrypt<</Filter/Adobe.PubSec/V 4>>", false, false},
        {"/Encrypt 7", true, false},
        {"/Encrypt 99 0 R", true, false},
        {"/Encrypt<</V 2>>", false, false},
    };
    for (const auto& c : cases) {
        PdfOpenedFile f(ClassicFile(c.encrypt));
        EXPECT_EQ(f.parser.IsOk(), c.ok) << c.encrypt;
        EXPECT_EQ(f.parser.IsStandardHandler(), c.standard) << c.encrypt;
    }
}

// The page's content stream, found from the catalog as a document would.
CDPKValue PageContents(PdfOpenedFile& f)
{
    CDPKValue v = f.Load(f.parser.GetRootNumber(), f.parser.GetRootGeneration());
    for (const char* key : {DPKNames::Pages, DPKNames::Kids}) {
        if (v.GetDict() == nullptr)
            return CDPKValue::Null();
        v.GetDict()->Get(v, key);
    }
    if (v.GetArray() == nullptr)
        return CDPKValue::Null();
    v.GetArray()->GetAt(v, 0);
    if (v.GetDict() == nullptr)
        return CDPKValue::Null();
    v.GetDict()->Get(v, DPKNames::Contents);
    return v;
}

CDPKValue CatalogEntry(PdfOpenedFile& f, const char* key)
{
    CDPKValue v = f.Load(f.parser.GetRootNumber(), f.parser.GetRootGeneration());
    if (v.GetDict() != nullptr)
        v.GetDict()->Get(v, key);
    return v;
}

std::wstring InfoTitle(CDPKParser& parser)
{
    std::unique_ptr<DPKDocInfo> info(parser.GetDocInfo());
    return info != nullptr && info->texts[DPKDocInfo::kTitle] != nullptr ? info->texts[DPKDocInfo::kTitle] : L"";
}

std::wstring Wide(const char* text) { return std::wstring(text, text + std::strlen(text)); }

struct ProviderLog {
    static inline std::vector<int> attempts;
    static inline std::string answer;
    static int Provide(DPKPasswordRequest* request, void*)
    {
        attempts.push_back(request->attempt);
        std::strncpy(request->password, answer.c_str(), sizeof request->password - 1);
        return 1;
    }
};

class EncryptedFileTest : public ParserTest {
protected:
    void TearDown() override
    {
        DPKPasswordProvider = nullptr;
        ParserTest::TearDown();
    }
    ScratchFolder folder;
};

TEST_F(EncryptedFileTest, RevisionsOpenWithUserAndOwnerPasswords)
{
    const struct {
        const char* name;
        std::vector<std::string> encrypt;
        bool opens;
    } cases[] = {
        {"R2", {"user", "owner", "40"}, true},
        {"R3", {"user", "owner", "128", "--use-aes=n"}, true},
        {"R4 RC4", {"user", "owner", "128", "--use-aes=n", "--force-V4"}, true},
        {"R4 AES", {"user", "owner", "128", "--use-aes=y"}, true},
        {"R4 AES clear metadata", {"user", "owner", "128", "--use-aes=y", "--cleartext-metadata"}, true},
        {"R5", {"user", "owner", "256", "--force-R5"}, true},
        {"R6", {"user", "owner", "256"}, true},
    };
    for (const auto& c : cases) {
        QpdfFile made;
        std::string error;
        if (!MakeQpdfEncrypted(folder, std::string(c.name) + ".pdf", c.encrypt, "user", made, error))
            GTEST_SKIP() << error;
        for (const char* password : {"user", "owner"}) {
            PdfOpenedFile f(made.path);
            ASSERT_TRUE(f.parser.IsOk()) << c.name;
            ASSERT_TRUE(f.parser.IsStandardHandler()) << c.name;
            EXPECT_TRUE(f.parser.IsEncryptPresent());
            EXPECT_TRUE(f.parser.IsOPresent());
            EXPECT_TRUE(f.parser.IsUPresent());
            if (!c.opens) {
                EXPECT_FALSE(f.Authenticate(password)) << c.name;
                EXPECT_FALSE(f.parser.IsOk()) << c.name;
                continue;
            }
            ASSERT_TRUE(f.Authenticate(password)) << c.name << " " << password;
            EXPECT_TRUE(f.parser.IsOk());
            EXPECT_EQ(InfoTitle(f.parser), Wide(kQpdfSampleTitle)) << c.name << " " << password;
            const CDPKValue contents = PageContents(f);
            ASSERT_TRUE(contents.IsStream()) << c.name;
            EXPECT_EQ(Decoded(contents), kQpdfSampleContent) << c.name << " " << password;
            EXPECT_EQ(Decoded(CatalogEntry(f, DPKNames::Metadata)), kQpdfSampleMetadata) << c.name;
            // Read twice and from the middle: the keystream follows the place.
            auto* stream = static_cast<CDPKStream*>(contents.GetObject());
            CDPKByteStream* decoded = stream->OpenDecoded();
            ASSERT_NE(decoded, nullptr);
            decoded->Reset();
            // A window seeks to file positions, a decode stage skips bytes.
            decoded->Seek(decoded->GetStreamType() == kDPKStreamWindow ? decoded->Tell() + 3 : 3);
            std::string tail;
            for (int b = decoded->NextByte(); b >= 0; b = decoded->NextByte())
                tail += char(b);
            decoded->Release();
            EXPECT_EQ(tail, std::string(kQpdfSampleContent).substr(3)) << c.name;
            // Decrypted objects are not written back under the Encrypt entry.
            MemoryFileOp out({});
            EXPECT_EQ(contents.Write(&out), CDPKObject::kWriteRefused) << c.name;
            EXPECT_EQ(f.Load(f.parser.GetRootNumber()).Write(&out), CDPKObject::kWriteRefused);
            EXPECT_TRUE(out.Bytes().empty());
        }
        PdfOpenedFile wrong(made.path);
        EXPECT_FALSE(wrong.Authenticate("wrong")) << c.name;
        EXPECT_FALSE(wrong.parser.IsOk()) << c.name;
    }
}

TEST_F(EncryptedFileTest, PasswordProvider)
{
    QpdfFile made;
    std::string error;
    if (!MakeQpdfEncrypted(folder, "r4.pdf", {"user", "owner", "128", "--use-aes=y"}, "user", made, error))
        GTEST_SKIP() << error;
    // Two wrong answers: the provider is told on a third call, the file stays
    // closed.
    ProviderLog::attempts.clear();
    ProviderLog::answer = "wrong";
    DPKPasswordProvider = ProviderLog::Provide;
    {
        PdfOpenedFile f(made.path);
        EXPECT_FALSE(f.parser.AuthenticateWithCallback(nullptr));
        EXPECT_FALSE(f.parser.IsOk());
        EXPECT_EQ(ProviderLog::attempts, (std::vector<int>{0, 1, 2}));
    }
    ProviderLog::attempts.clear();
    ProviderLog::answer = "owner";
    {
        PdfOpenedFile f(made.path);
        EXPECT_TRUE(f.parser.AuthenticateWithCallback(nullptr));
        EXPECT_TRUE(f.parser.IsOk());
        EXPECT_EQ(InfoTitle(f.parser), Wide(kQpdfSampleTitle));
    }

    // A file without a user password opens with no provider installed.
    DPKPasswordProvider = nullptr;
    QpdfFile open;
    if (!MakeQpdfEncrypted(folder, "open.pdf", {"", "owner", "128", "--use-aes=y"}, "", open, error))
        GTEST_SKIP() << error;
    PdfOpenedFile f(open.path);
    EXPECT_TRUE(f.parser.AuthenticateWithCallback(nullptr));
    EXPECT_EQ(Decoded(PageContents(f)), kQpdfSampleContent);
}

TEST_F(EncryptedFileTest, ObjectsLoadedBeforeThePasswordLoadAgainDecrypted)
{
    QpdfFile made;
    std::string error;
    if (!MakeQpdfEncrypted(folder, "r3.pdf", {"user", "owner", "128", "--use-aes=n"}, "user", made, error))
        GTEST_SKIP() << error;
    PdfOpenedFile f(made.path);
    ASSERT_TRUE(f.parser.IsStandardHandler());
    const std::wstring before = InfoTitle(f.parser);
    EXPECT_NE(before, Wide(kQpdfSampleTitle));
    ASSERT_TRUE(f.Authenticate("user"));
    EXPECT_EQ(InfoTitle(f.parser), Wide(kQpdfSampleTitle));
    // The Encrypt dictionary stays as read: its strings were never encrypted.
    CDPKValue encrypt;
    f.parser.GetTrailer().GetDict()->GetRaw(encrypt, DPKNames::Encrypt);
    int number = 0, generation = 0;
    ASSERT_TRUE(encrypt.GetRef(number, generation));
    CDPKValue o;
    f.Load(number, generation).GetDict()->Get(o, DPKNames::O);
    EXPECT_EQ(StringOf(o), made.RawHexString(number, "/O"));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
