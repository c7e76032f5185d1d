/*
 * Runs whole SXC files through the codec and checks the events that come out. A test describes a
 * file as an SxcFileSpec, BuildSxcFile turns it into bytes, and the decoder combines the loaded
 * schema, the structure bytes and the value containers into a stream recorded as one string. The
 * structure says which declarations occur and how often, while the containers supply their values
 * in order. Damage to the file's layout has to be refused before the first event, whereas a
 * missing or unreadable value only leaves its element or attribute empty.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "Engine/VELM/SXC/SXCCodec.h"
#include "support/velm/SxcBookFixture.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcFileBuilder.h"
#include "support/velm/SxcTestSchemas.h"

namespace ORVIA_UNITY_ID {

namespace {

// Keeps the schema and codec of SxcBookTest and adds builders for matching files. In the recorded
// text, [ and ] enclose the document, <Name and >Name an element, @name and @/ an attribute, and
// t:, i:, b: and d: mark text, integer, boolean and double values.
class SXCDecoderTest : public SxcBookTest {
protected:
    // The id has to be that of the loaded schema, because a file carrying another id is refused.
    SxcFileSpec Spec(SxcBytes structure) const
    {
        SxcFileSpec spec;
        spec.id = m_schema.Id();
        spec.structure = std::move(structure);
        return spec;
    }

    // The Book of the format's example: lang and open present, two authors,
    // one page, the two pairs, no rating.
    SxcFileSpec BookSpec() const
    {
        // 0x01 selects Book among the roots. 0xB8 is the presence bitmap 1011 1000, whose top bit
        // is lang, and 0x02 and 0x01 are the counts of authors and pages. The two pairs are fixed
        // by the schema and take no count.
        SxcFileSpec spec = Spec({0x01, 0xB8, 0x02, 0x01});
        spec.groups = {{{k.lang, SxcText("en")},
                        {k.title, SxcText("T&<")},
                        {k.author, SxcJoin({SxcText("a1"), SxcText("a2")})},
                        {k.page, SxcText("p")},
                        {k.pair, SxcJoin({SxcText("x"), SxcText("y")})}},
                       {{k.id, SxcInt(42)}, {k.open, SxcBool(true)}, {k.pageN, SxcInt(7)}}};
        return spec;
    }

    // Returns whatever was recorded even when decoding fails, so a caller can tell a refusal
    // before the first event, which gives an empty string, from one in the middle.
    std::string Events(const SxcBytes& file, bool* ok = nullptr)
    {
        SxcEventRecorder recorder;
        const bool decoded = SxcDecodeEvents(m_codec, file, &recorder);
        if (ok != nullptr)
            *ok = decoded;
        return recorder.Joined();
    }
};

TEST_F(SXCDecoderTest, BookWithAttributesRepetitionsAndGroups)
{
    bool ok = false;
    EXPECT_EQ(Events(BuildSxcFile(BookSpec()), &ok),
              "[ <Book @id i:42 @/ @lang t:en @/ @open b:1 @/ <Title t:T&< >Title <Author t:a1 >Author <Author t:a2 "
              ">Author <Page @n i:7 @/ t:p >Page <Pair t:x >Pair <Pair t:y >Pair >Book ]");
    EXPECT_TRUE(ok);
    // The events carry the text T&< as it is; escaping it as T&amp;&lt; belongs to the XML output
    // alone.
    EXPECT_EQ(SxcDecodeXml(m_codec, BuildSxcFile(BookSpec())),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Book id=\"42\" lang=\"en\" open=\"true\"><Title>T&amp;&lt;"
              "</Title><Author>a1</Author><Author>a2</Author><Page n=\"7\">p</Page><Pair>x</Pair><Pair>y</Pair>"
              "</Book>");
}

TEST_F(SXCDecoderTest, StructuresOfEachGroupKind)
{
    struct Case {
        const char* label;
        SxcFileSpec spec;
        const char* events;
    };
    // After root 2, 0x80 marks the choice as present, 0x02 says it occurs twice, and 0x01 and 0x02
    // pick B and then I. The three texts of Note fall before, between and after these two
    // children.
    SxcFileSpec mixed = Spec({0x02, 0x80, 0x02, 0x01, 0x02});
    mixed.groups = {
        {{k.note, SxcJoin({SxcText("a"), SxcText("b"), SxcText("c")})}, {k.b, SxcText("bb")}, {k.i, SxcText("ii")}}};
    SxcFileSpec choiceNone = Spec({0x03, 0x00, 0x00});
    SxcFileSpec choiceAndSequence = Spec({0x03, 0x80, 0x02, 0x80});
    choiceAndSequence.groups = {{{k.z, SxcText("zed")}}, {{k.q, SxcDouble(0.5)}}, {{k.r, SxcBool(false)}}};
    SxcFileSpec all = Spec({0x00, 0x01, 0x01, 0x03});
    all.groups = {{{k.x, SxcText("x")}}, {{k.w, SxcDouble(2.5)}}};
    // With no value containers at all, the structure still drives the walk: id, lang, Title and
    // both Pairs appear, only without values.
    SxcFileSpec missingContainers = Spec({0x01, 0x80});
    const Case cases[] = {
        {"mixed content around an unbounded choice", mixed, "[ <Note t:a <B t:bb >B t:b <I t:ii >I t:c >Note ]"},
        {"choice index 0", choiceNone, "[ <Pick >Pick ]"},
        {"choice member and optional sequence", choiceAndSequence, "[ <Pick <Z t:zed >Z <Q d:0.5 >Q <R b:0 >R >Pick ]"},
        {"all group in document order", all, "[ <Any <X t:x >X <W d:2.5 >W >Any ]"},
        {"declarations without container", missingContainers,
         "[ <Book @id @/ @lang @/ <Title >Title <Pair >Pair <Pair >Pair >Book ]"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        EXPECT_EQ(Events(BuildSxcFile(c.spec), &ok), c.events) << c.label;
        EXPECT_TRUE(ok) << c.label;
    }
}

TEST_F(SXCDecoderTest, PresenceBitmapsAndCounts)
{
    // An element with three optional attributes and an optional child; one
    // with nine optional children; a root with an unbounded required child.
    SxcSchemaBuilder s(SxcTestId(60));
    const int e = s.Element("E");
    const int a = s.Attribute("a", 4, false), b = s.Attribute("b", 4, false), c = s.Attribute("c", 4, false);
    // The last two arguments are the minimum and maximum occurrences, and a maximum of -1 is
    // unbounded.
    const int child = s.Element("C", 4, 0, 1);
    s.Attributes(e, {a, b, c}).Particles(e, {child});
    const int nine = s.Element("N");
    std::vector<int32_t> items;
    for (int i = 0; i < 9; ++i)
        items.push_back(s.Element("I" + std::to_string(i), 4, 0, 1));
    s.Particles(nine, items);
    const int r = s.Element("R");
    // A required repeating child has no presence bit, so its count follows the root position
    // directly: 0x02, 0x03 is root R with three M.
    const int many = s.Element("M", 4, 1, -1);
    s.Particles(r, {many});
    s.Roots({e, nine, r});
    CSXCCodec codec;
    SxcLoadSchema(codec, s);

    struct Case {
        const char* label;
        SxcBytes structure;
        const char* events;
    };
    const Case cases[] = {
        {"second attribute and the child: 0x50", {0x00, 0x50}, "[ <E @b @/ <C >C >E ]"},
        {"item 8 is bit 0x80 of the second byte", {0x01, 0x00, 0x80}, "[ <N <I8 >I8 >N ]"},
        {"item 0 and 7", {0x01, 0x81, 0x00}, "[ <N <I0 >I0 <I7 >I7 >N ]"},
        {"three occurrences", {0x02, 0x03}, "[ <R <M >M <M >M <M >M >R ]"},
        {"root position out of range: no root", {0x09}, "[ ]"},
    };
    for (const Case& c : cases) {
        SxcFileSpec spec;
        spec.id = s.Id();
        spec.structure = c.structure;
        SxcEventRecorder recorder;
        EXPECT_TRUE(SxcDecodeEvents(codec, BuildSxcFile(spec), &recorder)) << c.label;
        EXPECT_EQ(recorder.Joined(), c.events) << c.label;
    }
}

TEST_F(SXCDecoderTest, SingleRootWithoutStructureSection)
{
    CSXCCodec codec;
    const SxcSchemaBuilder leaf = SxcLeafSchema(SxcTestId(61));
    SxcLoadSchema(codec, leaf);
    // The structure stays unset. With one root and nothing optional or repeated there is nothing
    // to choose, so the values alone are enough.
    SxcFileSpec spec;
    spec.id = leaf.Id();
    spec.groups = {{{0, SxcText("hello \xE4\xB8\xAD")}}};
    const SxcBytes file = BuildSxcFile(spec);
    EXPECT_EQ(file[26], 0x01); // flags: values only
    SxcEventRecorder recorder;
    EXPECT_TRUE(SxcDecodeEvents(codec, file, &recorder));
    EXPECT_EQ(recorder.Joined(), "[ <Leaf t:hello \xE4\xB8\xAD >Leaf ]");
}

TEST_F(SXCDecoderTest, HeaderVariantsThatAreRead)
{
    struct Case {
        const char* label;
        void (*change)(SxcFileSpec&);
    };
    const Case cases[] = {
        {"magic not checked", [](SxcFileSpec& s) { s.magic = "XXXXX"; }},
        {"version 0", [](SxcFileSpec& s) { s.version = 0; }},
        {"negative version", [](SxcFileSpec& s) { s.version = -3; }},
        {"reserved table entries", [](SxcFileSpec& s) { s.reservedFlags = 8 | 4; }},
        {"plain directory", [](SxcFileSpec& s) { s.compressDirectory = false; }},
        {"single containers",
         [](SxcFileSpec& s) {
             // Moves the first group's containers out to stand singly; the copy has to come before
             // the erase. The decoded events must not depend on how containers are grouped.
             s.singles = s.groups[0];
             s.groups.erase(s.groups.begin());
         }},
    };
    // The unchanged Book is the reference, so each variant must decode to exactly the same events.
    const std::string expected = Events(BuildSxcFile(BookSpec()));
    for (const Case& c : cases) {
        // A fresh spec for each case keeps one change from leaking into the next.
        SxcFileSpec spec = BookSpec();
        c.change(spec);
        bool ok = false;
        EXPECT_EQ(Events(BuildSxcFile(spec), &ok), expected) << c.label;
        EXPECT_TRUE(ok) << c.label;
    }
}

TEST_F(SXCDecoderTest, DamagedFilesFailBeforeAnyEvent)
{
    struct Case {
        const char* label;
        void (*change)(SxcFileSpec&);
    };
    const Case cases[] = {
        {"another schema's file", [](SxcFileSpec& s) { s.id[3] ^= 1; }},
        {"version 2", [](SxcFileSpec& s) { s.version = 2; }},
        {"directory section of 2 bytes", [](SxcFileSpec& s) { s.directoryLength = 2; }},
        {"directory section of INT32_MIN bytes", [](SxcFileSpec& s) { s.directoryLength = INT32_MIN; }},
        {"damaged structure stream",
         [](SxcFileSpec& s) {
             SxcBytes z = SxcDeflate(*s.structure);
             // A zlib stream ends in its checksum, so the data before it still inflates; only a
             // decoder that runs the stream to its end notices.
             z[z.size() - 1] ^= 0xFF; // the checksum
             s.compressedStructure = z;
         }},
        {"structure stream cut",
         [](SxcFileSpec& s) {
             SxcBytes z = SxcDeflate(*s.structure);
             // Three of the four checksum bytes are missing here, while the compressed data itself
             // is whole.
             z.resize(z.size() - 3);
             s.compressedStructure = z;
         }},
        {"group member beyond the group's bytes", [](SxcFileSpec& s) { s.groups[1][2].declaredSize = 9; }},
        {"group member smaller than its bytes", [](SxcFileSpec& s) { s.groups[1][2].declaredSize = 2; }},
        {"directory shorter than its counts",
         [](SxcFileSpec& s) {
             // The directory opens with two little-endian 32-bit counts, single containers first
             // and groups second. This one announces two single containers and then ends.
             SxcBytes d{2, 0, 0, 0, 0, 0, 0, 0};
             s.directory = d;
         }},
        {"negative group count",
         [](SxcFileSpec& s) {
             // Four 0xFF bytes read as a signed count give -1.
             SxcBytes d{0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
             s.directory = d;
         }},
    };
    for (const Case& c : cases) {
        SxcFileSpec spec = BookSpec();
        c.change(spec);
        // Starting from true ensures that the failure comes from the decoder and not from the
        // initial value.
        bool ok = true;
        EXPECT_EQ(Events(BuildSxcFile(spec), &ok), "") << c.label;
        EXPECT_FALSE(ok) << c.label;
    }
    // Every cut of a whole file.
    const SxcBytes file = BuildSxcFile(BookSpec());
    // Includes the empty file at 0 and the file short of its last byte, so no prefix may pass for
    // a complete file or send even the opening event.
    for (size_t cut = 0; cut < file.size(); ++cut) {
        bool ok = true;
        EXPECT_EQ(Events(SxcBytes(file.begin(), file.begin() + static_cast<long>(cut)), &ok), "") << cut;
        EXPECT_FALSE(ok) << cut;
    }
}

TEST_F(SXCDecoderTest, StructuresThatCannotBeWalkedFail)
{
    // A declaration that requires itself, and a leaf that a count repeats
    // far beyond what the file's size stands for.
    SxcSchemaBuilder s(SxcTestId(62));
    const int self = s.Element("Self");
    // Self requires another Self without end, so the walk has to be stopped by the decoder, as no
    // input could finish it.
    s.Particles(self, {self});
    const int r = s.Element("R");
    const int leaf = s.Element("L", 4, 0, -1);
    s.Particles(r, {leaf});
    s.Roots({self, r});
    CSXCCodec codec;
    SxcLoadSchema(codec, s);
    struct Case {
        const char* label;
        SxcBytes structure;
    };
    const Case cases[] = {
        {"self-recursive required element", {0x01}},
        {"count beyond the budget", {0x00, 0x80, 0xEF, 0xFF, 0xFF, 0xFF}},
        {"structure ends inside the bitmap", {0x00}},
        {"structure ends before a count", {0x00, 0x80}},
        {"number without prefix", {0x00, 0x80, 0xF5}},
    };
    for (const Case& c : cases) {
        SxcFileSpec spec;
        spec.id = s.Id();
        spec.structure = c.structure;
        SxcEventRecorder recorder;
        // Only the result is checked, since these faults lie in the structure that the walk itself
        // reads.
        EXPECT_FALSE(SxcDecodeEvents(codec, BuildSxcFile(spec), &recorder)) << c.label;
    }
}

TEST_F(SXCDecoderTest, CodecWithoutSchemaFails)
{
    CSXCCodec none;
    SxcEventRecorder recorder;
    EXPECT_FALSE(SxcDecodeEvents(none, BuildSxcFile(BookSpec()), &recorder));
    const SxcId unknown = SxcTestId(63);
    // A failed load must leave the codec without a usable schema, so even a file with the very id
    // just tried is refused.
    ASSERT_FALSE(none.LoadSchemaById(unknown.data()));
    SxcFileSpec spec = BookSpec();
    spec.id = unknown;
    EXPECT_FALSE(SxcDecodeEvents(none, BuildSxcFile(spec), &recorder));
    EXPECT_TRUE(recorder.events.empty());
    // This codec does have a schema, so the failure is due to the null input alone.
    EXPECT_FALSE(m_codec.Decode(nullptr, &recorder));
}

TEST_F(SXCDecoderTest, ValuesRunningPastTheirContainerAreLeftOut)
{
    SxcFileSpec spec = BookSpec();
    // The title has no terminator, the author's text is an incomplete UTF-8 sequence, and the id
    // has too few bytes for an integer. Each value is dropped while its element or attribute
    // remains, and decoding still succeeds.
    spec.groups = {{{k.title, SxcBytes{'u', 'n', 't', 'e', 'r', 'm'}}, {k.author, SxcText("\xC3")}},
                   {{k.id, SxcBytes{1, 2}}}};
    bool ok = false;
    EXPECT_EQ(Events(BuildSxcFile(spec), &ok),
              "[ <Book @id @/ @lang @/ @open @/ <Title >Title <Author >Author <Author >Author <Page @n @/ >Page <Pair "
              ">Pair <Pair >Pair >Book ]");
    EXPECT_TRUE(ok);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
