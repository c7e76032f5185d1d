/*
 * Checks the encoder that turns XML text into an SXC file under a loaded schema. XML is written to
 * a scratch file and passed through EncodeFile; the resulting bytes are compared with a file
 * assembled from a spec by BuildSxcFile, or decoded again and compared as text. Refused documents,
 * printed validator messages, failing writes and the flat entry points are covered too. Within a
 * test the fixture's codec serves call after call, so a refused document must not disturb the next
 * one. Tests that need another schema load it into a codec of their own.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <zlib.h>

#include <string>

#include "Engine/Base/ByteReader.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "support/common/ScratchFolder.h"
#include "support/velm/SxcBookFixture.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcFileBuilder.h"
#include "support/velm/SxcTestSchemas.h"

namespace ORVIA_UNITY_ID {

namespace {

// The decoder puts this in front of its XML while the inputs here go without it, so expected texts
// are built as declaration plus document.
const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// The codec, the book schema and the declaration indexes in k are inherited from SxcBookTest.
// gtest constructs a new fixture for each test, so state in the codec carries over between calls
// of one test but not between tests.
class SXCEncoderTest : public SxcBookTest {
protected:
    // Encodes the XML text; the file's bytes, or nullopt when the encoder
    // refused (then no file may be there).
    std::optional<SxcBytes> Encode(const std::string& xml, CSXCCodec* codec = nullptr)
    {
        m_scratch.WriteFile("in.xml", xml);
        const std::wstring out = m_scratch.WideJoin("out.sxc");
        // One test may call this many times with the same file names. A file left by the previous
        // call would otherwise be read as the result of a refused one.
        std::remove(m_scratch.Join("out.sxc").c_str());
        const bool ok =
            (codec != nullptr ? codec : &m_codec)->EncodeFile(m_scratch.WideJoin("in.xml").c_str(), out.c_str());
        const std::string bytes = ScratchFolder::ReadFile(m_scratch.Join("out.sxc"));
        if (!ok) {
            // ReadFile gives this text for a file that is absent, so a refusal that leaves even an
            // empty or partial file fails here.
            EXPECT_EQ(bytes, "<missing>") << xml;
            return std::nullopt;
        }
        return SxcBytes(bytes.begin(), bytes.end());
    }

    // Encode then decode: the XML the decoder writes, or "<refused>".
    std::string RoundTrip(const std::string& xml, CSXCCodec* codec = nullptr)
    {
        const auto file = Encode(xml, codec);
        if (!file)
            return "<refused>";
        // Decoding goes through the codec that encoded, so both directions use the same loaded
        // schema.
        return SxcDecodeXml(codec != nullptr ? *codec : m_codec, *file);
    }

    ScratchFolder m_scratch;
};

// Spelled just as the decoder prints it, with explicit end tags and escaped characters, so that a
// round trip can be compared as plain text. Author repeats freely, whereas Pair must occur exactly
// twice.
const char kBook[] = "<Book id=\"42\" lang=\"en\" open=\"true\"><Title>T&amp;&lt;</Title><Author>a1</Author>"
                     "<Author>a2</Author><Page n=\"7\">p</Page><Pair>x</Pair><Pair>y</Pair></Book>";

TEST_F(SXCEncoderTest, FileLaidOutByteByByte)
{
    SxcFileSpec spec;
    spec.id = m_schema.Id();
    spec.structure = SxcBytes{0x01, 0xB8, 0x02, 0x01};
    // Values are gathered by declaration, not by position in the document: both authors share one
    // container, in document order, and so do both pairs. Text containers form the first group,
    // integers and the boolean the second. Text is stored unescaped, so the title is the three
    // characters T&< here.
    spec.groups = {{{k.lang, SxcText("en")},
                    {k.title, SxcText("T&<")},
                    {k.author, SxcJoin({SxcText("a1"), SxcText("a2")})},
                    {k.page, SxcText("p")},
                    {k.pair, SxcJoin({SxcText("x"), SxcText("y")})}},
                   {{k.id, SxcInt(42)}, {k.open, SxcBool(true)}, {k.pageN, SxcInt(7)}}};
    const auto file = Encode(kBook);
    ASSERT_TRUE(file);
    EXPECT_EQ(*file, BuildSxcFile(spec));
    // The same XML always gives the same bytes.
    EXPECT_EQ(Encode(kBook), file);
    EXPECT_EQ(SxcDecodeXml(m_codec, *file), kDeclaration + kBook);
}

TEST_F(SXCEncoderTest, SingleRootWithEmptyStructureHasNoStructureSection)
{
    // A separate codec keeps the fixture's book schema out of this test. The identifier is its own
    // as well, because loaded schemas are shared across codecs by identifier.
    CSXCCodec leaf;
    const SxcSchemaBuilder schema = SxcLeafSchema(SxcTestId(70));
    SxcLoadSchema(leaf, schema);
    const auto file = Encode("<Leaf>text</Leaf>", &leaf);
    ASSERT_TRUE(file);
    SxcFileSpec spec;
    spec.id = schema.Id();
    spec.groups = {{{0, SxcText("text")}}};
    EXPECT_EQ(*file, BuildSxcFile(spec));
    // Offset 26 is the last byte of the 27-byte header; the table starts right behind it.
    EXPECT_EQ((*file)[26], 0x01);
    // Header and table are 27 + 16 bytes: the data section follows at once.
    EXPECT_EQ(CByteSpan(*file).I32LE(27), 43);
}

TEST_F(SXCEncoderTest, LargeContainersStandAlone)
{
    SxcSchemaBuilder s(SxcTestId(71));
    const int r = s.Element("R");
    const int a = s.Element("A");
    const int b = s.Element("B");
    s.Particles(r, {a, b}).Roots({r});
    CSXCCodec codec;
    SxcLoadSchema(codec, s);
    // The sizes are chosen to fall on either side of the encoder's grouping: 19999 characters get
    // a container of their own, 99 characters go into a group.
    const std::string big(19999, 'a');
    const std::string small(99, 'b');
    const auto file = Encode("<R><A>" + big + "</A><B>" + small + "</B></R>", &codec);
    ASSERT_TRUE(file);
    SxcFileSpec spec;
    spec.id = s.Id();
    spec.singles = {{a, SxcText(big)}};
    spec.groups = {{{b, SxcText(small)}}};
    EXPECT_EQ(*file, BuildSxcFile(spec));
    // nSingle 1, one group of one member with rawSize 100.
    const CByteSpan bytes(*file);
    // The table's second pair of integers locates the directory: its offset at 27 + 8 = 35 and its
    // length at 27 + 12 = 39.
    const int32_t dirOffset = bytes.I32LE(27 + 8);
    const int32_t dirLength = bytes.I32LE(27 + 12);
    SxcBytes directory(64);
    // On entry size is the room in the buffer, 64 bytes; uncompress replaces it with the number of
    // bytes produced, which then bounds the reads below. The two bytes in front of the zlib stream
    // are skipped, and so taken off the length too.
    uLongf size = directory.size();
    ASSERT_EQ(uncompress(directory.data(), &size, file->data() + dirOffset + 2, static_cast<uLong>(dirLength - 2)),
              Z_OK);
    const CByteSpan d(directory.data(), size);
    EXPECT_EQ(d.I32LE(0), 1);
    EXPECT_EQ(d.I32LE(4), 1);
    EXPECT_EQ(d.I32LE(8), a);
    EXPECT_EQ(d.I32LE(16), 1);
    EXPECT_EQ(d.I32LE(24), b);
    // The raw size is one byte more than the 99 characters of the text.
    EXPECT_EQ(d.I32LE(28), 100);
    EXPECT_EQ(SxcDecodeXml(codec, *file), kDeclaration + "<R><A>" + big + "</A><B>" + small + "</B></R>");
}

TEST_F(SXCEncoderTest, DocumentsComeBackAsTheyWent)
{
    struct Case {
        const char* label;
        std::string xml;
        std::string back; // empty: the same
    };
    // The rewritten cases show what is not preserved: attributes return in one fixed order (lang
    // before ratio, though written the other way round), numbers are printed from their values
    // (007 becomes 7, 1.50 becomes 1.5), and an empty element gets an explicit end tag. White
    // space goes between children but stays in mixed content. The id -2147483648 is the smallest
    // 32-bit integer.
    const Case cases[] = {
        {"book", kBook, ""},
        {"optional attributes and rating",
         "<Book id=\"-2147483648\" ratio=\"0.0000001\" "
         "lang=\"\"><Title/><Pair>1</Pair><Pair>2</Pair><Rating>5</Rating></Book>",
         "<Book id=\"-2147483648\" lang=\"\" ratio=\"1e-07\"><Title></Title><Pair>1</Pair><Pair>2</Pair>"
         "<Rating>5</Rating></Book>"},
        {"canonical numbers", "<Book id=\"007\" ratio=\"1.50\" open=\"1\"><Title>t</Title><Pair/><Pair/></Book>",
         "<Book id=\"7\" ratio=\"1.5\" open=\"true\"><Title>t</Title><Pair></Pair><Pair></Pair></Book>"},
        {"white space between children is dropped",
         "<Book id=\"1\">\n  <Title>a b</Title>\n  <Pair>x</Pair>\n  <Pair>y</Pair>\n</Book>",
         "<Book id=\"1\"><Title>a b</Title><Pair>x</Pair><Pair>y</Pair></Book>"},
        {"undeclared attribute is not stored", "<Book id=\"1\" extra=\"e\"><Title/><Pair/><Pair/></Book>",
         "<Book id=\"1\"><Title></Title><Pair></Pair><Pair></Pair></Book>"},
        {"mixed text around an unbounded choice",
         "<Note>a <B>bold</B> b <I>it</I><B>x</B> c &amp; \xF0\x9F\x98\x80</Note>", ""},
        {"mixed without children", "<Note>only text</Note>", ""},
        {"empty mixed", "<Note/>", "<Note></Note>"},
        {"choice member Z", "<Pick><Z>zed</Z></Pick>", ""},
        {"choice member A and the sequence", "<Pick><A>3</A><Q>2.5</Q><R>false</R></Pick>", ""},
        {"all group in another order", "<Any><W>1</W><X>x</X></Any>", ""},
        {"all group complete", "<Any><Y>y</Y><X>x</X><W>-3.5</W></Any>", ""},
        {"apostrophe and quote",
         "<Book id=\"1\" lang=\"it's &quot;q&quot;\"><Title>&apos;</Title><Pair/><Pair/></Book>",
         "<Book id=\"1\" lang=\"it&apos;s &quot;q&quot;\"><Title>&apos;</Title><Pair></Pair><Pair></Pair></Book>"},
    };
    for (const Case& c : cases) {
        // An empty back stands for "same as xml", so a case cannot use it to expect an empty
        // result.
        const std::string expected = kDeclaration + (c.back.empty() ? c.xml : c.back);
        EXPECT_EQ(RoundTrip(c.xml), expected) << c.label;
    }
}

TEST_F(SXCEncoderTest, DocumentsThatWouldNotDecodeBackAreRefused)
{
    struct Case {
        const char* label;
        std::string xml;
    };
    // Each document breaks a single kind of rule where possible, so its label names the check that
    // must catch it. An empty Title is valid text, but an empty id or Rating is no integer. Pair
    // needs exactly two occurrences, hence one and three are both refused.
    const Case cases[] = {
        {"root not in the schema", "<Title>t</Title>"},
        {"element out of place", "<Book id=\"1\"><Pair/><Title/><Pair/></Book>"},
        {"missing required attribute", "<Book lang=\"en\"><Title/><Pair/><Pair/></Book>"},
        {"required attribute replaced by an undeclared one", "<Book x=\"1\"><Title/><Pair/><Pair/></Book>"},
        {"empty integer attribute", "<Book id=\"\"><Title/><Pair/><Pair/></Book>"},
        {"empty integer content", "<Book id=\"1\"><Title/><Pair/><Pair/><Rating></Rating></Book>"},
        {"missing required element", "<Book id=\"1\"><Pair/><Pair/></Book>"},
        {"uncounted element repeated", "<Book id=\"1\"><Title/><Title/><Pair/><Pair/></Book>"},
        {"fixed repetition short", "<Book id=\"1\"><Title/><Pair/></Book>"},
        {"fixed repetition long", "<Book id=\"1\"><Title/><Pair/><Pair/><Pair/></Book>"},
        {"all member twice", "<Any><X/><Y/><X/></Any>"},
        {"all group without its required member", "<Any><Y>y</Y></Any>"},
        {"wrong end tag", "<Book id=\"1\"><Title></Pair></Book>"},
        {"not well-formed", "<Book id=\"1\"><Title>"},
        {"text in an element without text", "<Pick><A>1</A>stray<Q>1</Q></Pick>"},
    };
    for (const Case& c : cases) {
        // The validator reports on standard output, which would clutter the test log. gtest allows
        // one capture at a time, so each must be ended before the next begins.
        testing::internal::CaptureStdout();
        const std::string back = RoundTrip(c.xml);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(back, "<refused>") << c.label;
    }
}

TEST_F(SXCEncoderTest, SchemaWhoseRequiredGroupContainsItselfIsRefused)
{
    // Opening the required groups at the start of R would never end.
    SxcSchemaBuilder s(SxcTestId(72));
    const int r = s.Element("R");
    const int loop = s.Group(SxcSchemaBuilder::kSequence);
    // The group's only particle is the group itself, so expanding it leads back to the same place
    // without reaching an element. The encoder has to give up by itself, whether R is empty or has
    // a child.
    s.Particles(r, {loop}).Particles(loop, {loop}).Roots({r});
    CSXCCodec codec;
    SxcLoadSchema(codec, s);
    EXPECT_EQ(RoundTrip("<R/>", &codec), "<refused>");
    EXPECT_EQ(RoundTrip("<R><X/></R>", &codec), "<refused>");
}

TEST_F(SXCEncoderTest, ValidatorMessagesOnStandardOutput)
{
    struct Case {
        const char* label;
        std::string xml;
        std::string printed;
    };
    // The whole output is compared, including the leading newline and the absent trailing one. In
    // the first case Title and the end of Book still follow the bad element, so exactly one
    // message also means that later events stay silent.
    const Case cases[] = {
        {"undeclared empty element: its end tag reports", "<Book id=\"1\"><Nope/><Title/></Book>",
         "\ninvalidate node found in endElement: Nope"},
        {"all member twice", "<Any><X/><Y/><X/></Any>", "\nerror syntax of ALL: "},
        {"start after a failure", "<Book><Title/><Pair/></Book>", "\ninvalidate node found in startElement: Title"},
        {"accepted documents print nothing", kBook, ""},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        // The result is not needed, but Encode still checks that a refused document leaves no
        // file.
        Encode(c.xml);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_EQ(printed, c.printed) << c.label;
    }
}

TEST_F(SXCEncoderTest, OutputThatCannotBeWrittenLeavesNoFile)
{
    m_scratch.WriteFile("in.xml", std::string(kBook));
    // A folder that does not exist: the file stream cannot open it.
    EXPECT_FALSE(m_codec.EncodeFile(m_scratch.WideJoin("in.xml").c_str(), m_scratch.WideJoin("no/out.sxc").c_str()));

    // A file size limit below the encoding: the writes fail part way.
    std::string big = "<Note>";
    // The numbers all differ (0, 7919, 15838 up to 15830081), so the text does not shrink to
    // almost nothing when compressed and the encoding stays above the 512-byte limit.
    for (int i = 0; i < 2000; ++i)
        big += "<B>" + std::to_string(i * 7919) + "</B>";
    big += "</Note>";
    m_scratch.WriteFile("big.xml", big);
    struct sigaction ignore {};
    struct sigaction old {};
    // By default SIGXFSZ ends the process when a write passes the file size limit. Once ignored,
    // the write fails with an error that the encoder can report.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // Only the soft limit is lowered. The hard limit stays as it was, so the old value can be
    // restored without privileges.
    small.rlim_cur = 512;
    setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = m_codec.EncodeFile(m_scratch.WideJoin("big.xml").c_str(), m_scratch.WideJoin("big.sxc").c_str());
    // The limit covers every file the process writes, a redirected test log included, so it is
    // lifted before any expectation can print. The signal handling comes back after it, so that no
    // write meets the limit with the default action in place.
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_FALSE(ok);
    // The part written before the failure must be gone as well.
    EXPECT_EQ(ScratchFolder::ReadFile(m_scratch.Join("big.sxc")), "<missing>");
    // Without the limit the same document is written.
    EXPECT_TRUE(m_codec.EncodeFile(m_scratch.WideJoin("big.xml").c_str(), m_scratch.WideJoin("big.sxc").c_str()));
}

TEST_F(SXCEncoderTest, FlatEntryPoints)
{
    const std::string schemaPath = m_scratch.WriteFile("book.bsg", m_schema.Bytes());
    const std::string xmlPath = m_scratch.WriteFile("book.xml", std::string(kBook));
    // Copying byte by byte into wide characters gives the right path as long as it is plain ASCII.
    const std::wstring schema(schemaPath.begin(), schemaPath.end());
    const std::wstring xml(xmlPath.begin(), xmlPath.end());
    const std::wstring sxc = m_scratch.WideJoin("book.sxc");
    const std::wstring back = m_scratch.WideJoin("back.xml");

    // The entry points take the address of the codec pointer. Here the address is valid and the
    // pointer behind it is null, which must answer 0 and create no output.
    CSXCCodec* none = nullptr;
    EXPECT_EQ(EncodeSXCFile(&none, xml.c_str(), sxc.c_str()), 0);
    EXPECT_EQ(DecodeSXCFile(&none, xml.c_str(), back.c_str()), 0);
    EXPECT_EQ(ScratchFolder::ReadFile(m_scratch.Join("back.xml")), "<missing>");

    CSXCCodec* codec = nullptr;
    CreateSXCCodec(&codec, schema.c_str());
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(EncodeSXCFile(&codec, xml.c_str(), sxc.c_str()), 1);
    EXPECT_EQ(DecodeSXCFile(&codec, sxc.c_str(), back.c_str()), 1);
    EXPECT_EQ(ScratchFolder::ReadFile(m_scratch.Join("back.xml")), kDeclaration + kBook);
    // An XML file that cannot be written whole is a failed decode, not a
    // success with a cut file.
    struct sigaction ignore {};
    struct sigaction old {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &old);
    rlimit before{};
    getrlimit(RLIMIT_FSIZE, &before);
    rlimit small = before;
    // The XML declaration alone has 38 characters, so 16 bytes cut the output whatever the
    // document holds.
    small.rlim_cur = 16;
    setrlimit(RLIMIT_FSIZE, &small);
    const int cut = DecodeSXCFile(&codec, sxc.c_str(), m_scratch.WideJoin("cut.xml").c_str());
    setrlimit(RLIMIT_FSIZE, &before);
    sigaction(SIGXFSZ, &old, nullptr);
    EXPECT_EQ(cut, 0);
    // Missing inputs answer 0; no exception leaves the entry points.
    EXPECT_EQ(DecodeSXCFile(&codec, m_scratch.WideJoin("none.sxc").c_str(), back.c_str()), 0);
    EXPECT_EQ(EncodeSXCFile(&codec, xml.c_str(), m_scratch.WideJoin("no/where.sxc").c_str()), 0);
    DestroySXCCodec(&codec);
    // Destroying also resets the caller's pointer, which is then used again for the next codec.
    EXPECT_EQ(codec, nullptr);

    // A schema file that cannot be opened still gives a codec, which fails.
    CreateSXCCodec(&codec, m_scratch.WideJoin("missing.bsg").c_str());
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(EncodeSXCFile(&codec, xml.c_str(), sxc.c_str()), 0);
    DestroySXCCodec(&codec);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
