/*
 * Checks how ZFont reads the name table of a font file, how it picks a display name and marks
 * symbol faces, and how it scales metrics and shares a face between sizes. Name records made by
 * Ms, Mac or TtfNameRecord become table bytes in NameTableOf; FontOfRecords puts them into a small
 * font file and opens it with ZFont::fontWithURL. Tests of damaged tables patch those bytes first
 * and hand them to ZFontFile directly. The order of records matters, since reading can end at a
 * symbol name and a name once taken is kept. The last test uses installed faces.
 */
#include "Classes/Settings/ZFont.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Graphics/FontCatalog.h"
#include "support/common/ScratchFolder.h"
#include "support/fonts/ResourceFontConfig.h"
#include "support/fonts/TrueTypeFontBuilder.h"
#include "tools/gen/books/ByteBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

// The comma expression runs the call for its effect while the namespace's variables are
// initialised, so the font configuration is in place before a test body asks for a face. The value
// itself carries nothing.
const bool kResourceFonts = (UseResourceFontConfig(), true);

using Text = ZFont::Text;

// Name IDs as the OpenType name table numbers them.
constexpr uint16_t kFamily = 1, kFull = 4, kPostScript = 6;

TtfNameRecord Ms(uint16_t language, uint16_t nameId, std::u16string_view text)
{
    // Platform 3, encoding 1 is Windows with UTF-16 text. The tests pass language 0x409 for US
    // English and 0x804 for Chinese (PRC).
    return TtfNameRecord::Utf16(3, 1, language, nameId, text);
}

TtfNameRecord Mac(uint16_t language, uint16_t nameId, std::string_view bytes)
{
    // Platform 1, encoding 0 is Macintosh Roman, one byte to a character, so the bytes go in raw.
    return TtfNameRecord::Raw(1, 0, language, nameId, bytes);
}

// A font file whose name table is the given bytes, opened through the file
// initialiser.
class ZFontFile {
public:
    // With withNameTable false the bytes are ignored and the file has no name table at all, which
    // is a different case from a table of zero length.
    explicit ZFontFile(const std::vector<uint8_t>& nameTable, bool withNameTable = true)
    {
        TrueTypeFontBuilder builder;
        builder.AddBox('A', 500);
        if (withNameTable)
            builder.extraTables["name"] = nameTable;
        else
            builder.omitTables.push_back("name");
        // Cap height 700 and x height 500 in an OS/2 table of version 4.
        ByteBuilder os2(ByteBuilder::Order::kBig);
        // The first five fields fill 10 bytes, and zeros run up to offset 86, where the x height
        // stands, with the cap height at 88. That makes 90 bytes, and the rest pads the table to
        // the 96 that version 4 has. A field added in front must be taken off the first Zeros
        // count.
        os2.U16(4).I16(500).U16(400).U16(5).U16(0).Zeros(86 - 10).I16(500).I16(700).Zeros(96 - 90);
        builder.extraTables["OS/2"] = os2.Bytes();
        m_file.Write(builder.Build());
    }
    // The default size of 13 is what MetricsInPoints computes with, and "Key" and "UI" are the
    // fallbacks for the display name. A second call opens the file anew and gives a face that is
    // not equal to the first.
    std::shared_ptr<ZFont> Open(float size = 13, const Text& key = u"Key", const Text& uiName = u"UI")
    {
        return ZFont::fontWithURL(pf::FromUTF8(m_file.Path()), key, uiName, size);
    }
    const std::string& Path() const { return m_file.Path(); }

private:
    ScratchFile m_file;
};

// When keep is given it receives a pointer to the file, still owned here, so that a test can open
// the same file a second time.
std::shared_ptr<ZFont> FontOfRecords(const std::vector<TtfNameRecord>& records, ZFontFile** keep = nullptr)
{
    // Holds the files until the program ends, so they outlive the fonts made from them. The
    // unique_ptr keeps a pointer given out through keep valid when the vector grows and moves its
    // elements.
    static std::vector<std::unique_ptr<ZFontFile>> files;
    files.push_back(std::make_unique<ZFontFile>(NameTableOf(records)));
    if (keep != nullptr)
        *keep = files.back().get();
    return files.back()->Open();
}

// One table and what ZFont must say of it. The names and the flags are separate expectations
// because they can differ: an undecodable Chinese record sets hasChn without giving a name, and an
// English symbol name is returned while hasEng stays false.
struct NameCase {
    const char* what;
    std::vector<TtfNameRecord> records;
    Text chn, eng, family, postScript;
    bool hasChn, hasEng, symbol;
    Text display;
};

// The empty table leaves the face marked as a symbol face, while an ordinary family record clears
// the mark. A symbol family or symbol English full name ends the reading at once: in the emoji
// case the Chinese full name behind it stays unread, and in the ornaments case neither the family
// nor the PostScript name is found.
TEST(ZFont, NameTableReading)
{
    const std::u16string kChinese = u"\u6587\u6CC9\u9A7F\u6B63\u9ED1";
    // The display column shows the order of choice: Chinese full name, English full name, family,
    // then the UI name given to Open. Raw bytes appear where the encoding is the point of the
    // case: 8E is e acute in Mac Roman, D6 D0 is U+4E2D in GBK and GB 18030, and A4 A4 is the same
    // character in Big5.
    const NameCase cases[] = {
        {"emoji family stops the reading",
         {Ms(0x409, kFamily, u"Noto Color Emoji"), Ms(0x409, kFull, u"Noto Color Emoji Regular"),
          Ms(0x804, kFull, kChinese), Ms(0x409, kPostScript, u"NotoColorEmoji")},
         std::nullopt, std::nullopt, u"Noto Color Emoji", std::nullopt, false, false, true, u"Noto Color Emoji"},
        {"microsoft chinese and english full names",
         {Ms(0x409, kFamily, u"WenQuanYi Zen Hei"), Ms(0x409, kFull, u"WenQuanYi Zen Hei Regular"),
          Ms(0x804, kFull, kChinese), Ms(0x409, kPostScript, u"WenQuanYiZenHei")},
         kChinese, u"WenQuanYi Zen Hei Regular", u"WenQuanYi Zen Hei", u"WenQuanYiZenHei", true, true, false,
         kChinese},
        {"macintosh english names only",
         {Mac(0, kFamily, "Caf\x8E"), Mac(0, kFull, "Caf\x8E Book"), Mac(0, kPostScript, "Cafe-Book")},
         std::nullopt, u"Caf\u00E9 Book", u"Caf\u00E9", u"Cafe-Book", false, true, false, u"Caf\u00E9 Book"},
        {"family without full names",
         {Ms(0x409, kFamily, u"Plain Sans"), Ms(0x409, kPostScript, u"PlainSans")},
         std::nullopt, std::nullopt, u"Plain Sans", u"PlainSans", false, false, false, u"Plain Sans"},
        {"english symbol full name ends the reading",
         {Ms(0x409, kFull, u"Ornaments One"), Ms(0x409, kFamily, u"Ornaments"), Ms(0x409, kPostScript, u"Orn")},
         std::nullopt, u"Ornaments One", std::nullopt, std::nullopt, false, false, true, u"Ornaments One"},
        {"platform 0 full names are ignored, other encodings skipped",
         {TtfNameRecord::Utf16(0, 0, 0, kFull, u"Unicode Full"), TtfNameRecord::Utf16(0, 3, 0, kFamily, u"Skip"),
          TtfNameRecord::Utf16(0, 0, 0, kFamily, u"Uni Family")},
         std::nullopt, std::nullopt, u"Uni Family", std::nullopt, false, false, false, u"Uni Family"},
        {"an odd-length chinese name sets the flag, a later one the name",
         {TtfNameRecord::Raw(3, 1, 0x804, kFull, std::string("\x65\x87\x6C", 3)), Ms(0x804, kFull, kChinese)},
         kChinese, std::nullopt, std::nullopt, std::nullopt, true, false, false, kChinese},
        {"macintosh simplified chinese in GB 18030",
         {TtfNameRecord::Raw(1, 25, 33, kFull, "\xD6\xD0\xCE\xC4"), Mac(0, kFamily, "Zhong")},
         u"\u4E2D\u6587", std::nullopt, u"Zhong", std::nullopt, true, false, false, u"\u4E2D\u6587"},
        {"microsoft PRC family in GBK, full name in UTF-16",
         {TtfNameRecord::Raw(3, 3, 0x804, kFamily, "\xD6\xD0"), TtfNameRecord::Utf16(3, 3, 0x804, kFull, u"\u6587")},
         u"\u6587", std::nullopt, u"\u4E2D", std::nullopt, true, false, false, u"\u6587"},
        {"microsoft big5 family",
         {TtfNameRecord::Raw(3, 4, 0x404, kFamily, "\xA4\xA4\xA4\xE5")},
         std::nullopt, std::nullopt, u"\u4E2D\u6587", std::nullopt, false, false, false, u"\u4E2D\u6587"},
        {"other languages give no full name",
         {Ms(0x407, kFull, u"Deutsch"), Ms(0x409, kFamily, u"Fam")},
         std::nullopt, std::nullopt, u"Fam", std::nullopt, false, false, false, u"Fam"},
        {"a name already taken is kept",
         {Ms(0x409, kFull, u"First"), Ms(0x409, kFull, u"Second"), Ms(0x409, kFamily, u"One"),
          Ms(0x409, kFamily, u"Two")},
         std::nullopt, u"First", u"One", std::nullopt, false, true, false, u"First"},
        {"an empty table", {}, std::nullopt, std::nullopt, std::nullopt, std::nullopt, false, false, true, u"UI"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<ZFont> font = FontOfRecords(c.records);
        // The lines below dereference the font, so a null one must end the test here.
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->hasChnFontInfo(), c.hasChn);
        EXPECT_EQ(font->hasEngFontInfo(), c.hasEng);
        EXPECT_EQ(font->isSymbol(), c.symbol);
        EXPECT_EQ(font->displayName(), c.display);
        // The getters read the table again while a name is absent; that
        // reading ends where the first one did.
        EXPECT_EQ(font->chnFontName(), c.chn);
        EXPECT_EQ(font->engFontName(), c.eng);
        EXPECT_EQ(font->familyName(), c.family);
        EXPECT_EQ(font->postScriptName(), c.postScript);
        // The flags are asked a second time because the getters above may have read the table
        // again, and that must not change them.
        EXPECT_EQ(font->hasChnFontInfo(), c.hasChn);
        EXPECT_EQ(font->hasEngFontInfo(), c.hasEng);
        EXPECT_EQ(font->isSymbol(), c.symbol);
    }
}

// Records whose string lies outside the table, or which stand beyond its
// end, are read as no text and no record; nothing outside the table is read.
TEST(ZFont, RecordsAreCheckedAgainstTheTable)
{
    {
        // A table is a 6-byte header, then 12-byte records holding platform, encoding, language,
        // name ID, length and offset, two bytes each and high byte first. Byte 6 + 10 is thus the
        // high byte of the first record's offset, and 0x7F there makes it at least 32,512. The
        // record is passed over and the second family name is taken.
        std::vector<uint8_t> table = NameTableOf({Ms(0x409, kFamily, u"Out"), Ms(0x409, kFamily, u"In")});
        // The first record's offset points past the table's end.
        table[6 + 10] = 0x7F;
        std::shared_ptr<ZFont> font = ZFontFile(table).Open();
        EXPECT_EQ(font->familyName(), Text(u"In"));
    }
    {
        // Taking the header and the single record from the size leaves the string storage, here
        // the 8 bytes of "Long". One more is 9, which fits in the low byte of the length at 6 + 9.
        std::vector<uint8_t> table = NameTableOf({Ms(0x409, kFamily, u"Long")});
        // The length reaches one byte past the table.
        table[6 + 9] = uint8_t(table.size() - 6 - 12 + 1);
        std::shared_ptr<ZFont> font = ZFontFile(table).Open();
        EXPECT_EQ(font->familyName(), std::nullopt);
        EXPECT_FALSE(font->isSymbol()); // the family record was met all the same
    }
    {
        // A string storage offset beyond the table.
        std::vector<uint8_t> table = NameTableOf({Ms(0x409, kFull, u"Far")});
        // Bytes 4 and 5 of the header hold the storage offset, so it becomes at least 65,280.
        table[4] = 0xFF;
        std::shared_ptr<ZFont> font = ZFontFile(table).Open();
        EXPECT_EQ(font->engFontName(), std::nullopt);
        // The flag follows from the record's platform, language and name ID, so it is set even
        // though the text could not be read.
        EXPECT_TRUE(font->hasEngFontInfo());
    }
    {
        // A count of 65,535 over two records: the two are read, nothing past them.
        std::vector<uint8_t> table = NameTableOf({Ms(0x409, kFamily, u"Fam"), Ms(0x409, kPostScript, u"PS")});
        // Bytes 2 and 3 hold the record count. Behind the two records lie only the 6 + 4 bytes of
        // "Fam" and "PS", too few for a third record of 12.
        table[2] = 0xFF;
        table[3] = 0xFF;
        std::shared_ptr<ZFont> font = ZFontFile(table).Open();
        EXPECT_EQ(font->familyName(), Text(u"Fam"));
        EXPECT_EQ(font->postScriptName(), Text(u"PS"));
    }
    // The cuts are an empty table, one byte, one byte short of the header, the header alone with
    // its count of 1, and one byte short of the first record's end (6 + 12 - 1). No whole record
    // is left, so the face stays marked as a symbol face.
    for (const size_t cut : {0, 1, 5, 6, 17}) {
        std::vector<uint8_t> table = NameTableOf({Ms(0x409, kFamily, u"Fam")});
        table.resize(cut);
        std::shared_ptr<ZFont> font = ZFontFile(table).Open();
        EXPECT_EQ(font->familyName(), std::nullopt) << cut;
        EXPECT_TRUE(font->isSymbol()) << cut;
    }
}

// 65,535 records. The string storage offset cannot reach past so many
// records, so the strings lie under them: the first record's fields (a
// platform no decoding knows) spell "ZY"; the 65,533 after it are English
// family names of odd length that never decode, and the last takes "ZY".
TEST(ZFont, FullCountOfRecordsEndsCleanly)
{
    const size_t count = 65535;
    ByteBuilder t(ByteBuilder::Order::kBig);
    // Storage offset 6 is where the records begin, so string offset 0 means the first record's own
    // bytes. Past the records it would have to be 6 + 65,535 * 12 = 786,426, more than 16 bits
    // hold.
    t.U16(0).U16(count).U16(6);
    // The platform and encoding fields come out as 00 5A 00 59, which is "ZY" in big-endian
    // UTF-16.
    t.U16('Z').U16('Y').U16(0).U16(0).U16(0).U16(0);
    // Starting at 2 leaves room for the record above and the one below: 1 + 65,533 + 1 = 65,535.
    // Length 3 is odd and cannot be UTF-16.
    for (size_t i = 2; i < count; ++i)
        t.U16(3).U16(1).U16(0x409).U16(kFamily).U16(3).U16(0);
    t.U16(3).U16(1).U16(0x409).U16(kFamily).U16(4).U16(0);
    std::shared_ptr<ZFont> font = ZFontFile(t.Bytes()).Open();
    EXPECT_EQ(font->familyName(), Text(u"ZY"));
    EXPECT_FALSE(font->isSymbol());
    // A single lookup stops at the first record that matches, whereas familyName goes on to a
    // later one that decodes.
    EXPECT_EQ(font->copyNameTableEntryForID(kFamily), std::nullopt); // the first family record is odd
}

// Every name is known after the first reading, which ended at a symbol
// English name; reading again must not take the family record after it for
// proof that the face is no symbol face.
TEST(ZFont, SecondReadingEndsWhereTheFirstDid)
{
    // The symbol name stands last, so the family, PostScript and Chinese names have been taken by
    // the time it ends the reading.
    std::shared_ptr<ZFont> font = FontOfRecords({Ms(0x409, kFamily, u"Fam"), Ms(0x409, kPostScript, u"PS"),
                                                 Ms(0x804, kFull, u"\u4E2D"), Ms(0x409, kFull, u"Fam Symbol")});
    ASSERT_TRUE(font->isSymbol());
    ASSERT_TRUE(font->hasChnFontInfo());
    ASSERT_FALSE(font->hasEngFontInfo());
    // Forces the second reading; the expectations below must match the state asserted above.
    font->copyNameTable();
    EXPECT_TRUE(font->isSymbol());
    EXPECT_FALSE(font->hasEngFontInfo());
    EXPECT_EQ(font->engFontName(), Text(u"Fam Symbol"));
}

// Goes down the fallbacks of the display name: the UI name comes before the key, and with neither
// there is no name. Only getNotNullDisplayName then still answers, with the fixed word "Symbol".
TEST(ZFont, WithoutNameTableEverythingFallsBack)
{
    ZFontFile file({}, false);
    std::shared_ptr<ZFont> font = file.Open(12, std::nullopt, std::nullopt);
    ASSERT_NE(font, nullptr);
    EXPECT_TRUE(font->isSymbol());
    EXPECT_FALSE(font->hasChnFontInfo());
    EXPECT_EQ(font->displayName(), std::nullopt);
    EXPECT_EQ(font->getNotNullDisplayName(), u"Symbol");
    EXPECT_EQ(font->getDisplayNameWithDiscription(), std::nullopt);
    EXPECT_EQ(file.Open(12, u"Key", std::nullopt)->displayName(), Text(u"Key"));
    EXPECT_EQ(file.Open(12, u"Key", u"UI")->displayName(), Text(u"UI"));
}

// The description is the display name, a colon and the PostScript name, or the display name alone
// when the table has no PostScript name.
TEST(ZFont, DisplayNameIsFixedOnceFound)
{
    std::shared_ptr<ZFont> font = FontOfRecords({Ms(0x409, kFamily, u"Fam"), Ms(0x409, kPostScript, u"Fam-PS")});
    EXPECT_EQ(font->displayName(), Text(u"Fam"));
    EXPECT_EQ(font->getDisplayNameWithDiscription(), Text(u"Fam:Fam-PS"));
    EXPECT_EQ(FontOfRecords({Ms(0x409, kFamily, u"Fam")})->getDisplayNameWithDiscription(), Text(u"Fam"));
}

// copyNameTableForID takes the name ID, the language and the platform, in that order, and decodes
// by the encoding of the record it finds. The bytes for ID 9 are ISO-2022-JP, and A5 in Mac Roman
// is the bullet U+2022. ID 11 begins with a string of one zero byte, given with its length because
// a plain literal would end at the zero.
TEST(ZFont, SingleLookups)
{
    std::shared_ptr<ZFont> font = FontOfRecords({
        TtfNameRecord::Raw(2, 0, 0, 9, "\x1B$B$\"\x1B(B"),
        Mac(0, 5, "Version \xA5"),
        TtfNameRecord::Utf16(0, 4, 0, 5, u"Unicode 5"),
        TtfNameRecord::Raw(1, 7, 0, 8, "x"),
        TtfNameRecord::Raw(3, 1, 0x409, 11, std::string("\0", 1)),
        Ms(0x409, 11, u"Later"),
        TtfNameRecord::Raw(3, 3, 0x804, 12, "\xD6\xD0"),
    });
    EXPECT_EQ(font->copyNameTableForID(9, 0, 2), Text(u"\u3042"));
    EXPECT_EQ(font->copyNameTableForID(5, 0, 1), Text(u"Version \u2022"));
    // The two records with ID 5 share language 0, so the platform decides between them.
    EXPECT_EQ(font->copyNameTableForID(5, 0, 0), Text(u"Unicode 5"));
    EXPECT_EQ(font->copyNameTableForID(8, 0, 1), std::nullopt);  // no decoding for encoding 7
    EXPECT_EQ(font->copyNameTableForID(11, 0x409, 3), std::nullopt); // the first match is odd-length
    EXPECT_EQ(font->copyNameTableForID(12, 0x804, 3), Text(u"\u4E2D"));
    EXPECT_EQ(font->copyNameTableForID(99, 0, 3), std::nullopt);
    EXPECT_EQ(font->copyNameTableEntryForID(5), Text(u"Version \u2022"));
    EXPECT_EQ(font->copyNameTableEntryForID(12), std::nullopt); // platform 3 encoding 3 is not looked at
    EXPECT_EQ(font->copyNameTableEntryForID(99), std::nullopt);
}

TEST(ZFont, MetricsInPoints)
{
    // 13 points over 1000 units: ascent 800 -> 10.4, descent -200 -> -2.6,
    // cap height 700 -> 9.1, x height 500 -> 6.5.
    std::shared_ptr<ZFont> font = FontOfRecords({Ms(0x409, kFamily, u"Metrics")});
    // 13 / 1000, the factor by which font units become points.
    EXPECT_FLOAT_EQ(font->ratio(), 0.013f);
    // Ascent, cap height and x height are rounded up and the descent down, away from the baseline.
    // The leading of 14 equals 11 + 3 from the rounded values; 10.4 + 2.6 would give 13.
    EXPECT_EQ(font->ascender(), 11);
    EXPECT_EQ(font->descender(), -3);
    EXPECT_EQ(font->leading(), 14);
    EXPECT_EQ(font->capHeight(), 10);
    EXPECT_EQ(font->xHeight(), 7);
}

TEST(ZFont, SizesShareTheFace)
{
    ZFontFile* file = nullptr;
    std::shared_ptr<ZFont> font = FontOfRecords({Ms(0x409, kFamily, u"Sized")}, &file);
    // Asking for the size a font already has returns the same object, not a copy.
    EXPECT_EQ(font->fontWithSize(13), font);
    std::shared_ptr<ZFont> bigger = font->fontWithSize(20);
    ASSERT_NE(bigger, font);
    EXPECT_EQ(bigger->cgFont(), font->cgFont());
    // Path, UI name and cgName belong to the object that was opened and are not carried over. The
    // family name below is still there because it can be read from the shared face.
    EXPECT_EQ(bigger->path(), std::nullopt);
    EXPECT_EQ(bigger->uiFontName(), std::nullopt);
    EXPECT_EQ(bigger->cgName(), std::nullopt);
    EXPECT_EQ(bigger->familyName(), Text(u"Sized"));
    EXPECT_FLOAT_EQ(bigger->ratio(), 0.02f);

    // Equality needs the same face and the same size, not the same object. A null argument is
    // simply unequal.
    EXPECT_TRUE(font->isEqual(ZFont::fontWithCGFont(font->cgFont(), 13).get()));
    EXPECT_FALSE(font->isEqual(bigger.get()));
    EXPECT_FALSE(font->isEqual(nullptr));
    // The same file opened again is another face.
    EXPECT_FALSE(font->isEqual(file->Open().get()));
}

TEST(ZFont, SetCGFontAttachesOnlyOnce)
{
    std::shared_ptr<ZFont> a = FontOfRecords({Ms(0x409, kFamily, u"A")});
    std::shared_ptr<ZFont> b = FontOfRecords({Ms(0x409, kFamily, u"B")});
    // A ZFont may exist without a face; it then has no names and its metrics are 0.
    std::shared_ptr<ZFont> bare = ZFont::fontWithCGFont(nullptr, 10);
    EXPECT_EQ(bare->displayName(), std::nullopt);
    EXPECT_EQ(bare->ascender(), 0);
    // setCGFont takes a face only while there is none, so the second call changes nothing.
    // setCgFont, which differs in one letter's case, replaces the face.
    bare->setCGFont(a->cgFont());
    bare->setCGFont(b->cgFont());
    EXPECT_EQ(bare->cgFont(), a->cgFont());
    bare->setCgFont(b->cgFont());
    EXPECT_EQ(bare->cgFont(), b->cgFont());
}

TEST(ZFont, ChineseNamedFacesSortFirst)
{
    std::vector<std::shared_ptr<ZFont>> fonts = {
        FontOfRecords({Ms(0x409, kFull, u"Bravo")}),
        FontOfRecords({Ms(0x409, kFull, u"Alpha")}),
        FontOfRecords({Ms(0x409, kFull, u"Aardvark"), Ms(0x804, kFull, u"\u4E2D")}),
    };
    // By code units U+4E2D would come after the Latin names, so its first place rests on compare
    // putting faces with a Chinese name ahead. The others follow by name.
    std::sort(fonts.begin(), fonts.end(),
              [](const std::shared_ptr<ZFont>& x, const std::shared_ptr<ZFont>& y) { return x->compare(*y) < 0; });
    EXPECT_EQ(fonts[0]->displayName(), Text(u"\u4E2D"));
    EXPECT_EQ(fonts[1]->displayName(), Text(u"Alpha"));
    EXPECT_EQ(fonts[2]->displayName(), Text(u"Bravo"));
    // std::sort needs a strict order, in which an element does not come before itself.
    EXPECT_EQ(fonts[1]->compare(*fonts[1]), 0);
}

TEST(ZFont, SymbolTest)
{
    std::shared_ptr<ZFont> font = FontOfRecords({Ms(0x409, kFamily, u"Plain")});
    ASSERT_FALSE(font->isSymbol());
    EXPECT_FALSE(font->hasSymbolAttr(std::nullopt, 3, 1));
    EXPECT_FALSE(font->hasSymbolAttr(u"symbol", 3, 1)); // case counts
    EXPECT_FALSE(font->isSymbol());
    for (const char16_t* name : {u"Symbol", u"Wing Ornaments", u"EmojiOne", u"Markerletters"}) {
        // hasSymbolAttr also sets the mark when it finds a match, so it is cleared before the next
        // name; otherwise the check of isSymbol would pass on the result of the last round.
        font->setIsSymbol(false);
        EXPECT_TRUE(font->hasSymbolAttr(std::u16string(name), 0, 0)) << pf::ToUTF8(name);
        EXPECT_TRUE(font->isSymbol());
    }
}

// These makers answer null for a missing font, a missing path or a file that does not parse,
// unlike fontWithCGFont, which gives an object for a null face. Callers must check the result.
TEST(ZFont, MakersRefuseNothingToRead)
{
    EXPECT_EQ(ZFont::fontWithUIFont(nullptr, u"/x.ttf"), nullptr);
    EXPECT_EQ(ZFont::fontWithURL(std::nullopt, u"k", u"u", 12), nullptr);
    ScratchFile notAFont;
    notAFont.Write(std::string("not a font"));
    EXPECT_EQ(ZFont::fontWithURL(pf::FromUTF8(notAFont.Path()), u"k", u"u", 12), nullptr);
    EXPECT_EQ(ZFont::getChnFontName(std::nullopt, std::nullopt), std::nullopt);
}

// The installed faces of the resource font configuration, as the font list
// and the kit's registration read them.
TEST(ZFont, PlatformFonts)
{
    const pf::CFont zenHei = pf::CFont::Named("WenQuanYi Zen Hei", 16);
    // Without the installed face the rest of the test would have nothing to compare, so it ends
    // here.
    ASSERT_TRUE(zenHei.IsKnownName());
    const auto& names = pf::CFontCatalog::Shared().Names();
    // The catalogue maps PostScript names to file paths, so the lookup uses that name and not the
    // one passed to Named.
    const auto file = names.find(zenHei.PostScriptName());
    ASSERT_NE(file, names.end());
    std::shared_ptr<ZFont> font = ZFont::fontWithUIFont(&zenHei, pf::FromUTF8(file->second));
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->uiFontName(), Text(u"WenQuanYi Zen Hei"));
    EXPECT_EQ(font->path(), Text(pf::FromUTF8(file->second)));
    EXPECT_EQ(font->pointSize(), 16);
    EXPECT_TRUE(font->hasChnFontInfo());
    EXPECT_TRUE(font->hasEngFontInfo());
    EXPECT_FALSE(font->isSymbol());
    EXPECT_EQ(font->engFontName(), Text(u"WenQuanYi Zen Hei"));
    EXPECT_EQ(font->displayName(), font->chnFontName());
    EXPECT_GT(font->ascender(), 0);
    EXPECT_LT(font->descender(), 0);
    EXPECT_EQ(ZFont::getChnFontName(u"WenQuanYi Zen Hei", std::nullopt), font->chnFontName());

    const pf::CFont sans = pf::CFont::Named("Liberation Sans", 0);
    // Without a path the names still come from the face itself.
    std::shared_ptr<ZFont> latin = ZFont::fontWithUIFont(&sans, std::nullopt);
    EXPECT_FALSE(latin->hasChnFontInfo());
    EXPECT_EQ(latin->displayName(), Text(u"Liberation Sans"));
    EXPECT_EQ(ZFont::getChnFontName(u"Liberation Sans", std::nullopt), std::nullopt);
    // An unknown name gives no Chinese name, just as a known face without one does.
    EXPECT_EQ(ZFont::getChnFontName(u"No Such Face Anywhere", std::nullopt), std::nullopt);
}

}  // namespace ORVIA_UNITY_ID
