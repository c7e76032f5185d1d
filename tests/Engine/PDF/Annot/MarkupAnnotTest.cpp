// Markup annotations' author, dates, opacity, intent and reply type, and
// the links the list makes between annotations, pop-ups and replies.
#include "Engine/PDF/Annot/MarkupAnnot.h"

#include <gtest/gtest.h>

#include <iterator>
#include <string>

#include "support/pdf/PdfAnnotPage.h"

namespace ORVIA_UNITY_ID {

namespace {

class MarkupAnnotTest : public testing::Test {
protected:
    PdfAnnotPages pages;
};

IDPKMarkupAnnotation* Markup(IDPKAnnotList& list, unsigned index)
{
    return static_cast<IDPKMarkupAnnotation*>(list.GetAt(index)->QueryInterface(kDPKAnnotInterfaceMarkup));
}

std::wstring Text(const wchar_t* text) { return text != nullptr ? text : L"(null)"; }

TEST_F(MarkupAnnotTest, MarkupKeys)
{
    const struct {
        const char* entries;
        const wchar_t* title;
        double opacity;
        const wchar_t* created;
        int replyType;
        const wchar_t* intent;
    } cases[] = {
        {"", L"(null)", 1.0, L"(null)", 0, L"(null)"},
        {"/T(Ann)/CA 0.5/CreationDate(D:20240102)/RT/Group/IT/FreeTextCallout", L"Ann", 0.5, L"D:20240102", 1,
         L"FreeTextCallout"},
        {"/T()/CA 2/RT/Foo/IT(Callout)", L"(null)", 2, L"(null)", 0, L"(null)"},
        {"/CA -1/RT/R/CreationDate 5", L"(null)", -1, L"(null)", 0, L"(null)"},
    };
    std::string annots;
    for (const auto& c : cases)
        annots += std::string("<</Subtype/Text/Rect[0 0 1 1]") + c.entries + ">> ";
    auto list = pages.List(annots);
    ASSERT_EQ(list->GetCount(), static_cast<int>(std::size(cases)));
    for (unsigned i = 0; i < std::size(cases); ++i) {
        IDPKMarkupAnnotation* m = Markup(*list, i);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(Text(m->GetTitle()), cases[i].title) << cases[i].entries;
        EXPECT_EQ(m->GetOpacity(), cases[i].opacity) << cases[i].entries;
        EXPECT_EQ(Text(m->GetCreationDate()), cases[i].created) << cases[i].entries;
        EXPECT_EQ(m->GetReplyType(), cases[i].replyType) << cases[i].entries;
        EXPECT_EQ(Text(m->GetIntent()), cases[i].intent) << cases[i].entries;
    }
}

// Popup and IRT name numbered dictionaries of the same list; a pop-up's
// Parent leads back. A direct dictionary is only ever itself, so a direct
// Popup never binds to the first direct annotation of the list.
TEST_F(MarkupAnnotTest, TheListLinksPopupsRepliesAndParents)
{
    auto list = pages.List("20 0 R 21 0 R 22 0 R <</Subtype/Popup/Parent<</Subtype/Text>>>> "
                           "<</Subtype/Text/Popup<</Subtype/Popup>>/IRT<</Subtype/Text>>>> 23 0 R 24 0 R",
                           {{20, "<</Subtype/Text/Rect[0 0 1 1]/Popup 21 0 R>>"},
                            {21, "<</Subtype/Popup/Rect[0 0 1 1]/Parent 20 0 R/Open true>>"},
                            {22, "<</Subtype/Highlight/IRT 20 0 R/Popup 30 0 R>>"},
                            {23, "<</Subtype/Popup/Parent 23 0 R>>"},
                            {24, "<</Subtype/Ink/Popup 4 0 R/IRT 24 0 R>>"},
                            {30, "<</Subtype/Popup/Parent 22 0 R>>"}});
    ASSERT_EQ(list->GetCount(), 7);
    IDPKAnnotation* note = list->GetAt(0);
    auto* popup = static_cast<IDPKPopupAnnotation*>(list->GetAt(1)->QueryInterface(kDPKAnnotInterfacePopup));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Markup(*list, 0)->GetPopup(), list->GetAt(1));
    EXPECT_EQ(popup->GetParent(), note);
    EXPECT_TRUE(popup->GetOpen());
    // A reply to the note whose pop-up lies outside the page's Annots.
    EXPECT_EQ(Markup(*list, 2)->GetInReplyTo(), note);
    EXPECT_EQ(Markup(*list, 2)->GetPopup(), nullptr);
    // Direct dictionaries: no link, though the list holds direct ones.
    auto* directPopup = static_cast<IDPKPopupAnnotation*>(list->GetAt(3)->QueryInterface(kDPKAnnotInterfacePopup));
    EXPECT_EQ(directPopup->GetParent(), nullptr);
    EXPECT_FALSE(directPopup->GetOpen());
    EXPECT_EQ(Markup(*list, 4)->GetPopup(), nullptr);
    EXPECT_EQ(Markup(*list, 4)->GetInReplyTo(), nullptr);
    // Links to themselves, and a Popup naming something that is no
    // annotation of the list.
    auto* self = static_cast<IDPKPopupAnnotation*>(list->GetAt(5)->QueryInterface(kDPKAnnotInterfacePopup));
    EXPECT_EQ(self->GetParent(), list->GetAt(5));
    EXPECT_EQ(Markup(*list, 6)->GetInReplyTo(), list->GetAt(6));
    EXPECT_EQ(Markup(*list, 6)->GetPopup(), nullptr);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
