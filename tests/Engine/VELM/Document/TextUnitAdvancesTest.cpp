#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "support/velm/VelmBookFixture.h"
#include "tools/gen/books/VelmTwinPages.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr char kDejaVu[] = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr double kMmPerPoint = 25.4 / 72;

// DejaVu Sans advances in ems.
class Advances {
public:
    Advances()
    {
        if (FT_Init_FreeType(&m_library) == 0 && FT_New_Face(m_library, kDejaVu, 0, &m_face) != 0)
            m_face = nullptr;
    }
    ~Advances()
    {
        if (m_face != nullptr)
            FT_Done_Face(m_face);
        if (m_library != nullptr)
            FT_Done_FreeType(m_library);
    }
    Advances(const Advances&) = delete;
    Advances& operator=(const Advances&) = delete;

    bool Ready() const { return m_face != nullptr; }
    double Em(wchar_t c) const
    {
        FT_Fixed advance = 0;
        FT_Get_Advance(m_face, FT_Get_Char_Index(m_face, static_cast<FT_ULong>(c)), FT_LOAD_NO_SCALE, &advance);
        return static_cast<double>(advance) / m_face->units_per_EM;
    }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// How a page's characters stand against the font's advances: for every
// step from one character's right edge to the next, within a line, the
// step less the character's advance (and the kerning written before it), in
// ems of the line's size; the size is fitted to the line when not known.
struct Agreement {
    int steps = 0;
    double worst = 0; // ems
    std::wstring where;
};

class TextUnitAdvancesTest : public VelmFileTest {
protected:
    // kernAt: the character a kerning of kern thousandths of an em stands
    // before (-1: none); sizePoints 0: fitted.
    Agreement Measure(const std::string& path, int kernAt, double kern, double sizePoints)
    {
        Agreement result;
        std::unique_ptr<CXEKVELMFile> file = Opened(path);
        IXEKDoc* opened = nullptr;
        EXPECT_EQ(file->OpenDocument(&opened, 0, nullptr), 0);
        auto* doc = dynamic_cast<CXEKDoc*>(opened);
        if (doc == nullptr)
            return result;
        CXEKPage* page = doc->GetPage(1);
        XEKTextLines lines;
        if (page != nullptr && page->GetTextLines(0, &lines) == 0) {
            for (uint32_t n = 0; n < lines.lineCount; ++n)
                MeasureLine(lines.lines[n], kernAt, kern, sizePoints, result);
            page->FreeTextLines(&lines);
        }
        if (page != nullptr)
            doc->ReleasePage(page);
        file->CloseDocument(opened);
        return result;
    }

    void MeasureLine(const XEKTextLine& line, int kernAt, double kern, double sizePoints, Agreement& result) const
    {
        const std::wstring text(line.text, static_cast<size_t>(std::max(line.length, 0)));
        // A ligature's two characters share its glyph: their steps and the
        // one after it say nothing of single advances.
        auto inLigature = [&](size_t i) {
            for (size_t k = i >= 2 ? i - 2 : 0; k <= i && k + 1 < text.size(); ++k)
                if (text[k] == L'f' && text[k + 1] == L'i')
                    return true;
            return false;
        };
        std::vector<std::pair<double, double>> steps; // (step, advance in ems)
        for (size_t i = 1; i < text.size(); ++i) {
            if (text[i] == L' ' || text[i - 1] == L' ' || inLigature(i))
                continue;
            double advance = m_advances.Em(text[i]);
            // A character's right edge is where the next one starts.
            if (static_cast<int>(i) + 1 == kernAt)
                advance += kern / 1000;
            steps.emplace_back(line.rightEdges[i] - line.rightEdges[i - 1], advance);
        }
        if (steps.empty())
            return;
        double em = sizePoints * kMmPerPoint;
        if (em <= 0) {
            double num = 0, den = 0;
            for (const auto& [step, advance] : steps) {
                num += step * advance;
                den += advance * advance;
            }
            em = den > 0 ? num / den : 0;
        }
        if (em <= 0)
            return;
        for (const auto& [step, advance] : steps) {
            ++result.steps;
            const double off = std::fabs(step / em - advance);
            if (off > result.worst) {
                result.worst = off;
                result.where = text;
            }
        }
    }

    Advances m_advances;
};

} // namespace

// The characters of a text unit stand at the font's advances, a kerning
// written in the unit moving those after it by its amount, and the
// application's help book is set so: no word of it shows a gap inside.
TEST_F(TextUnitAdvancesTest, CharactersStandAtTheFontsAdvances)
{
    ASSERT_TRUE(m_advances.Ready());
    // One unit of the builder at 12 points, "every" with or without a
    // kerning of 60 thousandths before its third character.
    auto unit = [this](bool kerned) {
        CVelmTwinPages pages("", 100, 100);
        CVelmTwinText text(pages);
        EXPECT_EQ(text.Embed({L"every shelf"}), 0);
        pages.BeginPage();
        const int id = pages.NewID();
        pages.Res("Texts") += "<Text ID='" + std::to_string(id) + "' Font='" + std::to_string(text.FontId(false)) +
                              "' Size='12'><TextCode x='10' y='20'>ev" +
                              (kerned ? std::string("<Kerning>60</Kerning>") : std::string()) +
                              "ery shelf</TextCode></Text>";
        pages.Place(id, 0);
        pages.EndPage();
        const std::string path = m_scratch.Join(kerned ? "kerned.velm" : "plain.velm");
        EXPECT_EQ(pages.Finish(path), 0);
        return path;
    };
    const struct {
        const char* name;
        std::function<std::string()> write;
        int kernAt;
        double sizePoints;
        int fewestSteps;
    } cases[] = {
        {"a unit without kerning", [&] { return unit(false); }, -1, 12, 6},
        {"a unit with kerning", [&] { return unit(true); }, 2, 12, 6},
        {"the help book's first page",
         [&] {
             const std::string path = m_scratch.Join("help.velm");
             EXPECT_EQ(WriteVelmHelpBook(path), 0);
             return path;
         },
         -1, 0, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Agreement agreement = Measure(c.write(), c.kernAt, 60, c.sizePoints);
        EXPECT_GE(agreement.steps, c.fewestSteps);
        std::string where;
        for (wchar_t ch : agreement.where)
            where += ch < 0x80 ? static_cast<char>(ch) : '?';
        EXPECT_LT(agreement.worst, 0.005) << "in \"" << where << "\"";
    }
}

} // namespace ORVIA_UNITY_ID
