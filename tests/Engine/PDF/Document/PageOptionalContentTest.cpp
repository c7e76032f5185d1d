// The optional-content properties a page resolves when it loads.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"

namespace ORVIA_UNITY_ID {

namespace {

// Groups g1 (on), g2 (off) and g3 (on) are objects 5, 6 and 7; object 8 is
// a group the catalog does not list.
const std::string kCatalog = "/OCProperties<</OCGs[5 0 R 6 0 R 7 0 R]/D<</OFF[6 0 R]>>>>";
const std::vector<std::pair<int, std::string>> kGroups = {
    {5, "<</Type/OCG/Name(g1)>>"},
    {6, "<</Type/OCG/Name(g2)>>"},
    {7, "<</Type/OCG/Name(g3)>>"},
    {8, "<</Type/OCG/Name(stray)>>"},
};

class PageOptionalContentTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DPKInit(nullptr), 0); }
    void TearDown() override
    {
        // The document has to go before DPKDestroy. Left to the member's own destructor it would
        // be freed after TearDown, with the engine already shut down.
        document.reset();
        DPKDestroy();
    }

    // The page's entries, each as "name:shared/groups=visible".
    std::string Entries(const std::string& resources, const std::string& nodeResources = "")
    {
        PdfTestPage page{""};
        page.resources = resources;
        // With nodeResources empty the last argument is an empty string, so no /Resources key is
        // added outside the page itself.
        folder.WriteFile("oc.pdf", PdfPagesFile({page}, kCatalog, kGroups,
                                                nodeResources.empty() ? "" : "/Resources " + nodeResources));
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("oc.pdf");
        EXPECT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
        // GetPage counts from 1, so this is the file's sole page. The cast relies on the interface
        // id handing back a CDPKPage.
        auto* pageObject = static_cast<CDPKPage*>(document->GetPage(1)->GetInterface(kDPKPageInterfaceObject));
        EXPECT_EQ(pageObject->Load(), 1);
        // The dictionary's order is its own; the entries are compared sorted.
        std::vector<std::string> entries;
        for (const CDPKPageOCEntry& entry : pageObject->OptionalContentEntries()) {
            // A shared entry prints "ocg" and its membership is not touched; otherwise the number
            // of groups the membership kept is printed. Every entry ends in a space, so the
            // expected strings do too: "a:ocg=on b:ocg=off ".
            entries.push_back(std::string(entry.propertyName) + ":" +
                              (entry.shared ? "ocg" : std::to_string(entry.membership->groups.size())) +
                              (entry.IsVisible(document->OptionalContent()) ? "=on " : "=off "));
        }
        std::sort(entries.begin(), entries.end());
        std::string text;
        for (const std::string& entry : entries)
            text += entry;
        return text;
    }
    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

TEST_F(PageOptionalContentTest, PropertiesResolve)
{
    // The number after "m:" counts the groups that resolved: of objects 5, 8 and 7, the unlisted 8
    // is dropped, which leaves 2, both on, so AllOn holds. AnyOff over 5 and 7 is hidden because
    // neither is off. With VE, AllOn over 5 alone would show the content, but /Not 5 hides it.
    const struct {
        const char* name;
        std::string properties;
        std::string entries;
    } cases[] = {
        {"groups by reference", "<</a 5 0 R/b 6 0 R>>", "a:ocg=on b:ocg=off "},
        {"a direct group is ignored", "<</a<</Type/OCG/Name(x)>>/b 7 0 R>>", "b:ocg=on "},
        {"a group not in OCProperties", "<</a 8 0 R>>", ""},
        {"membership without P is AnyOn", "<</m<</Type/OCMD/OCGs[5 0 R 6 0 R]>>>>", "m:2=on "},
        {"AllOn over an undefined group", "<</m<</Type/OCMD/OCGs[5 0 R 8 0 R 7 0 R]/P/AllOn>>>>", "m:2=on "},
        {"AllOff", "<</m<</Type/OCMD/OCGs[6 0 R]/P/AllOff>>>>", "m:1=on "},
        {"AnyOff", "<</m<</Type/OCMD/OCGs[5 0 R 7 0 R]/P/AnyOff>>>>", "m:2=off "},
        {"VE decides over P", "<</m<</Type/OCMD/OCGs[5 0 R]/P/AllOn/VE[/Not 5 0 R]>>>>", "m:1=off "},
        {"empty OCGs", "<</m<</Type/OCMD/OCGs[]>>>>", ""},
        {"no Type", "<</a<</Name(x)>>/b 5 0 R>>", "b:ocg=on "},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Entries("<</Properties" + c.properties + ">>"), c.entries) << c.name;
        // Each case writes oc.pdf again, so the document opened from it is released first.
        document.reset();
    }
}

TEST_F(PageOptionalContentTest, InheritedPropertiesAreNotRead)
{
    // The same dictionary in the page's own resources would give "a:ocg=on ", so the empty result
    // shows that the node's Properties are not consulted.
    EXPECT_EQ(Entries("", "<</Properties<</a 5 0 R>>>>"), "");
}

} // namespace

}  // namespace ORVIA_UNITY_ID
