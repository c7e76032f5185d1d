// The seeds of the VELM targets: packages, the XML DOM, the binding of parts
// and binary XML.
#include "fuzz/seeds/SeedFolder.h"

#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Base/Crypto/AesCtrCipher.h"
#include "Engine/Base/Crypto/Crypto.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/SXC/SXCCodec.h"
#include "fuzz/CodecDrive.h"
#include "fuzz/FuzzInput.h"
#include "support/bytes/CodecIo.h"
#include "support/bytes/IfcFileBuilder.h"
#include "support/bytes/StreamFixtures.h"
#include "support/common/ScratchFolder.h"
#include "support/images/BilevelImage.h"
#include "support/images/ImageFileBuilder.h"
#include "support/images/ImageSamples.h"
#include "support/images/Jbig2Builder.h"
#include "support/pdf/MemoryFileOp.h"
#include "support/pdf/PdfDocumentDouble.h"
#include "support/pdf/PdfFileBuilder.h"
#include "support/pdf/PdfMemoryDocument.h"
#include "support/pdf/PdfPagesFile.h"
#include "support/velm/BindToySchema.h"
#include "support/velm/SxcEvents.h"
#include "support/velm/SxcTestSchemas.h"
#include "support/velm/VelmControlsPart.h"
#include "support/velm/VelmSecurityParts.h"
#include "support/velm/VpkBuilder.h"
#include "tools/gen/books/ByteBuilder.h"
#include "tools/gen/books/VelmBook.h"
#include "tools/gen/books/VelmMiniBook.h"
#include "tools/gen/books/VelmResPart.h"

// Packages laid out by the test byte builder: every width, plain and coded
// tables, pieces across sections, a removal, deflated and enciphered parts
// (the fuzzer's key), a streamed layout. The drive byte comes first.
void VpkPackageSeeds(SeedFolder& seeds)
{
    // Sixteen separate characters rather than a string literal, so the array has exactly the 16
    // bytes SetKey is told to use and no terminating zero.
    const unsigned char key[16] = {'o', 'r', 'v', 'i', 'a', '-', 'f', 'u', 'z', 'z', '-', 'k', 'e', 'y', '!', '!'};
    const Bytes xml = Text("<Page><Content><Text>orvia fuzz</Text></Content></Page>");
    // Deflating comes before enciphering, because enciphered bytes have no repetition left for
    // deflate to shorten.
    Bytes cipher = ZlibDeflate(xml, false, 9);
    unsigned char iv[16] = {};
    for (int i = 0; i < 16; ++i)
        iv[i] = uint8_t(i * 7);
    CAesCtrCipher aes;
    aes.SetKey(key, 16);
    // Source and destination are the same buffer. Counter mode keeps the length, so the deflated
    // bytes are replaced in place.
    aes.Process(iv, cipher.data(), cipher.data(), int64_t(cipher.size()));
    // The 16 bytes of iv go in front only after Process has run, otherwise they would be
    // enciphered too. The stored part is therefore 16 bytes longer than the deflated text.
    cipher.insert(cipher.begin(), iv, iv + 16);

    // The three packages hold the same entries and differ in layout: width 2 has plain tables,
    // widths 4 and 8 have coded ones, and width 8 also puts the data of the last section first.
    for (int width : {2, 4, 8}) {
        VpkTestPackage p;
        p.width = width;
        p.sections.resize(3);
        VpkTestEntry deflated = VpkPart("/Doc_0/Document.xml", "");
        // VpkPart was given an empty text, and the coded bytes are put in afterwards together with
        // the code that describes them.
        deflated.data = ZlibDeflate(xml, false, 9);
        deflated.codes = {2};
        VpkTestEntry secret = VpkPart("/Doc_0/Pages/Page_0/Content.xml", "");
        secret.data = cipher;
        // The codes list follows the way cipher was made: 2, as on the part that is just deflated,
        // and then 128 for the enciphering on top.
        secret.codes = {2, 128};
        secret.digest = true;
        // /Doc_0/Res/a comes back in the next two sections, with "one ", "two" and "three" as its
        // texts. /__main.xml is given here, comes back empty with 4 in section 1 and is given a
        // new text in section 2, so the order of the sections matters.
        p.sections[0].entries = {VpkPart("/__main.xml", "<Main/>"), deflated, secret, VpkPart("/Doc_0/Res/a", "one ")};
        p.sections[1].entries = {VpkPart("/Doc_0/Res/a", "two", 2), VpkPart("/__main.xml", "", 4)};
        p.sections[1].codedNames = p.sections[1].codedEntries = width != 2;
        p.sections[2].entries = {VpkPart("/Doc_0/Res/a", "three", 3), VpkPart("/__main.xml", "<Main v='2'/>")};
        p.sections[2].dataFirst = width == 8;
        seeds.Add("width" + std::to_string(width),
                  FuzzInputWriter().Byte(width == 4 ? 0x08 : 0x01).Append(BuildVpk(p).bytes).Bytes());
    }
    // The one package with width 0 and a single section. It repeats the name /a with a second
    // text, and writes another name with backslashes, which the doubled characters in the source
    // stand for.
    VpkTestPackage streamed;
    streamed.width = 0;
    streamed.minor = 0;
    streamed.sections.resize(1);
    streamed.sections[0].dataFirst = true;
    streamed.sections[0].gap = 3;
    streamed.sections[0].entries = {VpkPart("/a", "alpha"), VpkPart("\\b\\c", "beta"), VpkPart("/a", "gamma", 2)};
    seeds.Add("streamed", FuzzInputWriter().Byte(0x04).Append(BuildVpk(streamed).bytes).Bytes());
}

// XML DOM inputs: a flags byte, the strings (paths, texts, names) each behind
// its length, then the document in UTF-8.
void XmlDomSeeds(SeedFolder& seeds)
{
    // One input before it is packed. The strings are written in the order listed here, so their
    // positions in the list matter to whoever reads them back.
    struct Seed {
        const char* label;
        std::vector<std::string> strings;
        std::string document;
    };
    // The strings include a character beyond 16 bits (four bytes in UTF-8) and a control
    // character. In "bad" the r element is closed while a is still open, and "bom" has no strings,
    // so its document follows directly after a count of 0.
    const Seed list[] = {
        {"forms",
         {"Field[2]/Value", "a\\b\n", "Field/Value", "\xF0\x9F\x98\x80"},
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Forms>\n  <Field ID=\"1\"><Value>x &amp; y</Value></Field>\n"
         "  <Field ID=\"2\"/>\n</Forms>"},
        {"mixed",
         {"b", "c[3]", "t\x01t"},
         "<r z=\"1\" a=\"&quot;\"><!-- c --><?pi x?><b><![CDATA[<raw>]]></b>text<c/>\r\n<c>\xE4\xB8\xAD</c></r>"},
        {"doctype", {"x"}, "<!DOCTYPE r [<!ENTITY e \"v\">]><r>&#x1F600;&#65;</r>"},
        {"bad", {"/"}, "<r><a></r>"},
        {"bom", {}, "\xEF\xBB\xBF<r/> "},
    };
    for (const Seed& s : list) {
        FuzzInputWriter input;
        // For "forms" the input starts with 0, then 4 for the number of strings, then 14 and the
        // fourteen characters of "Field[2]/Value". The count and the lengths take one byte apiece,
        // so neither may pass 255.
        input.Byte(0).Byte(uint8_t(s.strings.size()));
        for (const std::string& text : s.strings)
            input.Byte(uint8_t(text.size())).Append(Text(text));
        seeds.Add(s.label, input.Append(Text(s.document)).Bytes());
    }
}

namespace {

// A toy book encoded with the toy's binary schema; empty when refused.
Bytes ToyEncoded(const std::string& xml)
{
    ScratchFolder scratch;
    CSXCCodec codec;
    SxcLoadSchema(codec, ToyBookSchema());
    // EncodeFile works on paths, so the XML has to be on disk before the call, and the schema has
    // to be loaded into the codec by then.
    scratch.WriteFile("toy.xml", xml);
    // A refusal gives no bytes, which VelmBindSeeds takes as the sign to leave that seed out.
    if (!codec.EncodeFile(scratch.WideJoin("toy.xml").c_str(), scratch.WideJoin("toy.sxc").c_str()))
        return Bytes();
    return Text(ScratchFolder::ReadFile(scratch.Join("toy.sxc")));
}

} // namespace

// Writes a drive byte and then a book of the toy schema. The first group carries the book as XML
// text, the last one as the output of ToyEncoded, and between them stands one very deep document.
void VelmBindSeeds(SeedFolder& seeds)
{
    const struct {
        const char* label;
        uint8_t drive;
        // A string rather than a pointer, and the first row's text is used again below:
        // "binary-book" encodes list[0].part, so changing or moving that row changes two seeds.
        std::string part;
    } list[] = {
        {"book", 5,
         "<?xml version='1.0' encoding='UTF-8'?><Book version='2' title='T'><Item id='1' size='2.5' visible='true' "
         "name='n' old='o'>text</Item><Meta><Author>A</Author></Meta><Note> n </Note><Legacy/>"
         "<Group label='g'><Group label='h'><Item id='3'/></Group><Meta><Author>B</Author></Meta></Group></Book>"},
        {"problems", 7,
         "<Book title='t' x='1'><Item id='x'/><Item id='-1'/><Meta/><Meta><Author>a</Author></Meta>stray"
         "<Unknown><Item id='2'/></Unknown><Group><Item id='4'/></Group></Book>"},
        {"wrong-root", 1, "<Books version='1'/>"},
        {"malformed", 5, "<Book version='1'><Item id='1'></Book>"},
        {"entities", 1, "<!DOCTYPE Book [<!ENTITY e 'x&#x1F600;'>]><Book version='1' title='&e;&amp;'/>"},
        {"log-off", 0, "<Book version='1'><Group label='g'><Group label='g'><Group/></Group></Group></Book>"},
    };
    for (const auto& s : list) {
        FuzzInputWriter input;
        input.Byte(s.drive);
        seeds.Add(s.label, input.Append(Text(s.part)).Bytes());
    }
    // Opens one Book and 300 Groups and closes none of them, so the text ends 301 elements deep. A
    // parser meets the full depth before it can find that the end tags are absent.
    std::string deep = "<Book version='1'>";
    for (int i = 0; i < 300; ++i)
        deep += "<Group label='d'>";
    FuzzInputWriter input;
    input.Byte(1);
    seeds.Add("deep", input.Append(Text(deep)).Bytes());
    // The binary form: a whole book, and one with the binding's own problems.
    const struct {
        const char* label;
        std::string xml;
    } binary[] = {
        {"binary-book", list[0].part},
        {"binary-problems", "<Book version='1'><Meta><Author>A</Author></Meta><Meta><Author>B</Author></Meta>"
                            "<Item id='-1' visible='false'>x</Item><Item id='4' old='o' size='1e300'/><Legacy/></Book>"},
    };
    for (const auto& b : binary) {
        const Bytes encoded = ToyEncoded(b.xml);
        // The encoder may refuse a document after a change to the schema or to the texts above.
        // The seed is then left out with a message on stderr, and the loop goes on with the next
        // one.
        if (encoded.empty()) {
            std::fprintf(stderr, "velm_bind: the %s seed was refused by the encoder\n", b.label);
            continue;
        }
        FuzzInputWriter drive;
        // 9 is 8 + 1. The text seeds above use 0, 1, 5 and 7, which leave bit 3 clear, so that bit
        // marks the binary form.
        drive.Byte(9);
        seeds.Add(b.label, drive.Append(encoded).Bytes());
    }
}

// Crosses three versions with four kinds of part for twelve seeds, adds two deeply nested ones,
// and ends with two kinds of Res part in the three versions. The index into versions goes into the
// drive byte, so the order of that array must agree with the numbers the target expects.
void VelmPartSeeds(SeedFolder& seeds)
{
    // Drive byte: version in bits 0-1, part type in bits 2-3, log off in bit 4.
    const char* versions[] = {"1.0", "1.1", "1.2"};
    // Shared by the page parts of the three versions, which therefore differ by version and not by
    // shape.
    VelmPageShape shape;
    shape.objectsPerBlock = 2;
    for (int v = 0; v < 3; ++v) {
        const std::string version = versions[v];
        // Serves twice, as the "header" part and as the "root" part. The same text goes in under
        // types 0 and 1.
        const std::string root = "<__main Version='" + version +
                                 "' PhysicalModel='VPK' SubsetType='VELM_Full'><RevisionTrack><DocRevision "
                                 "PhysicalSeqNumber='1' RevisionNumber='1'/></RevisionTrack><DocBody><DocRoot>"
                                 "Doc_0/Document.xml</DocRoot><DocInfo><DocID>a</DocID><CustomInfo ItemName='n' "
                                 "ItemValue='v'/><ModifierInfo><Modifier>m</Modifier><ModDate>d</ModDate>"
                                 "<Version>1</Version></ModifierInfo></DocInfo></DocBody></__main>";
        const struct {
            const char* label;
            // Goes into two bits of the drive byte, so it can run from 0 to 3. The Res parts
            // further down use a bit of their own for this reason.
            int type;
            std::string part;
        } parts[] = {{"header", 0, root}, {"root", 1, root},
                     {"document", 2, VelmDocumentXml(version, 4)}, {"page", 3, VelmPageXml(version, shape)}};
        for (const auto& p : parts) {
            FuzzInputWriter input;
            // For the page part of version 1.1 this is 1 | (3 << 2) = 13, and its label is
            // "page-1.1".
            input.Byte(uint8_t(v | (p.type << 2)));
            seeds.Add(std::string(p.label) + "-" + version, input.Append(Text(p.part)).Bytes());
        }
    }
    // 300 blocks are opened inside the first and none is closed, so the input stops at the deepest
    // point.
    std::string deep = "<Page><Content><Layer><PageBlock ID='1'>";
    for (int i = 0; i < 300; ++i)
        deep += "<PageBlock ID='2'>";
    FuzzInputWriter input;
    // 2 + 12 = 14, a page part of version 1.2.
    input.Byte(2 | (3 << 2));
    seeds.Add("deep-blocks", input.Append(Text(deep)).Bytes());
    // Each step opens a further PageSet that stays open, and puts one complete Page into it. The
    // Count of 7 does not agree with that content, and the ID and BaseLoc repeat at every depth.
    std::string sets = "<Document><Pages><PageSet Count='1'>";
    for (int i = 0; i < 200; ++i)
        sets += "<PageSet Count='7'><Page ID='1' BaseLoc='p'/>";
    FuzzInputWriter nested;
    // 2 + 8 + 16 = 26: version 1.2, a document part, with the log off.
    nested.Byte(2 | (2 << 2) | 16);
    seeds.Add("deep-sets", nested.Append(Text(sets)).Bytes());
    // Res parts (type 4: bit 5) with every resource and graphic unit.
    const std::string res = VelmResPartXml(VelmResPartEveryResource());
    for (int v = 0; v < 3; ++v) {
        FuzzInputWriter part;
        // Bits 2 and 3 stay clear here, so version 1.1 gives 1 + 32 = 33.
        part.Byte(uint8_t(v | (1 << 5)));
        seeds.Add(std::string("res-") + versions[v], part.Append(Text(res)).Bytes());
    }
    // Res parts holding controls of every kind with what they refer to.
    const std::string controls = VelmResPartXml(VelmControlsResources() + VelmControlsCluster(9, 100, 3));
    for (int v = 0; v < 3; ++v) {
        FuzzInputWriter part;
        part.Byte(uint8_t(v | (1 << 5)));
        // The longer prefix keeps these labels apart from the "res-" ones above. With the same
        // label the second file would be written over the first.
        seeds.Add(std::string("res-controls-") + versions[v], part.Append(Text(controls)).Bytes());
    }
}

// A Res part with every resource and page parts placing its units: plain,
// nested, clipped, with a matrix that is not a number, a missing and a
// wrong-kind BaseRef and a taken ID, in each version.
void VelmPageDrawSeeds(SeedFolder& seeds)
{
    // Made once and put in front of every page below. Its length is written as 16 bits, so this
    // text has to stay below 65,536 bytes for the stated length to match it.
    const std::string res = VelmResPartXml(VelmResPartEveryResource());
    // The IDs placed through BaseRef belong to the resource text, so the two have to be changed
    // together. ID 51 is used by the first object and again by the last one.
    const std::string page =
        "<Page><Content><Layer DrawParam='2'><PageBlock ID='50'>"
        "<PageObject ID='51' BaseRef='6' CTM='2 0 0 2 1 1' Boundary='0 0 10 10'/>"
        "<PageObject ID='52' BaseRef='5' Boundary='0 0 10 10' DrawParam='2'><Clips><Area PageObject='6'/></Clips>"
        "</PageObject><PageBlock ID='53'><PageObject ID='54' BaseRef='17' Boundary='0 0 20 20'/>"
        "<PageObject ID='55' BaseRef='8' CTM='nan 0 0 1 0 0' Boundary='0 0 4 2'/></PageBlock>"
        "<PageObject ID='56' BaseRef='99' Boundary='0 0 1 1'/><PageObject ID='57' BaseRef='1' Boundary='0 0 1 1'/>"
        "<PageObject ID='51' BaseRef='16' Boundary='0 0 1 1'/></PageBlock></Layer></Content></Page>";
    VelmPageShape shape;
    shape.objectsPerBlock = 2;
    const char* versions[] = {"1.0", "1.1", "1.2"};
    for (int v = 0; v < 3; ++v) {
        // "placed" is the same page under three version numbers, while "generated" is built anew
        // for the version in hand.
        for (const auto& [label, body] : {std::pair<const char*, std::string>{"placed", page},
                                          {"generated", VelmPageXml(versions[v], shape)}}) {
            FuzzInputWriter input;
            // The order is the version byte, the length of the resource part, that part, and then
            // the page up to the end. The length is what tells the target where the page begins,
            // so the page needs none.
            input.Byte(uint8_t(v)).U16(uint16_t(res.size())).Append(Text(res)).Append(Text(body));
            seeds.Add(std::string(label) + "-" + versions[v], input.Bytes());
        }
    }
    std::string deep = "<Page><Content><Layer><PageBlock ID='1'>";
    // Every one of the 300 open blocks also places one object, so there is something to draw at
    // each depth. The objects share the ID 3.
    for (int i = 0; i < 300; ++i)
        deep += "<PageBlock ID='2'><PageObject ID='3' BaseRef='6' Boundary='0 0 1 1'/>";
    FuzzInputWriter nested;
    // 2 | 16 = 18: the index of version 1.2 with bit 4 set, which the other seeds of this function
    // leave clear.
    nested.Byte(2 | 16).U16(uint16_t(res.size())).Append(Text(res)).Append(Text(deep));
    seeds.Add("deep-blocks", nested.Bytes());
}

// Security parts as the security part's tests write them, with and without a
// granted key, in each version, and hostile segment tables.
void VelmSecuritySeeds(SeedFolder& seeds)
{
    // Packs one input: the drive byte, the password behind its length, the fallback byte, the name
    // behind its length, then the XML to the end. For "full-1.0" that is 0, 4, "user", 0, 16,
    // "/Doc_0/Res/a.xml" and the security part. Password and name may be up to 255 bytes long, as
    // their lengths take one byte.
    auto add = [&](const std::string& label, uint8_t drive, const std::string& password, uint8_t fallback,
                   const std::string& name, const std::string& xml) {
        FuzzInputWriter input;
        input.Byte(drive).Byte(uint8_t(password.size())).Append(Text(password)).Byte(fallback);
        input.Byte(uint8_t(name.size())).Append(Text(name)).Append(Text(xml));
        seeds.Add(label, input.Bytes());
    };
    const char* versions[] = {"1.0", "1.1", "1.2"};
    for (uint8_t v = 0; v < 3; ++v) {
        add(std::string("full-") + versions[v], v, "user", 0, "/Doc_0/Res/a.xml", VelmSecurityXml());
        // Setting bit 2 turns drives 0, 1 and 2 into 4, 5 and 6. The segment seeds below use 6,
        // that is version 1.2 with this bit.
        add(std::string("keyed-") + versions[v], uint8_t(v | 4), "owner", 2, "/Doc_0/Res/b.xml", VelmSecurityXml());
    }
    add("segments-100", 6, "", 7, "Res/x.xml", VelmSegmentedSecurityXml(100));
    add("segments-media", 6, "u", 1, "", VelmSegmentedSecurityXml(3, "<Component>Media</Component><Component>Form"
                                                                       "</Component>"));
    std::string hostile = VelmSegmentedSecurityXml(1);
    // The list "[1 ]" must occur in the generated text: without it find returns npos and replace
    // throws. In the new list two ranges run backwards (4294967295-0 and 7-3), two lack one end,
    // and 4294967296 is one more than 32 unsigned bits can hold.
    hostile.replace(hostile.find("[1 ]"), 4, "[4294967295-0 -4 4- 4294967296 7-3]");
    add("hostile-ranges", 6, "", 1, "", hostile);
    std::string many = "[";
    // Gives "2-3 4-5 6-7" and so on up to "6000-6001". The ranges are two numbers wide and meet
    // without a gap, so 3000 entries cover the numbers 2 to 6001.
    for (int i = 1; i <= 3000; ++i)
        many += std::to_string(i * 2) + "-" + std::to_string(i * 2 + 1) + " ";
    std::string ranges = VelmSegmentedSecurityXml(2);
    // many already has its opening bracket, so with the closing one added it replaces the four
    // characters of "[1 ]" as a whole.
    ranges.replace(ranges.find("[1 ]"), 4, many + "]");
    add("many-ranges", 6, "", 2, "", ranges);
    // Drive 2 has bit 2 clear and the password and the name are empty, so the input is four bytes
    // followed by a short part that is written out here instead of being generated.
    add("no-password-security", 2, "", 0, "",
        kVelmXmlHead + "<Security ID=\"1\"><DigestMethod>MD5</DigestMethod><EncryptMethod>AES-128-CTR"
                       "</EncryptMethod><EncryptMode>0</EncryptMode></Security>");
}

namespace {

// A part of a book the builder wrote, as stored text.
std::string BuiltPart(const VelmBookSpec& spec, const wchar_t* path)
{
    // Writes the whole book to a scratch file, opens it as a package and reads one part back. A
    // failure at any of these steps gives an empty string. The parts come from the builder's own
    // output this way, so they follow it when it changes.
    ScratchFolder scratch;
    const std::string file = scratch.Join("book.velm");
    if (WriteVelmBook(spec, file) != 0)
        return std::string();
    // Widens the path one char at a time, which gives the right path when it is plain ASCII.
    const std::wstring wide(file.begin(), file.end());
    const VPKPackageParams params{scratch.WidePath().c_str(), L"/tmp/", 0, 0, 0};
    CVPKPackage* made = nullptr;
    if (CreatePackage(1, &params, &made) != 0)
        return std::string();
    // Takes ownership directly after creation, so the early returns below release the package.
    std::unique_ptr<CVPKPackage> package(made);
    int64_t size = 0;
    // The first ReadPart passes no buffer and is there to fill in size. The test stops at the
    // first failure, so no part is asked for unless the package was opened.
    if (package->OpenPath(CWideString(wide.c_str()), true) != 0 ||
        package->ReadPart(CWideString(path), nullptr, &size, 0, nullptr) != 0)
        return std::string();
    // The buffer has to be allocated between the two reads, because its length comes from the
    // first.
    std::string text(static_cast<size_t>(size), '\0');
    if (package->ReadPart(CWideString(path), text.data(), &size, 0, nullptr) != 0)
        return std::string();
    // size was handed to the second read by pointer as well, so the text is cut to the value left
    // there.
    text.resize(static_cast<size_t>(size));
    return text;
}

// Text that reads back badly: a zero and a NaN font size, empty runs, a run
// of 100,000 characters, kerning past the end of its text, a glyph group
// wider than its run, turned runs, and an object under a NaN matrix; with a
// picture and a linked square for the distiller's queries.
std::string HostileTextPage()
{
    // The BaseRef values 5 to 10 are the IDs that HostileTextRes gives its units, so the two
    // functions have to be changed together. Unit 6 is placed twice, once under the NaN matrix and
    // once without a matrix, so its runs are also met at a plain position.
    return "<?xml version='1.0' encoding='UTF-8'?><Page><Area><PhysicalBox>0 0 210 297</PhysicalBox></Area>"
           "<PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID='20'>"
           "<PageObject ID='21' BaseRef='5'/><PageObject ID='22' BaseRef='6' CTM='nan 0 0 1 0 0'/>"
           "<PageObject ID='23' BaseRef='6'/><PageObject ID='24' BaseRef='7' CTM='0 1 -1 0 100 0'/>"
           "<PageObject ID='25' BaseRef='8'/><PageObject ID='26' BaseRef='9' CTM='1 0 0 1 50 50'/>"
           "<PageObject ID='27' BaseRef='10' CTM='10 0 0 10 120 120'/></PageBlock></Layer></Content></Page>";
}

// Defines the units that HostileTextPage places: four texts, a path with an action and an
// annotation, and one image. The texts name Font 1, the single font defined here.
std::string HostileTextRes()
{
    std::string longRun;
    // Every fiftieth character is a blank, so the run is 2000 words of 49 letters instead of one
    // unbroken word.
    for (int i = 0; i < 100000; ++i)
        longRun += i % 50 == 49 ? ' ' : 'x';
    return VelmResPartXml(
        "<Fonts><Font ID='1' FontName='DejaVu Sans'/></Fonts><Texts>"
        "<Text ID='5' Font='1' Size='0'><TextCode x='1' y='2'>zero size</TextCode><TextCode/></Text>"
        "<Text ID='6' Font='1' Size='nan'><TextCode x='nan' y='5'>nan box</TextCode>"
        "<TextCode x='10' y='30'>ab<Kerning>-3000</Kerning><Kerning>900</Kerning></TextCode>"
        "<CGTransform CodePosition='0' CodeCount='40' GlyphCount='3'><Glyphs>[1 2 3]</Glyphs></CGTransform>"
        "<TextCode x='10' y='40' CharDistance='2.5'>hy-</TextCode><TextCode x='10' y='50'>phen</TextCode></Text>"
        "<Text ID='7' Font='1' Size='3' ReadDirection='90' CharDirection='270'><TextCode x='1' y='1'>turned"
        "</TextCode><TextCode x='1' y='9'>turned</TextCode></Text>"
        "<Text ID='8' Font='1' Size='1'><TextCode x='0' y='200'>" +
        longRun +
        "</TextCode></Text></Texts>"
        "<Paths><Path ID='9' Fill='true'>"
        "<Actions><Action Event='LMU'><URI URI='u'/></Action></Actions>"
        "<Annot Type='Highlight' Creator='me' Flag='0' LastModDate='2024-01-01'/><Rect>0 0 20 20</Rect></Path></Paths>"
        "<Images><Image ID='10' Width='2' Height='2' UnitWidth='1' UnitHeight='1'><Data><ImageFile>p</ImageFile>"
        "</Data></Image></Images>");
}

} // namespace

// Books as the builder makes them, cut into the target's parts: plain books
// of each version, a protected one, and a root part naming a missing
// security part.
void VelmBookSeeds(SeedFolder& seeds)
{
    // Indexed by v together with the number 0x100 + v in the spec, so that "1.1" goes with 0x101.
    const char* versions[] = {"1.0", "1.1", "1.2"};
    VelmPageShape shape;
    shape.nesting = 1;
    for (int v = 0; v < 3; ++v) {
        // A new spec for each version, because the last pass changes its protection further down.
        VelmBookSpec spec;
        spec.version = 0x100 + v;
        spec.documents[0].title = L"Seed";
        spec.documents[0].creator = L"seed maker";
        spec.documents[0].custom = {{L"Publisher", L"Orvia"}};
        // The position in the input tells the parts apart: 0 is the root, 1 the security part, 2
        // the document, 3 the page and 4 its resources. The empty string holds the place of the
        // security part. The root is read here, before protection is switched on, so parts[0]
        // stays the unprotected one for the later seeds.
        const std::string parts[] = {BuiltPart(spec, L"/__main.xml"), "", VelmDocumentXml(versions[v], 1),
                                     VelmPageXml(versions[v], shape), VelmResPartXml(VelmResPartLarge(2, 2, 2))};
        std::string input;
        // The separator goes in front of every part but the first. An empty part leaves two
        // separators in a row, which keeps the parts after it at their positions.
        for (size_t i = 0; i < std::size(parts); ++i)
            input += (i == 0 ? "" : "\n@@\n") + parts[i];
        seeds.Add(std::string("plain-") + versions[v], Text(input));
        // The remaining seeds are made once, in the pass for version 1.2, and most of them borrow
        // parts[0] from that pass.
        if (v == 2) {
            // Changes the spec after parts was filled, so it affects the two BuiltPart calls below
            // and not the strings already read.
            spec.documents[0].protect = true;
            spec.documents[0].ownerPassword = L"o";
            spec.documents[0].userPassword = L"u";
            const std::string main = BuiltPart(spec, L"/__main.xml");
            // Here position 1 is filled: the Sec.xml read from the protected book stands between
            // its root and a document part.
            seeds.Add("protected-1.2", Text(main + "\n@@\n" + BuiltPart(spec, L"/Doc_0/Sec.xml") + "\n@@\n" +
                                            VelmDocumentXml(versions[v], 1)));
            // The same protected root by itself, with nothing at the position where
            // "protected-1.2" has Sec.xml.
            seeds.Add("missing-security", Text(main));
            // Seven pages in nested sets with a generated outline of thirty
            // entries going to them.
            const std::string pagesParts[] = {parts[0], "", VelmDocumentXml(versions[v], 7, 30), parts[3], parts[4]};
            std::string pages;
            for (size_t i = 0; i < std::size(pagesParts); ++i)
                pages += (i == 0 ? "" : "\n@@\n") + pagesParts[i];
            seeds.Add("pages-1.2", Text(pages));
            // A story over two pages and a missing one: fragments of pieces,
            // markers of every kind and a ruby group, nested sections.
            const std::string story =
                "<?xml version='1.0' encoding='UTF-8'?><StructureRoot><Story Name='main'><Section Name='s'>"
                "<Paragraph Name='p1'><Fragment PageID='100'><Marker Type='Space' Value='3'/>"
                "<Piece><ReferenceBlockList>[1]</ReferenceBlockList></Piece><Marker Type='NewPage' Value='1'/>"
                "<Marker Type='Tab' Value='1'/></Fragment><Fragment PageID='101'><Marker Type='newline' Value='0'/>"
                "<RubyGroup Align='Left'><Ruby><GuideText><ReferenceObj RefIDList='[3]'/></GuideText><Base>"
                "<ReferenceObj RefIDList='[4]'/></Base></Ruby></RubyGroup><Marker Type='NewParagraph' Value='0'/>"
                "</Fragment><Fragment PageID='999'><Marker Type='Space' Value='2'/></Fragment></Paragraph>"
                "<SubSection Name='n'><Paragraph StyleID='7'><Fragment PageID='101'><Marker Type='NewPage' "
                "Value='0'/></Fragment></Paragraph></SubSection><Paragraph/></Section></Story></StructureRoot>";
            // The story belongs at position 8, so positions 5, 6 and 7 are filled with empty
            // strings. Dropping one of them would move the story into another part's place.
            const std::string storyParts[] = {parts[0], "", VelmDocumentXml(versions[v], 2), parts[3], parts[4],
                                              "", "", "", story};
            std::string storyBook;
            for (size_t i = 0; i < std::size(storyParts); ++i)
                storyBook += (i == 0 ? "" : "\n@@\n") + storyParts[i];
            seeds.Add("story-1.2", Text(storyBook));
            // Pages that draw: layers of nested blocks, clips of several
            // areas (one naming its own object), draw parameters with a
            // relative chain, colour spaces; and a page of hostile boxes and
            // matrices.
            const std::string drawn =
                "<?xml version='1.0' encoding='UTF-8'?><Page Template='3'><Area><PhysicalBox>0 0 210 297</PhysicalBox>"
                "<ApplicationBox>0 0 210 297</ApplicationBox></Area><PageRes>Res.xml</PageRes><Content>"
                "<Layer Type='Background' DrawParam='2'><PageBlock ID='20'><PageObject ID='21' BaseRef='6' "
                "CTM='2 0 0 2 10 10'><Clips><Area PageObject='6' DrawParam='2' CTM='1 0 0 1 5 5'/>"
                "<Area PageObject='5' CTM='-1 0 0 1 40 0'/></Clips></PageObject><PageBlock ID='22'>"
                "<PageObject ID='23' BaseRef='5'><Clips><Area PageObject='23'/></Clips></PageObject>"
                "<PageObject ID='24' BaseRef='17' CTM='0.5 0 0 0.5 100 100'/></PageBlock></PageBlock></Layer>"
                "<Layer Type='Body'><PageBlock ID='30'><PageObject ID='31' BaseRef='6' DrawParam='2'/></PageBlock>"
                "</Layer></Content></Page>";
            // The application box runs from -1e308 to 1e308. Its width of 2e308 is beyond the
            // largest double, about 1.8e308, so a plain subtraction gives infinity. The factor
            // 1e38 still fits a float, whose limit is about 3.4e38, but four times that does not.
            const std::string hostile =
                "<?xml version='1.0' encoding='UTF-8'?><Page Template='3 3'><Area><PhysicalBox>0 0 1e300 1e300"
                "</PhysicalBox><ApplicationBox>-1e308 -1e308 1e308 1e308</ApplicationBox></Area>"
                "<PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID='20'><PageObject ID='21' BaseRef='6' "
                "CTM='nan 0 0 1 0 0'/><PageObject ID='22' BaseRef='6' CTM='1e38 0 0 1e38 -1e38 0'><Clips>"
                "<Area PageObject='6' CTM='inf 0 0 1 0 0'/><Area PageObject='6'/></Clips></PageObject>"
                "</PageBlock></Layer></Content></Page>";
            // Two loops for code that follows Relative: 40 leads to 41 and back to 40, and 42
            // leads to itself.
            const std::string relative = "<DrawParams><DrawParam ID='40' Relative='41'><Width>1</Width></DrawParam>"
                                         "<DrawParam ID='41' Relative='40'><Join>Round</Join></DrawParam>"
                                         "<DrawParam ID='42' Relative='42'/></DrawParams>";
            const std::string res = VelmResPartXml(VelmResPartEveryResource() + relative);
            // The double separator after parts[0] is the empty security position, so drawn lands
            // at position 3 and res at 4.
            seeds.Add("drawn-1.2", Text(parts[0] + "\n@@\n\n@@\n" + VelmDocumentXml(versions[v], 1) + "\n@@\n" + drawn +
                                        "\n@@\n" + res));
            seeds.Add("drawn-hostile-1.2", Text(parts[0] + "\n@@\n\n@@\n" + VelmDocumentXml(versions[v], 1) +
                                                "\n@@\n" + hostile + "\n@@\n" + res));
            // The document's template 3 drawn behind the page: a template of
            // clipped objects in nested blocks that names itself as its own
            // template, with a box of its own for pages without one.
            const std::string templatePage =
                "<?xml version='1.0' encoding='UTF-8'?><Page Template='3'><Area><PhysicalBox>0 0 100 150"
                "</PhysicalBox></Area><PageRes>Res.xml</PageRes><Content><Layer Type='Background'>"
                "<PageBlock ID='50'><PageBlock ID='51'><PageObject ID='52' BaseRef='6' CTM='3 0 0 3 0 0'><Clips>"
                "<Area PageObject='5'/><Area PageObject='6' CTM='1 0 0 1 20 20'/></Clips></PageObject>"
                "</PageBlock></PageBlock></Layer></Content></Page>";
            // Adds positions 5 and 6, the template page and its resources, and uses res for both
            // pages. The page in front is drawn, whose root names Template 3.
            seeds.Add("templates-1.2", Text(parts[0] + "\n@@\n\n@@\n" + VelmDocumentXml(versions[v], 1) +
                                            "\n@@\n" + drawn + "\n@@\n" + res + "\n@@\n" + templatePage +
                                            "\n@@\n" + res));
            // Composite units: an alpha mask read from the binary part, a
            // mask image over the same bytes with a Function, a unit far
            // wider than any bitmap holding another, and one holding itself.
            const std::string object = "<Content><Layer><PageBlock ID='%B'><PageObject ID='%O' BaseRef='%U' "
                                       "DrawParam='2'/></PageBlock></Layer></Content>";
            // Fills one copy of the pattern. content(100, 5) gives block 100 with object 101
            // placing unit 5. The object takes the number after its block, so the calls below keep
            // their block numbers ten apart to avoid a clash.
            const auto content = [&](int block, int unit) {
                std::string text = object;
                text.replace(text.find("%B"), 2, std::to_string(block));
                text.replace(text.find("%O"), 2, std::to_string(block + 1));
                text.replace(text.find("%U"), 2, std::to_string(unit));
                return text;
            };
            // Each pattern asks for DrawParam 2, so this part must define it. The image and the
            // alpha array both name mask.bin, whose bytes are appended to the seed below. Unit 52
            // holds unit 50, and unit 53 holds itself.
            const std::string composites = VelmResPartXml(
                "<DrawParams><DrawParam ID='2'><FillColor Value='R 255 0 0'/></DrawParam></DrawParams>"
                "<Paths><Path ID='5' Stroke='false' Fill='true'><AbbreviatedData>S 0 0 L 40 0 L 40 40 L 0 40 C"
                "</AbbreviatedData></Path></Paths>"
                "<Images><Image ID='7'><Data><ImageFile>mask.bin</ImageFile></Data></Image></Images>"
                "<CompositeGraphicUnits><CompositeGraphicUnit ID='50' Width='40' Height='40'><Mask><AlphaArray "
                "Width='4' Height='4' BitsPerChannel='8' Data='mask.bin'/></Mask>" +
                content(100, 5) +
                "</CompositeGraphicUnit><CompositeGraphicUnit ID='51' Width='16' Height='16' Alpha='0.5'>"
                "<Function>60</Function><Mask><Image>7</Image></Mask>" +
                content(110, 5) +
                "</CompositeGraphicUnit><CompositeGraphicUnit ID='52' Width='1e6' Height='3'><Function>60"
                "</Function>" +
                content(120, 50) + "</CompositeGraphicUnit><CompositeGraphicUnit ID='53' Width='8' Height='8'>" +
                content(130, 53) +
                "</CompositeGraphicUnit></CompositeGraphicUnits><Functions><Function ID='60' Name='invert'>"
                "<InOutArgs>[a r g b oa or og ob]</InOutArgs><Expression>[set or [sub 1.0 r]]</Expression>"
                "</Function></Functions>");
            // The matrix on unit 52 brings it back to the size of the page: 1e6 * 1e-4 is 100 wide
            // and 3 * 10 is 30 high, on a page of 210 by 297. The unit is huge in its own space
            // and ordinary where it is drawn.
            const std::string compositePage =
                "<?xml version='1.0' encoding='UTF-8'?><Page><Area><PhysicalBox>0 0 210 297</PhysicalBox></Area>"
                "<PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID='20'><PageObject ID='21' BaseRef='50'/>"
                "<PageObject ID='22' BaseRef='51' CTM='2 0 0 2 50 0'/><PageObject ID='23' BaseRef='52' "
                "CTM='1e-4 0 0 10 0 100'/><PageObject ID='24' BaseRef='53' CTM='1 0 0 1 100 100'/></PageBlock>"
                "</Layer></Content></Page>";
            // Sixteen bytes for the 4 by 4 mask at 8 bits a pixel, rising from 0 to 255 in steps
            // of 17. The first byte is a zero, which survives because the string keeps its own
            // length.
            std::string mask;
            for (int k = 0; k < 16; ++k)
                mask += static_cast<char>(k * 17);
            // Two empty template positions, 5 and 6, follow the composites, which puts the mask at
            // position 7. The zero and the other raw bytes can stand there as they are, since
            // nothing comes after them.
            seeds.Add("composite-1.2", Text(parts[0] + "\n@@\n\n@@\n" + VelmDocumentXml(versions[v], 1) + "\n@@\n" +
                                            compositePage + "\n@@\n" + composites + "\n@@\n\n@@\n\n@@\n" + mask));
            // The page and resources from the two functions above go in at positions 3 and 4,
            // where their matching IDs meet.
            seeds.Add("text-hostile-1.2", Text(parts[0] + "\n@@\n\n@@\n" + VelmDocumentXml(versions[v], 1) +
                                               "\n@@\n" + HostileTextPage() + "\n@@\n" + HostileTextRes()));
        }
    }
}

namespace {

// The binary XML targets: documents of the test schemas, as XML and encoded.
struct SxcSeedDocument {
    // The first half of a seed's name. SxcDecodeSeeds and SxcStreamSeeds add an ending for the
    // form, and SxcEncodeSeeds uses the label as it is.
    const char* label;
    // Also serves as the drive byte, so its value picks the schema in SxcEncoded and is passed on
    // to the target unchanged.
    int schema; // 0 book, 1 leaf
    std::string xml;
};

// Four documents belong to the book schema and one to the leaf schema. "note" mixes text with
// child elements, repeats B and ends in a character outside ASCII, while "book" repeats Author and
// Pair.
const SxcSeedDocument kSxcDocuments[] = {
    {"book", 0,
     "<Book id=\"42\" lang=\"en\" ratio=\"0.5\" open=\"true\"><Title>T&amp;&lt;</Title><Author>a1</Author>"
     "<Author>a2</Author><Page n=\"7\">p</Page><Pair>x</Pair><Pair>y</Pair><Rating>3</Rating></Book>"},
    {"note", 0, "<Note>a <B>bold</B> b <I>it</I><B>x</B> c \xE4\xB8\xAD</Note>"},
    {"pick", 0, "<Pick><A>3</A><Q>2.5</Q><R>false</R></Pick>"},
    {"any", 0, "<Any><W>1</W><X>x</X><Y>y</Y></Any>"},
    {"leaf", 1, "<Leaf>leaf text</Leaf>"},
};

// Takes the same route through scratch files as ToyEncoded, but picks the schema from the
// document: 0 loads the book schema, another value the leaf schema.
Bytes SxcEncoded(const SxcSeedDocument& d)
{
    ScratchFolder scratch;
    CSXCCodec codec;
    SxcLoadSchema(codec, d.schema == 0 ? SxcBookSchema() : SxcLeafSchema());
    scratch.WriteFile("doc.xml", d.xml);
    // A refused document gives no bytes. The callers put the drive byte in front without testing
    // for this, so such a seed would be that one byte.
    if (!codec.EncodeFile(scratch.WideJoin("doc.xml").c_str(), scratch.WideJoin("doc.sxc").c_str()))
        return Bytes();
    return Text(ScratchFolder::ReadFile(scratch.Join("doc.sxc")));
}

} // namespace

// The schemas go in as raw bytes without a drive byte, unlike the document seeds below, because
// the schema itself is the input here.
void SxcSchemaSeeds(SeedFolder& seeds)
{
    seeds.Add("book", SxcBookSchema().Bytes());
    seeds.Add("leaf", SxcLeafSchema().Bytes());
}

// Encodes each document once and adds it twice, with bit 1 of the drive byte clear for "-events"
// and set for "-xml". The leaf document therefore goes in under 1 and 3, the others under 0 and 2.
void SxcDecodeSeeds(SeedFolder& seeds)
{
    for (const SxcSeedDocument& d : kSxcDocuments) {
        const Bytes encoded = SxcEncoded(d);
        seeds.Add(std::string(d.label) + "-events", WithDrive(uint8_t(d.schema), encoded));
        seeds.Add(std::string(d.label) + "-xml", WithDrive(uint8_t(d.schema | 2), encoded));
    }
}

// Hands over the documents as XML text, with the schema number in front, so nothing is encoded
// while these seeds are made.
void SxcEncodeSeeds(SeedFolder& seeds)
{
    for (const SxcSeedDocument& d : kSxcDocuments)
        seeds.Add(d.label, WithDrive(uint8_t(d.schema), Text(d.xml)));
    // A Book with just an id and an empty Pair, where the "book" document has a title, authors and
    // two filled pairs. Drive 0 selects the book schema for it.
    seeds.Add("refused", WithDrive(0, Text("<Book id=\"1\"><Pair/></Book>")));
}

// Adds the encoded and the XML form of each document under the same drive byte. That byte gives
// the schema and does not say which form follows.
void SxcStreamSeeds(SeedFolder& seeds)
{
    for (const SxcSeedDocument& d : kSxcDocuments) {
        seeds.Add(std::string(d.label) + "-sxc", WithDrive(uint8_t(d.schema), SxcEncoded(d)));
        seeds.Add(std::string(d.label) + "-xml", WithDrive(uint8_t(d.schema), Text(d.xml)));
    }
}
