// The annotations of a real book against qpdf's view of its objects: every
// page's list holds the page's Annots dictionaries in order, with their
// kinds, and each link's rectangle is the stored /Rect with its corners in
// order; every link still leads somewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Engine/PDF/Annot/AnnotList.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "support/pdf/PdfCorpusDocument.h"
#include "support/pdf/QpdfView.h"

namespace ORVIA_UNITY_ID {

namespace {

using Json = nlohmann::json;

class AnnotCorpusTest : public PdfCorpusTest {};

// The object under a "n g R" reference, or the value itself.
const Json& Resolved(const Json& objects, const Json& value)
{
    // Shared null value for references that lead nowhere; it is static because the function
    // returns a reference.
    static const Json none;
    // qpdf's JSON writes a reference as a string such as "12 0 R" and files the object under
    // "obj:12 0 R".
    if (!value.is_string() || value.get<std::string>().find(" R") == std::string::npos)
        return value;
    const auto found = objects.find("obj:" + value.get<std::string>());
    // A stream object has a "stream" member in place of "value", so a reference to one also gives
    // the null value.
    if (found == objects.end() || !found->contains("value"))
        return none;
    return (*found)["value"];
}

// Anything that is not a number counts as 0.
double Number(const Json& value) { return value.is_number() ? value.get<double>() : 0; }

TEST_P(AnnotCorpusTest, ListsHoldThePagesAnnotsAndLinksTheirRectangles)
{
    ORVIA_QPDF_VIEW_OR_SKIP(path, view);
    const std::vector<int> pages = QpdfPageObjects(path);
    ASSERT_FALSE(pages.empty());
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
    document.SetCacheLimit(4);
    const Json& objects = view.Objects();
    int links = 0;
    // Large books are checked up to page 200, so the link count at the end covers those pages
    // alone.
    const int count = std::min<int>(static_cast<int>(pages.size()), 200);
    for (int n = 1; n <= count; ++n) {
        // Page numbers start at 1 and the vector at 0; the reference is built with generation 0.
        const Json& page = Resolved(objects, Json(std::to_string(pages[size_t(n - 1)]) + " 0 R"));
        // A page without /Annots gives a null value, which the loop below treats as an empty list.
        const Json& annots = page.is_object() && page.contains("/Annots") ? Resolved(objects, page["/Annots"]) : Json();
        std::vector<const Json*> dictionaries;
        for (const Json& entry : annots.is_array() ? annots : Json::array()) {
            const Json& dict = Resolved(objects, entry);
            // Names keep their leading slash in qpdf's JSON. An entry whose /Subtype is not a name
            // is left out of the expected list.
            if (dict.is_object() && dict.contains("/Subtype") && dict["/Subtype"].is_string() &&
                dict["/Subtype"].get<std::string>().rfind('/', 0) == 0)
                dictionaries.push_back(&dict);
        }
        auto* p = static_cast<CDPKPage*>(document.GetPage(n));
        ASSERT_NE(p, nullptr) << n;
        IDPKAnnotList* list = p->GetAnnotList();
        // This also guards the loop over the dictionaries: a null list passes only when none are
        // expected, and then the loop never uses it.
        ASSERT_EQ(list != nullptr ? list->GetCount() : 0, static_cast<int>(dictionaries.size())) << "page " << n;
        __DPK_LINKINFO* records = nullptr;
        int recordCount = 0;
        if (list != nullptr) {
            ASSERT_EQ(p->GetLinks(&records, &recordCount), 1) << n;
        }
        for (size_t i = 0; i < dictionaries.size(); ++i) {
            const Json& dict = *dictionaries[i];
            IDPKAnnotation* a = list->GetAt(static_cast<unsigned>(i));
            const std::string subtype = dict["/Subtype"].get<std::string>().substr(1);
            EXPECT_EQ(a->GetKind(), CDPKAnnotation::KindOfSubtype(subtype.c_str())) << n << " " << subtype;
            if (a->GetKind() != kDPKAnnotLink || !dict.contains("/Rect"))
                continue;
            ++links;
            const Json& rect = Resolved(objects, dict["/Rect"]);
            ASSERT_TRUE(rect.is_array() && rect.size() == 4) << n;
            DPKRect r;
            a->GetRect(&r);
            // A /Rect may give any two opposite corners: [300 720 100 700] must come out as left
            // 100, right 300, bottom 700 and top 720.
            EXPECT_DOUBLE_EQ(r.left, std::min(Number(rect[0]), Number(rect[2]))) << "page " << n << " link " << i;
            EXPECT_DOUBLE_EQ(r.right, std::max(Number(rect[0]), Number(rect[2]))) << "page " << n << " link " << i;
            EXPECT_DOUBLE_EQ(r.bottom, std::min(Number(rect[1]), Number(rect[3]))) << "page " << n << " link " << i;
            EXPECT_DOUBLE_EQ(r.top, std::max(Number(rect[1]), Number(rect[3]))) << "page " << n << " link " << i;
            // The index counts all listed annotations, not just links, so the records are expected
            // to stand at the annotations' own positions.
            ASSERT_LT(static_cast<int>(i), recordCount);
            EXPECT_DOUBLE_EQ(records[i].rectangle.left, r.left);
            EXPECT_NE(records[i].actionKind, -1) << "page " << n << " link " << i;
        }
        // The records go back with the count GetLinks gave, while the page that handed them out is
        // still held.
        if (records != nullptr)
            p->FreeLinks(records, recordCount);
        document.ReleasePage(p, 0);
    }
    // Without a lower bound, a run that found no links at all would pass.
    if (std::string(GetParam()) == "cplusplus.pdf") {
        EXPECT_GT(links, 500);
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, AnnotCorpusTest, testing::Values("cplusplus.pdf", "gri.pdf", "lshort-zh-cn.pdf"),
                         PdfCorpusTestName);

} // namespace

}  // namespace ORVIA_UNITY_ID
