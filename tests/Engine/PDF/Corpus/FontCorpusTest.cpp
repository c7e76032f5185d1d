// Real documents' fonts: every font dictionary of five corpus books loads,
// and a listing of each (kind, embedded, subset, ToUnicode) agrees with
// pdffonts object by object; the shown strings of two books, decoded with
// MapCode, give the characters pdftotext gives. The documents are opened by
// the engine's file parser.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/PDF/Font/Font.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"
#include "Engine/PDF/Parser/Lexer.h"
#include "Engine/Render/Font/FontCache.h"
#include "Engine/Render/Font/FontRegistry.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfEngineScope.h"
#include "support/pdf/PdfOpenedFile.h"

namespace ORVIA_UNITY_ID {

namespace {

// Checks loaded fonts against external tools: a command's standard output is parsed into a map
// keyed by object number or character, the engine fills a map of the same shape, and the test
// compares the two. One fixture owns the open document and a cache of loaded fonts, and a derived
// one adds page walking and content scanning on top of it. OpenDocument has to succeed before
// anything else touches the parser. Command failures show only as empty output, since errors and
// exit codes are dropped, so each test first asserts that the tool's map is not empty.
std::string Run(const std::string& command)
{
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return out;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    pclose(pipe);
    return out;
}

// One font as both sides describe it. The kind stays -1 when the type words of a listing are not
// in the table.
struct FontRow {
    int kind = -1;
    bool embedded = false;
    bool subset = false;
    bool toUnicode = false;
    bool operator==(const FontRow& o) const
    {
        return kind == o.kind && embedded == o.embedded && subset == o.subset && toUnicode == o.toUnicode;
    }
};

// Lets GoogleTest print both rows in readable form when EXPECT_EQ fails.
std::ostream& operator<<(std::ostream& out, const FontRow& r)
{
    return out << "{kind " << r.kind << ", emb " << r.embedded << ", sub " << r.subset << ", uni " << r.toUnicode
               << "}";
}

// pdffonts' rows by object number: name (may hold spaces), type words,
// encoding, emb, sub, uni, object number, generation.
std::map<int, FontRow> PdffontsRows(const std::string& path)
{
    // The numbers are compared directly with what GetKind returns, so they must stay in step with
    // the engine's font kind values.
    static const std::map<std::string, int> kinds = {
        {"Type 1", 1}, {"Type 1C", 2}, {"Type 3", 3}, {"TrueType", 4}, {"CID Type 0", 5}, {"CID Type 0C", 6},
        {"CID TrueType", 7}};
    std::map<int, FontRow> rows;
    std::istringstream lines(Run("pdffonts '" + path + "' 2>/dev/null"));
    std::string line;
    int lineNumber = 0;
    while (std::getline(lines, line)) {
        // The first two lines are the column titles and the rule of dashes.
        if (++lineNumber <= 2)
            continue;
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // Six columns follow the type (encoding, emb, sub, uni, object, generation), so with one
        // word each for name and type a row has at least 8 words. Columns are counted from the end
        // because spaces in the name shift everything counted from the front.
        if (w.size() < 8)
            continue;
        FontRow row;
        // The longest run of words before the encoding that names a type.
        for (size_t words = 3; words >= 1 && row.kind < 0; --words) {
            // Longest first, because "CID TrueType" also ends in "TrueType" and a one-word try
            // would give 4 instead of 7. For "ABCDEF+CMR10 Type 1C Builtin yes yes no 12 0" there
            // are 9 words: three type words would need 10, so two are tried, w[1] and w[2], which
            // give "Type 1C" and kind 2.
            if (w.size() < words + 7)
                continue;
            std::string type;
            for (size_t i = w.size() - 6 - words; i < w.size() - 6; ++i)
                type += (type.empty() ? "" : " ") + w[i];
            const auto kind = kinds.find(type);
            if (kind != kinds.end())
                row.kind = kind->second;
        }
        row.embedded = w[w.size() - 5] == "yes";
        row.subset = w[w.size() - 4] == "yes";
        row.toUnicode = w[w.size() - 3] == "yes";
        // The object number is the next to last word, the generation the last. The number alone is
        // the key, so a font listed twice keeps its last row.
        rows[std::stoi(w[w.size() - 2])] = row;
    }
    return rows;
}

class FontCorpusTest : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        // The registry is handed over before FreeType starts and before any document gets the
        // cache.
        cache.SetRegistry(&registry);
        cache.InitFreeType();
    }
    void TearDown() override
    {
        // Order matters: fonts are released while the program map and the parser they were loaded
        // with still exist, and the cache gives up its faces only after the fonts and the document
        // are gone.
        fonts.clear();
        direct.clear();
        programs.Clear();
        file.reset();
        cache.ReleaseFaces();
    }
    bool OpenDocument(const std::string& document)
    {
        file = std::make_unique<PdfOpenedFile>(document);
        if (!file->parser.IsOk())
            return false;
        // Must come before the first FontOf call, so that fonts load with the cache in place.
        file->parser.SetFontCache(&cache);
        return true;
    }
    CDPKParser& Parser() { return file->parser; }
    // The numbers of the objects in use, with their generations.
    std::vector<std::pair<int, int>> Objects()
    {
        std::vector<std::pair<int, int>> objects;
        // Object 0 heads the free list in a PDF cross-reference table and never holds an object,
        // so the walk starts at 1.
        for (int32_t number = 1; number < Parser().GetSize(); ++number) {
            const DPKXrefEntry* entry = Parser().GetXrefEntry(number);
            if (entry != nullptr && (entry->type == DPKXrefEntry::kInUse || entry->type == DPKXrefEntry::kCompressed))
                objects.push_back({number, entry->generation});
        }
        return objects;
    }
    // The font of the object number, loaded once.
    CDPKFont* FontOf(const CDPKValue& value)
    {
        int number = 0, generation = 0;
        const bool isRef = value.GetRef(number, generation);
        // Only references can be found again. A direct dictionary has no number to look up and is
        // loaded anew on each call.
        const auto found = isRef ? fonts.find(number) : fonts.end();
        if (found != fonts.end())
            return found->second.get();
        CDPKValue dict;
        CDPKValue::Resolve(dict, value, &Parser());
        if (!dict.IsDict())
            return nullptr;
        CDPKFont* font = CDPKFont::Load(&Parser(), "F", &programs, 0, value, dict);
        if (font == nullptr)
            return nullptr;
        // The reference taken here is the one that Releaser drops when the map entry goes.
        font->AddRef();
        // Direct fonts get the keys -1, -2 and so on from the size of the list before the push, so
        // they cannot collide with object numbers.
        const int key = isRef ? number : -int(direct.size()) - 1;
        if (!isRef)
            direct.push_back(dict);
        fonts[key].reset(font);
        return font;
    }

    struct Releaser {
        void operator()(CDPKFont* font) const { font->Release(); }
    };
    // Declared first, so the engine is set up before the other members are built and torn down
    // after them.
    PdfEngineScope engine{ORVIA_PDF_RESOURCE_ROOT};
    CFontRegistry registry;
    CFontCache cache;
    std::unique_ptr<PdfOpenedFile> file;
    CDPKFontProgramMap programs;
    std::map<int, std::unique_ptr<CDPKFont, Releaser>> fonts;
    // Holds the dictionaries of fonts given directly; its size also supplies their next key.
    std::vector<CDPKValue> direct;
};

TEST_P(FontCorpusTest, EveryFontLoadsAndAgreesWithPdffonts)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    ASSERT_TRUE(OpenDocument(path));
    const std::map<int, FontRow> expected = PdffontsRows(path);
    ASSERT_FALSE(expected.empty()) << "pdffonts lists nothing";

    std::map<int, FontRow> ours;
    for (const auto& [number, generation] : Objects()) {
        CDPKValue value;
        Parser().LoadObject(value, number, generation);
        CDPKValue type, subtype, baseFont;
        DPKFontDictGet(type, value, DPKNames::Type);
        // CIDFonts are skipped because they are descendants of a Type0 font, and pdffonts lists
        // just the composite font.
        DPKFontDictGet(subtype, value, DPKNames::Subtype);
        if (!DPKIsNameValue(type, "Font") || DPKIsNameValue(subtype, "CIDFontType0") ||
            DPKIsNameValue(subtype, "CIDFontType2"))
            continue;
        // The font is requested by reference, not by the loaded value, so that it is cached under
        // its object number.
        CDPKValue reference;
        reference.SetRef(number, generation);
        CDPKFont* font = FontOf(reference);
        ASSERT_NE(font, nullptr) << number;
        // A Type 3 font has no font program, so it is accepted even when it does not report itself
        // as loaded.
        EXPECT_TRUE(font->IsLoaded() || font->GetKind() == kDPKFontType3) << number;
        DPKFontDictGet(baseFont, value, DPKNames::BaseFont);
        FontRow row;
        row.kind = font->GetKind();
        // Type 3 glyphs are drawn by the document's own procedures.
        row.embedded = font->IsEmbedded() || font->GetKind() == kDPKFontType3;
        row.subset = baseFont.IsName() && CDPKFont::HasSubsetTag(baseFont.GetName());
        // A tag with no name after it ("ABCDEE+") is a tag by our rule;
        // pdffonts wants a name behind it.
        if (baseFont.IsName() && std::strlen(baseFont.GetName()) == 7)
            row.subset = false;
        row.toUnicode = font->HasToUnicode();
        ours[number] = row;
        if (font->IsEmbedded() && font->GetKind() != kDPKFontType3) {
            EXPECT_GT(font->GetProgramLength(), 0) << number;
        }
    }
    // Runs from the pdffonts rows only: a font we find that pdffonts does not list, such as one no
    // page uses, is no failure.
    for (const auto& [number, row] : expected) {
        const auto found = ours.find(number);
        ASSERT_NE(found, ours.end()) << "object " << number;
        EXPECT_EQ(found->second, row) << "object " << number;
    }
}

std::string TestName(const ::testing::TestParamInfo<const char*>& info)
{
    std::string out;
    // GoogleTest allows only letters, digits and underscores in parameter names, so
    // "lshort-zh-cn.pdf" becomes "lshort_zh_cn".
    for (const char* p = info.param; *p != '\0' && *p != '.'; ++p)
        out += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return out;
}

INSTANTIATE_TEST_SUITE_P(Books, FontCorpusTest,
                         ::testing::Values("lshort-zh-cn.pdf", "cnbook.pdf", "ctex-faq.pdf", "texproposal.pdf",
                                           "cplusplus.pdf"),
                         TestName);

// Shown text: Tf, Tj, TJ, ' and " of every page's content (form XObjects
// are not entered), each string decoded code by code with MapCode.
class FontTextCorpusTest : public FontCorpusTest {
protected:
    // Appends the pages below node in document order. The depth limit ends the recursion when Kids
    // entries form a loop.
    void CollectPages(const CDPKValue& node, int depth, std::vector<CDPKValue>& pages)
    {
        CDPKValue type, kids;
        DPKFontDictGet(type, node, DPKNames::Type);
        if (DPKIsNameValue(type, "Page")) {
            pages.push_back(node);
            return;
        }
        DPKFontDictGet(kids, node, DPKNames::Kids);
        const CDPKArray* array = kids.GetArray();
        if (array == nullptr || depth > 32)
            return;
        for (int i = 0; i < array->GetCount(); ++i) {
            CDPKValue kid;
            array->GetAt(kid, i);
            CollectPages(kid, depth + 1, pages);
        }
    }
    std::vector<CDPKValue> Pages()
    {
        std::vector<CDPKValue> pages;
        CDPKValue catalog, root;
        Parser().LoadObject(catalog, Parser().GetRootNumber(), Parser().GetRootGeneration());
        DPKFontDictGet(root, catalog, DPKNames::Pages);
        CollectPages(root, 0, pages);
        return pages;
    }
    // The page's Font resource dictionary, inherited along Parent.
    CDPKValue PageFonts(const CDPKValue& page)
    {
        CDPKValue node = page;
        // The nearest Resources dictionary wins even if it has no Font entry, as resources are
        // replaced and not merged along the tree. The limit of 32 ends a loop of Parent links.
        for (int depth = 0; depth < 32 && node.IsDict(); ++depth) {
            CDPKValue resources, fontDict, parent;
            DPKFontDictGet(resources, node, DPKNames::Resources);
            if (resources.IsDict()) {
                DPKFontDictGet(fontDict, resources, DPKNames::Font);
                return fontDict;
            }
            DPKFontDictGet(parent, node, DPKNames::Parent);
            node = parent;
        }
        return CDPKValue();
    }
    void Show(CDPKFont* font, const CDPKValue& string, std::map<uint32_t, int>& characters)
    {
        const CDPKString* text = string.GetString();
        // TJ arrays mix strings with spacing numbers; the numbers have no string and end here, as
        // does text shown without a usable font.
        if (font == nullptr || text == nullptr)
            return;
        const uint8_t* bytes = text->GetBytes();
        int left = text->GetLength();
        while (left > 0) {
            uint32_t code = 0, unicode[8] = {};
            int count = 0;
            double advance, w1y, vx, vy;
            const int used =
                font->MapCode(bytes, left, &code, unicode, 8, &count, &advance, &w1y, &vx, &vy, nullptr, nullptr);
            // A code must consume at least one byte or the loop would not end. On failure the
            // assertion leaves only Show, so the rest of this string is skipped while the test
            // goes on, marked as failed.
            ASSERT_GE(used, 1);
            for (int i = 0; i < count; ++i) {
                uint32_t c = unicode[i];
                // UTF-16 pairs of ToUnicode values count as one character.
                if (c >= 0xD800 && c < 0xDC00 && i + 1 < count && unicode[i + 1] >= 0xDC00 && unicode[i + 1] < 0xE000) {
                    // For D835 DC00 this gives 0x10000 + (0x35 << 10) + 0 = 0x1D400.
                    c = 0x10000 + ((c - 0xD800) << 10) + (unicode[i + 1] - 0xDC00);
                    ++i;
                }
                // Control characters and spaces are not counted, because pdftotext makes up spaces
                // and line breaks from the layout. PdftotextCharacters must apply the same filter.
                if (c > 32 && c != 0xA0 && c != 0x3000)
                    ++characters[c];
            }
            bytes += used;
            left -= used;
        }
    }
    std::map<uint32_t, int> OurCharacters()
    {
        std::map<uint32_t, int> characters;
        for (const CDPKValue& page : Pages()) {
            const CDPKValue fontDict = PageFonts(page);
            CDPKValue contents;
            DPKFontDictGet(contents, page, DPKNames::Contents);
            // A single stream is wrapped in an array of one, so the lexer gets the same shape as
            // for a page with several content streams.
            if (contents.IsStream()) {
                CDPKValue array;
                CDPKArray::Create(array, &Parser(), 0, 0, 0);
                array.GetArray()->Append(contents);
                contents = array;
            }
            CDPKLexer* lexer = CDPKLexer::CreateForContents(contents, Parser().GetNamePool());
            if (lexer == nullptr)
                continue;
            lexer->AddRef();
            // Starts empty for each page, so text before the first Tf is not counted.
            CDPKFont* font = nullptr;
            std::vector<CDPKValue> operands;
            bool inArray = false;
            // Kept apart from the operands and emptied only by the next opening bracket, so its
            // elements are still there when TJ arrives.
            std::vector<CDPKValue> array;
            for (;;) {
                CDPKValue token;
                lexer->NextToken(token);
                if (token.GetTag() == kDPKTagEndOfInput)
                    break;
                if (token.GetMarker() == kDPKMarkerArrayOpen) {
                    inArray = true;
                    array.clear();
                    continue;
                }
                if (token.GetMarker() == kDPKMarkerArrayClose) {
                    inArray = false;
                    // One marker stands for the whole array, so the array takes a single place
                    // among the operands.
                    operands.push_back(CDPKValue::Marker(kDPKMarkerArrayOpen));
                    continue;
                }
                if (inArray) {
                    array.push_back(token);
                    continue;
                }
                const char* keyword = token.GetKeyword();
                if (keyword == nullptr) {
                    operands.push_back(token);
                    continue;
                }
                const std::string op = keyword;
                // Operands are counted from the end: in "/F1 12 Tf" the size is last and the name
                // just before it.
                if (op == "Tf" && operands.size() >= 2 && operands[operands.size() - 2].IsName()) {
                    const CDPKDict* fonts = fontDict.GetDict();
                    CDPKValue value;
                    // The raw entry keeps its reference, which lets FontOf find an already loaded
                    // font by number.
                    if (fonts != nullptr)
                        fonts->GetRaw(value, operands[operands.size() - 2].GetName());
                    font = value.IsNone() || value.IsNull() ? nullptr : FontOf(value);
                } else if ((op == "Tj" || op == "'" || op == "\"") && !operands.empty()) {
                    // The string is the last operand for all three operators, also for the double
                    // quote, which takes two spacing numbers before it.
                    Show(font, operands.back(), characters);
                } else if (op == "TJ") {
                    for (const CDPKValue& element : array)
                        Show(font, element, characters);
                }
                operands.clear();
            }
            lexer->Release();
        }
        return characters;
    }
};

std::map<uint32_t, int> PdftotextCharacters(const std::string& path)
{
    const std::string text = Run("pdftotext -enc UTF-8 '" + path + "' - 2>/dev/null");
    std::map<uint32_t, int> characters;
    for (size_t i = 0; i < text.size();) {
        const auto b = uint8_t(text[i]);
        uint32_t c = b;
        // The lead byte gives the sequence length, and the mask below keeps its payload bits. E4
        // B8 AD has n = 3 and mask 0x0F: 4, then 0x138, then 0x4E2D.
        int n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        if (n > 1) {
            c = b & (0x3F >> (n - 1));
            // The size check keeps a sequence cut off at the end of the output from reading past
            // it.
            for (int k = 1; k < n && i + size_t(k) < text.size(); ++k)
                c = (c << 6) | (uint8_t(text[i + size_t(k)]) & 0x3F);
        }
        i += size_t(n);
        if (c > 32 && c != 0xA0 && c != 0x3000)
            ++characters[c];
    }
    return characters;
}

TEST_P(FontTextCorpusTest, ShownCharactersAgreeWithPdftotext)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    ASSERT_TRUE(OpenDocument(path));
    const std::map<uint32_t, int> ours = OurCharacters();
    const std::map<uint32_t, int> theirs = PdftotextCharacters(path);
    ASSERT_FALSE(theirs.empty());
    long common = 0, ourTotal = 0, theirTotal = 0;
    for (const auto& [c, n] : ours) {
        ourTotal += n;
        const auto found = theirs.find(c);
        // Counts the overlap regardless of order: a character seen 5 times by us and 3 times by
        // pdftotext adds 3.
        if (found != theirs.end())
            common += std::min(n, found->second);
    }
    for (const auto& [c, n] : theirs)
        theirTotal += n;
    std::vector<std::pair<int, uint32_t>> missing;
    for (const auto& [c, n] : theirs) {
        const auto found = ours.find(c);
        const int lack = n - (found != ours.end() ? found->second : 0);
        if (lack > 0)
            missing.push_back({lack, c});
    }
    // Sorting through reverse iterators puts the largest shortfall first, so the report names the
    // 12 worst characters.
    std::sort(missing.rbegin(), missing.rend());
    std::ostringstream report;
    for (size_t i = 0; i < missing.size() && i < 12; ++i)
        report << " U+" << std::hex << missing[i].second << std::dec << " x" << missing[i].first;
    // This bound catches characters we lose, the next one characters we add or decode wrongly.
    // Both are needed, as either alone would accept an error in the other direction.
    EXPECT_GE(double(common), 0.99 * double(theirTotal)) << "ours " << ourTotal << ", pdftotext " << theirTotal
                                                          << ", most missing:" << report.str();
    EXPECT_GE(double(common), 0.99 * double(ourTotal)) << "ours " << ourTotal << ", pdftotext " << theirTotal;
}

INSTANTIATE_TEST_SUITE_P(Books, FontTextCorpusTest, ::testing::Values("lshort-zh-cn.pdf", "cplusplus.pdf"), TestName);

} // namespace

}  // namespace ORVIA_UNITY_ID
