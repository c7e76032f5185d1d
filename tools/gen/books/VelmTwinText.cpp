/*
 * Builds books of English and Chinese text twice over: as VELM text units with an embedded font
 * subset, and as Cairo glyph runs of the system fonts at the same positions. Embed opens and
 * subsets the two fonts and has to come before AddParagraphs, which breaks paragraphs into lines
 * and hands them to AddLine, where both sides are written from one running pen position. Each font
 * keeps a map from system glyph to subset glyph, because the PDF side draws by the first number
 * and the book names the second. The book writers at the end run everything from one seeded
 * generator, so adding or removing a random draw changes all that follows it.
 */
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <cairo-ft.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "Engine/Base/Charset.h"
#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/Stream/DynamicMemoryStream.h"
#include "Engine/Render/Subset/TrueTypeSubsetter.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace {

// One point is 25.4 / 72 = 0.3528 mm, so 12 point text has an em of 4.233 mm.
constexpr double kMmPerPoint = 25.4 / 72;
constexpr wchar_t kLigatureFi = 0xFB01;

// The converter allocates the buffer and the caller frees it with delete[]. A length of zero or
// less yields an empty string.
std::string TwinUtf8(const std::wstring& text)
{
    char* raw = nullptr;
    const int length = WideToUTF8Alloc(&raw, text.c_str(), static_cast<int>(text.size()));
    std::string out = length > 0 ? std::string(raw, static_cast<size_t>(length)) : std::string();
    delete[] raw;
    return out;
}

// Splits at spaces and newlines. Several separators in a row give no empty word, which AddLine
// relies on: it takes a random position modulo the word's length.
std::vector<std::wstring> Words(const std::wstring& text)
{
    std::vector<std::wstring> words;
    std::wstring word;
    for (wchar_t c : text) {
        if (c == L' ' || c == L'\n') {
            if (!word.empty())
                words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty())
        words.push_back(word);
    return words;
}

} // namespace

// One typeface as the two sides need it: the FreeType face for glyph numbers and advances, and a
// Cairo face built on top of it. In m_fonts, entry 0 is the English font and entry 1 the Chinese
// one.
struct CVelmTwinText::Font {
    Font(const char* file, const char* fontName) : path(file), name(fontName) {}
    // Not owned; Embed passes string literals.
    const char* path;
    const char* name;
    // Face number inside the font file, given alike to FreeType and to the subsetter so that both
    // read the same face of a collection.
    int clusterIndex = 0;
    FT_Face face = nullptr;
    cairo_font_face_t* cairoFace = nullptr;
    int id = 0;
    // Glyph of the system font to the glyph of the embedded subset.
    std::map<FT_UInt, int> subsetGlyph;

    // Width of a glyph in the unit of em. With FT_LOAD_NO_SCALE the advance comes in font units,
    // free of hinting and rounding: 1024 units of a 2048-unit em at an em of 4 mm give 2 mm.
    double Advance(FT_UInt glyph, double em) const
    {
        FT_Fixed advance = 0;
        FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance);
        return static_cast<double>(advance) / face->units_per_EM * em;
    }
};

CVelmTwinText::CVelmTwinText(CVelmTwinPages& pages) : m_pages(pages) {}

// Releases in the order of dependence: the Cairo face uses the FreeType face, which belongs to the
// library. The null checks cover an Embed that returned early or never ran.
CVelmTwinText::~CVelmTwinText()
{
    for (auto& font : m_fonts) {
        if (font->cairoFace != nullptr)
            cairo_font_face_destroy(font->cairoFace);
        if (font->face != nullptr)
            FT_Done_Face(font->face);
    }
    if (m_library != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

int CVelmTwinText::FontId(bool chinese) const
{
    const size_t n = chinese ? 1 : 0;
    return n < m_fonts.size() ? m_fonts[n]->id : 0;
}

// Subsets both fonts, packs the subsets into one cluster file and adds that file and the font
// elements to the book. Call it once, before any text is laid out, since it appends to m_fonts.
// What was opened before a failure stays in the members for the destructor to release.
int CVelmTwinText::Embed(const std::vector<std::wstring>& texts)
{
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0)
        return 1;
    m_library = library;
    m_fonts.push_back(std::make_unique<Font>("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", "DejaVu Sans"));
    m_fonts.push_back(std::make_unique<Font>("/usr/share/fonts/truetype/wqy/wqy-zenhei.ttc", "WenQuanYi Zen Hei"));
    // A set gives each character once and in ascending order. The ligature is put in by hand
    // because AddLine draws it for "fi" although the texts hold only the two letters.
    std::set<wchar_t> characters{kLigatureFi};
    for (const std::wstring& text : texts)
        characters.insert(text.begin(), text.end());
    // Spaces and newlines only separate words and are not written into an English run; the gap is
    // made by the next word's x, so the subset needs no glyph for them.
    characters.erase(L' ');
    characters.erase(L'\n');

    const int clusterID = m_pages.NewID();
    std::string fonts = "<EmbeddedFontCluster ID='" + std::to_string(clusterID) + "' BaseLoc='Res/Fonts.efc'/>";
    CEFCIndexFile cluster;
    std::vector<std::vector<uint8_t>> programs;
    std::vector<std::vector<EFCPair>> pairs;
    for (size_t n = 0; n < m_fonts.size(); ++n) {
        Font& font = *m_fonts[n];
        if (FT_New_Face(library, font.path, font.clusterIndex, &font.face) != 0)
            return 1;
        // The Cairo face borrows font.face and does not take it over, so the FreeType face must
        // outlive it. Hinting is off so that outlines are not fitted to a pixel grid.
        font.cairoFace = cairo_ft_font_face_create_for_ft_face(font.face, FT_LOAD_NO_HINTING);
        // Each font holds the characters it has; DejaVu those below the
        // ideographs and the Latin ligatures (which lie above them but are
        // drawn in the English runs), the Chinese font the rest.
        std::vector<int> codes;
        std::vector<int> glyphs;
        for (wchar_t c : characters) {
            // Examples: U+0041 goes to font 0 and U+6E05 to font 1. U+FB01 lies above 0x2E80 too,
            // but the ligature test sends it to font 0.
            const bool latinLigature = c >= 0xFB00 && c <= 0xFB06;
            const bool chinese = c >= 0x2E80 && !latinLigature;
            if (chinese != (n == 1))
                continue;
            const FT_UInt glyph = FT_Get_Char_Index(font.face, static_cast<FT_ULong>(c));
            // Glyph 0 means that the font lacks the character. It is left out here, and AddLine
            // raises m_outsideSubset if a transform later needs it.
            if (glyph == 0)
                continue;
            codes.push_back(static_cast<int>(c));
            glyphs.push_back(static_cast<int>(glyph));
            // Kept characters are numbered from 3 in the order they are handed to the subsetter:
            // the first becomes 3, the fifth 7. The code pairs built below use the same 3 + i, and
            // the two must stay in step.
            font.subsetGlyph[glyph] = 3 + static_cast<int>(glyphs.size() - 1);
        }
        // The process number and the font's index keep parallel runs, and the two fonts of one
        // run, from sharing a temporary file.
        const std::string temp = "/tmp/orvia-twin-font-" + std::to_string(getpid()) + "-" + std::to_string(n) + ".ttf";
        CTrueTypeSubsetter subsetter;
        subsetter.SetOption(font.clusterIndex);
        // Widening byte by byte is right only for ASCII paths, which both of these are.
        const std::wstring wide(temp.begin(), temp.end());
        const std::wstring source(font.path, font.path + std::char_traits<char>::length(font.path));
        subsetter.SetOutputPath(wide.c_str());
        if (subsetter.LoadFont(source.c_str()) != 0)
            return 1;
        subsetter.AddGlyphs(codes.data(), glyphs.data(), static_cast<int>(codes.size()));
        if (subsetter.WriteSubset() != 0)
            return 1;
        // The subset is read into memory whole, so the temporary file can go at once instead of
        // lasting until the cluster is written.
        std::ifstream in(temp, std::ios::binary);
        programs.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        std::remove(temp.c_str());
        pairs.emplace_back();
        // Character code to subset glyph, ascending by code because the characters came out of a
        // set.
        for (size_t i = 0; i < codes.size(); ++i)
            pairs.back().push_back({static_cast<uint32_t>(codes[i]), static_cast<uint32_t>(3 + i)});
        font.id = m_pages.NewID();
        // Index counts from 1 and is fixed here, before the cluster has entries: the English font
        // is 1, the Chinese 2.
        fonts += "<Font ID='" + std::to_string(font.id) + "' FontName='" + font.name + "' FamilyName='" + font.name +
                 "' UnicodeText='true'><EmbeddedFont><Base FontName='" + font.name + "'/><FontFileEx BaseRef='" +
                 std::to_string(clusterID) + "' Index='" + std::to_string(n + 1) + "'/></EmbeddedFont></Font>";
    }
    // The entries go in by font order, to agree with the Index values already written into the
    // font elements.
    for (size_t n = 0; n < programs.size(); ++n) {
        int blob = 0, array = 0, number = 0;
        if (cluster.AddBlob({programs[n].data(), static_cast<uint32_t>(programs[n].size())}, &blob) != 0 ||
            cluster.AddPairArray({pairs[n].data(), static_cast<uint32_t>(pairs[n].size()), 1, 4}, &array) != 0 ||
            cluster.AddEntry(blob, array, &number) != 0)
            return 1;
    }
    CEosDynamicMemoryStream stream;
    if (cluster.Write(&stream) != 0)
        return 1;
    std::vector<uint8_t> bytes;
    if (stream.Open(kEosOpenRead) != 0)
        return 1;
    // The cluster is taken back out of the memory stream; a short read counts as a failure, since
    // a truncated font file would still be embedded.
    bytes.resize(static_cast<size_t>(stream.GetSize()));
    int64_t read = 0;
    if (stream.Read(bytes.data(), static_cast<int64_t>(bytes.size()), &read) != 0 ||
        read != static_cast<int64_t>(bytes.size()))
        return 1;
    stream.Close();
    // The name must equal the BaseLoc of the EmbeddedFontCluster element above.
    m_pages.Content().files.push_back({L"Res/Fonts.efc", std::move(bytes)});
    // The fonts follow the colour spaces in the public part.
    m_pages.Content().publicRes += "<Fonts>" + fonts + "</Fonts>";
    return 0;
}

// Sets one line at baseline y as a single Text unit with a TextCode for each word, while
// collecting the same glyphs for Cairo. Within a word, x stays at the run's start and pen moves
// with each glyph; every change to pen must have its counterpart in the XML, or the two sides
// drift apart.
void CVelmTwinText::AddLine(std::mt19937& random, Font& font, const std::vector<std::wstring>& words, double x,
                            double y, double size, bool chinese, uint32_t color)
{
    const double em = size * kMmPerPoint;
    std::uniform_int_distribution<int> dice(0, 11);
    std::string xml;
    std::vector<cairo_glyph_t> glyphs;
    for (const std::wstring& word : words) {
        std::string transforms;
        std::wstring kerned; // the characters with the Kerning element marked by U+0001
        double pen = x;
        // Zero stands for no kerning, as a gap before the first character would have no meaning.
        // An adjustment can fall on character 0, so its "none" is -1.
        int kerningAt = 0;
        int kerningAmount = 0;
        int adjustAt = -1;
        int adjustAmount = 0;
        if (m_varied && !chinese && word.size() >= 3 && dice(random) == 0) {
            // A position from 1 to size - 1: a word of five letters gets 1 + r % 4, thus 1 to 4.
            // One throw in twelve leads here, and the amount is in thousandths of an em.
            kerningAt = 1 + dice(random) % static_cast<int>(word.size() - 1);
            kerningAmount = dice(random) % 2 == 0 ? -80 : 60;
        }
        if (m_varied && !chinese && dice(random) == 1) {
            // Any character of the word may be widened, by 40 to 150 thousandths of an em.
            adjustAt = dice(random) % static_cast<int>(word.size());
            adjustAmount = 40 + 10 * dice(random);
        }
        // The dice are thrown all the same, so every other word of the book
        // stays as it was.
        if (!m_plainWord.empty() && word == m_plainWord) {
            kerningAt = 0;
            adjustAt = -1;
        }
        std::string runText;
        for (size_t i = 0; i < word.size(); ++i) {
            const wchar_t c = word[i];
            if (kerningAt > 0 && static_cast<int>(i) == kerningAt) {
                // The element stands before character i, and pen moves by the same amount. At 12
                // points, -80 pulls the rest of the word back by 0.08 * 4.233 = 0.339 mm.
                runText += "<Kerning>" + std::to_string(kerningAmount) + "</Kerning>";
                pen += kerningAmount * 0.001 * em;
            }
            // An "fi" becomes one glyph only if the system font has the ligature; otherwise the
            // letters are set singly.
            const bool ligature = !chinese && c == L'f' && i + 1 < word.size() && word[i + 1] == L'i' &&
                                  FT_Get_Char_Index(font.face, kLigatureFi) != 0;
            const FT_UInt glyph = FT_Get_Char_Index(font.face, ligature ? kLigatureFi : static_cast<FT_ULong>(c));
            // Only transforms name subset glyphs by number; other characters are found through
            // their codes. The test has to come before the lookups below, because operator[] would
            // insert a missing glyph as 0 and hide the gap.
            if ((ligature || static_cast<int>(i) == adjustAt) && font.subsetGlyph.count(glyph) == 0)
                m_outsideSubset = true;
            if (ligature) {
                // CodePosition counts the characters of the word, leaving out Kerning elements. In
                // "fish" the transform has position 0 and count 2, so one glyph covers both
                // letters while the text still reads "fi".
                transforms += "<CGTransform CodePosition='" + std::to_string(i) + "' CodeCount='2'><Glyphs>[" +
                              std::to_string(font.subsetGlyph[glyph]) + "]</Glyphs></CGTransform>";
            } else if (static_cast<int>(i) == adjustAt) {
                transforms += "<CGTransform CodePosition='" + std::to_string(i) + "'><Glyphs>[" +
                              std::to_string(font.subsetGlyph[glyph]) + "]</Glyphs><AdvancedPosition>[0 " +
                              std::to_string(adjustAmount) + "]</AdvancedPosition></CGTransform>";
            }
            // The system font's glyph number, since Cairo draws with the system face and not with
            // the subset.
            glyphs.push_back({glyph, pen, y});
            // Chinese glyphs step by a full em whatever their own advance, matching the
            // CharDistance written for the run.
            pen += chinese ? em : font.Advance(glyph, em);
            // A ligature's transform carries no AdvancedPosition, so pen must not move for one
            // either.
            if (static_cast<int>(i) == adjustAt && !ligature)
                pen += adjustAmount * 0.001 * em;
            runText += TwinUtf8(std::wstring(1, c));
            if (ligature) {
                runText += "i";
                // The i is already drawn. Stepping over it also drops an adjustment that was meant
                // for it.
                ++i;
                if (kerningAt == static_cast<int>(i)) // no gap inside the ligature
                    kerningAt = 0;
            }
        }
        xml += transforms + "<TextCode x='" + VelmNumber(x) + "' y='" + VelmNumber(y) + "'" +
               (chinese ? " CharDistance='" + VelmNumber(em) + "'" : std::string()) + ">" + runText + "</TextCode>";
        // The next word starts one space's advance further on, though no space is written. A
        // Chinese line arrives as one run and needs none.
        x = pen + (chinese ? 0 : font.Advance(FT_Get_Char_Index(font.face, L' '), em));
    }
    const int id = m_pages.NewID();
    m_pages.Res("Texts") += "<Text ID='" + std::to_string(id) + "' Font='" + std::to_string(font.id) + "' Size='" +
                            VelmNumber(size) + "'>" + xml + "</Text>";
    // Colour 0 takes no DrawParam, as with any unit placed without one.
    m_pages.Place(id, color == 0 ? 0 : m_pages.AddDrawParam(VelmColor(color), ""));
    // Null without a PDF or while a template is being recorded; the book's side is complete by
    // now, so the line can end here.
    cairo_t* cr = m_pages.Cairo();
    if (cr == nullptr)
        return;
    cairo_save(cr);
    cairo_set_font_face(cr, font.cairoFace);
    // The em is in millimetres because the surface's coordinates are.
    cairo_set_font_size(cr, em);
    VelmSetCairoColor(cr, color);
    cairo_show_glyphs(cr, glyphs.data(), static_cast<int>(glyphs.size()));
    cairo_restore(cr);
}

// Draws a size and a colour for each paragraph and sets its lines until the baseline passes the
// bottom margin. Without both fonts it does nothing.
void CVelmTwinText::AddParagraphs(std::mt19937& random, const std::vector<std::pair<bool, std::wstring>>& paragraphs,
                                  double top)
{
    if (m_fonts.size() < 2)
        return;
    // Margins of 12 mm: on a page of 148 x 210, text runs from x 12 to 136 and the last baseline
    // lies at 198 or above.
    const double left = 12;
    const double right = m_pages.Width() - 12;
    const double bottom = m_pages.Height() - 12;
    std::uniform_int_distribution<int> sizes(9, 14);
    std::uniform_int_distribution<int> colours(0, 5);
    double y = top;
    for (const auto& [chinese, text] : paragraphs) {
        Font& font = *m_fonts[chinese ? 1 : 0];
        const double size = sizes(random);
        const double em = size * kMmPerPoint;
        // One paragraph in six is coloured.
        const uint32_t color = colours(random) == 0 ? 0x1F4E8C : 0;
        // y is a baseline, so the first line needs room for its height below the paragraph's top.
        y += em * 1.2;
        std::vector<std::wstring> words;
        if (chinese) {
            // A Chinese line is one run of the characters that fit.
            const size_t perLine = static_cast<size_t>((right - left) / em);
            for (size_t at = 0; at < text.size() && y <= bottom; at += perLine) {
                AddLine(random, font, {text.substr(at, perLine)}, left, y, size, true, color);
                y += em * 1.5;
            }
        } else {
            const double space = font.Advance(FT_Get_Char_Index(font.face, L' '), em);
            double width = 0;
            for (const std::wstring& word : Words(text)) {
                // Measured with plain advances, before AddLine throws its dice. Kerning,
                // adjustments and ligatures can therefore make the set line end slightly off the
                // measured width.
                double w = 0;
                for (wchar_t c : word)
                    w += font.Advance(FT_Get_Char_Index(font.face, static_cast<FT_ULong>(c)), em);
                // width includes the space after each earlier word but none after the new one. An
                // empty line accepts any word, so one wider than the page still gets set.
                if (!words.empty() && left + width + w > right) {
                    AddLine(random, font, words, left, y, size, false, color);
                    y += em * 1.5;
                    words.clear();
                    width = 0;
                    // The pending word is dropped with the rest of the paragraph; words is empty
                    // here, so nothing is set after the loop.
                    if (y > bottom)
                        break;
                }
                words.push_back(word);
                width += w + space;
            }
            // The last, partly filled line, which the width test never flushes.
            if (!words.empty() && y <= bottom) {
                AddLine(random, font, words, left, y, size, false, color);
                y += em * 1.5;
            }
        }
        if (y > bottom)
            break;
    }
}

// The book writers start slices at random() % (words - 60), so this text must keep more than 60
// words.
const std::wstring& VelmEnglishText()
{
    static const std::wstring text =
        L"The ferry left the quay at first light, and the river was still the colour of pewter. Fishermen "
        L"had set their nets along the far bank, where the reeds grew tall and the water ran slow. A heron "
        L"stood in the shallows, fixed and patient, waiting for the fish to forget it was there. On the deck "
        L"an old man unfolded a map of the delta and traced the channels with his finger, naming each village "
        L"as if greeting a friend. Between the fields of rice the canals shone like strips of glass. By noon "
        L"the wind had turned, and the sails of the small boats filled all at once, a flock of white wings "
        L"leaning toward the sea. We reached the fishing town before evening. Lanterns were lit along the "
        L"harbour wall, the market sold grilled squid and sweet buns, and children ran between the stalls "
        L"with kites that would not fly. Later, when the tide came in, the whole town seemed to float. Every "
        L"window held a lamp, every lamp a reflection, and the boats knocked softly against the piers until "
        L"the last light went out.";
    return text;
}

// Must stay longer than 120 characters, for the writers take a start modulo length - 120.
const std::wstring& VelmChineseText()
{
    static const std::wstring text =
        L"清晨，渡船离开码头，河面还是一片灰白。渔民们沿着对岸撒下渔网，那里芦苇长得很高，水流得很慢。"
        L"一只白鹭站在浅水里，一动不动，耐心地等着鱼儿忘记它的存在。甲板上，一位老人展开一张三角洲的地图，"
        L"用手指沿着河道慢慢描画，每经过一个村庄，就像问候老朋友一样念出它的名字。稻田之间的水渠像一条条玻璃，"
        L"在阳光下闪闪发亮。到了中午，风向变了，小船的帆一下子全都鼓了起来，像一群白色的翅膀向大海倾斜。"
        L"傍晚之前，我们到了渔港。港口的墙边点起了灯笼，集市上卖着烤鱿鱼和甜面包，孩子们拿着飞不起来的风筝"
        L"在摊位之间奔跑。涨潮以后，整个小镇仿佛漂浮在水上。每扇窗户里都有一盏灯，每盏灯都有一个倒影，"
        L"小船轻轻地碰着码头，直到最后一盏灯熄灭。";
    return text;
}

VelmTextBookShape VelmDenseTextShape()
{
    VelmTextBookShape shape;
    shape.width = 240;
    shape.height = 340;
    shape.paragraphs = 30;
    // A word found in neither text, so a search hits only the planted places.
    shape.planted = L"Zanzibar";
    return shape;
}

// Makes each page's paragraphs from random slices, sets them, and ends both files. The same seed
// and shape give the same layout.
int WriteVelmTextBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed,
                      const VelmTextBookShape& shape)
{
    std::mt19937 random(seed);
    CVelmTwinPages pages(pdfPath, shape.width, shape.height);
    CVelmTwinText text(pages);
    text.SetPlainWord(shape.planted);
    // The planted word is embedded along with the texts, as its letters may occur in neither of
    // them.
    if (text.Embed({VelmEnglishText(), VelmChineseText(), shape.planted}) != 0)
        return 1;
    const std::vector<std::wstring> english = Words(VelmEnglishText());
    const std::wstring& chinese = VelmChineseText();
    for (int p = 0; p < pageCount; ++p) {
        // Slices of both texts in turn, from places of the seed's choosing.
        std::vector<std::pair<bool, std::wstring>> paragraphs;
        // Starts as done when there is no word to plant.
        bool planted = shape.planted.empty();
        for (int k = 0; k < shape.paragraphs; ++k) {
            // Page 0 opens in English, page 1 in Chinese, and so on in turn.
            if ((k + p) % 2 == 0) {
                // The start is at most size - 61 and a slice has at most 59 words, so the index
                // stays inside the list.
                const size_t from = random() % (english.size() - 60);
                std::wstring slice;
                // The bound is drawn anew on every step, as the books of
                // the page benchmarks were always made.
                for (size_t i = from; i < from + 30 + random() % 30; ++i) {
                    slice += (slice.empty() ? L"" : L" ") + english[i];
                    // The slice's fourth word has just been added, so the planted one becomes the
                    // fifth. A slice has at least 30 words, so this place is always reached.
                    if (!planted && i == from + 3) {
                        slice += L" " + shape.planted;
                        planted = true;
                    }
                }
                paragraphs.emplace_back(false, slice);
            } else {
                const size_t from = random() % (chinese.size() - 120);
                // 40 to 119 characters from a start of at most size - 121, which ends before the
                // text does.
                paragraphs.emplace_back(true, chinese.substr(from, 40 + random() % 80));
            }
        }
        pages.BeginPage();
        text.AddParagraphs(random, paragraphs);
        pages.EndPage();
    }
    // A page that names glyph 0 for a ligature draws another glyph than
    // its PDF twin.
    if (text.NamedGlyphOutsideSubset())
        return 2;
    // The return of 2 comes before Finish, so no book is written in that case.
    VelmBookDoc doc;
    doc.title = L"Text pages";
    return pages.Finish(velmPath, doc);
}

// Cycles through text, vector and shape pages by p % 3, all fed from one generator.
int WriteVelmMixedBook(const std::string& velmPath, const std::string& pdfPath, int pageCount, uint32_t seed,
                       const std::wstring& planted)
{
    std::mt19937 random(seed);
    CVelmTwinPages pages(pdfPath, 148, 210);
    CVelmTwinText text(pages);
    text.SetPlainWord(planted);
    if (text.Embed({VelmEnglishText(), VelmChineseText(), planted}) != 0)
        return 1;
    // Made once before the first page, since every shape page refers to it by ID.
    const int templateId = AddVelmShapeTemplate(pages);
    const std::vector<std::wstring> english = Words(VelmEnglishText());
    for (int p = 0; p < pageCount; ++p) {
        switch (p % 3) {
        case 0: {
            std::wstring slice;
            const size_t from = random() % (english.size() - 60);
            for (size_t i = from; i < from + 50; ++i) {
                slice += (slice.empty() ? L"" : L" ") + english[i];
                // Each text page has a single English slice, so no flag is needed to plant the
                // word once.
                if (!planted.empty() && i == from + 3)
                    slice += L" " + planted;
            }
            const size_t cjk = random() % (VelmChineseText().size() - 120);
            pages.BeginPage();
            text.AddParagraphs(random, {{false, slice}, {true, VelmChineseText().substr(cjk, 100)}});
            pages.EndPage();
            break;
        }
        case 1:
            // Pages 1, 4, 7 and 10 get variants 0, 1, 2 and 3; page 13 starts again at 0.
            AddVelmVectorPage(pages, random, (p / 3) % 4);
            break;
        default:
            AddVelmShapePage(pages, random, templateId);
            break;
        }
    }
    if (text.NamedGlyphOutsideSubset())
        return 2;
    VelmBookDoc doc;
    doc.title = L"Mixed pages";
    return pages.Finish(velmPath, doc);
}
