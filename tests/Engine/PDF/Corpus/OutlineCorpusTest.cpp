// Every corpus PDF's outline walked through the outline interface, against
// mutool's outline listing: the same titles at the same depths with the
// same pages.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Outline.h"
#include "support/common/Corpus.h"
#include "support/pdf/QpdfFixture.h"

namespace ORVIA_UNITY_ID {

namespace {

// mutool's lines ("|" or "+", a TAB per level, the quoted title, a TAB and
// "#page=N..." or another target) as "depth title page" lines.
std::string MutoolOutline(const std::string& listing)
{
    std::istringstream lines(listing);
    std::string out;
    std::string line;
    while (std::getline(lines, line)) {
        // The marker sits at index 0, so the count starts at 1 and ends on the index of the first
        // character that is not a tab. One tab leaves 2, written as depth 0 below; a marker with
        // two tabs leaves 3, depth 1.
        size_t tabs = 1;
        while (tabs < line.size() && line[tabs] == '\t')
            ++tabs;
        const size_t open = tabs;
        // The last quote followed by a tab closes the title, so quotes inside the title do not cut
        // it short. Lines without an opening and a closing quote add nothing to the result.
        const size_t close = line.rfind("\"\t");
        if (open >= line.size() || line[open] != '"' || close == std::string::npos || close < open)
            continue;
        std::string title;
        for (size_t i = open + 1; i < close; ++i) {
            // The backslash is dropped and the character after it taken literally, so \" becomes a
            // plain quote and is not looked at again.
            if (line[i] == '\\' && i + 1 < close)
                ++i;
            title += line[i];
        }
        const std::string target = line.substr(close + 2);
        // A target that names no page counts as page 0, and the comparison then expects 0 from
        // GetChildPage as well.
        int page = 0;
        if (std::sscanf(target.c_str(), "#page=%d", &page) != 1)
            page = 0;
        out += std::to_string(tabs - 2) + " " + title + " " + std::to_string(page) + "\n";
    }
    return out;
}

// Writes an item's line before those of its children, so the text comes out in reading order like
// the listing. The test starts it with parent 0 for the top level; deeper calls pass the serial of
// the item just written.
void Walk(IDPKOutline& outline, int parent, int depth, std::string& out)
{
    __DPK_OUTLINEINFO info{};
    // info is both result and cursor: the serial of the item found last asks for its next sibling,
    // until a call returns 0.
    for (int found = outline.GetRelatedItem(parent, &info, kDPKOutlineFirstChild); found != 0;
         found = outline.GetRelatedItem(info.serial, &info, kDPKOutlineNextSibling)) {
        char* utf8 = nullptr;
        WideToUTF8Alloc(&utf8, info.title != nullptr ? info.title : L"", -1);
        std::unique_ptr<char[]> title(utf8);
        out += std::to_string(depth) + " " + (utf8 != nullptr ? utf8 : "") + " " +
               std::to_string(outline.GetChildPage(info.serial)) + "\n";
        if (info.hasChildren != 0) {
            const __DPK_OUTLINEINFO self = info;
            Walk(outline, self.serial, depth + 1, out);
            info = self;
        }
    }
}

class OutlineCorpusTest : public testing::TestWithParam<const char*> {};

TEST_P(OutlineCorpusTest, TitlesDepthsAndPagesAsMutoolLists)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    std::string listing;
    if (RunTool("mutool", {"show", path, "outline"}, &listing) != 0)
        GTEST_SKIP() << "mutool cannot run";
    ASSERT_EQ(DPKInit(nullptr), 0);
    {
        // The block closes the document before DPKDestroy takes the engine down.
        CDPKDoc document;
        const std::wstring wide(path.begin(), path.end());
        ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
        std::string ours;
        if (IDPKOutline* outline = document.GetOutlineRoot(); outline != nullptr)
            Walk(*outline, 0, 0, ours);
        const std::string reference = MutoolOutline(listing);
        // Without this, a listing with no usable line would equal a missing outline and the test
        // would pass having compared nothing.
        EXPECT_FALSE(reference.empty());
        EXPECT_EQ(ours, reference);
    }
    DPKDestroy();
}

INSTANTIATE_TEST_SUITE_P(Corpus, OutlineCorpusTest,
                         testing::Values("cplusplus.pdf", "fullrefman.pdf", "gri.pdf", "lshort-zh-cn.pdf",
                                         "texproposal.pdf", "asymptote-manual-zh-cn.pdf", "ctex-faq.pdf", "cnbook.pdf",
                                         "asymptote-by-example-zh-cn.pdf"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // gtest takes only letters, digits and underscores in these names:
                             // gri.pdf becomes gri_pdf.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

} // namespace

}  // namespace ORVIA_UNITY_ID
