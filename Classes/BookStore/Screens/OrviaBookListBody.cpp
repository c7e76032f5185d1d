/*
 * Fills a list row from its book record and opens the detail screen on a tap; without a record the
 * row is left as it was.
 */
#include "Classes/BookStore/Screens/OrviaBookListBody.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Views/Controls/Label.h"

void OrviaBookListBody::initContent()
{
    if (!m_bookInfo)
        return;
    // Colour parts are fractions of 1 here, so 0.4 is 102 of 255.
    SetLineText(*bookTitle(), m_bookInfo->strTitle, pf::CFont::BoldSystemFont(19),
                pf::MakeColor(0.01569, 0.01569, 0.01569), true);
    SetLineText(*bookAuthor(), m_bookInfo->strCreator, pf::CFont::BoldSystemFont(15),
                pf::MakeColor(0.5372, 0.3961, 0.3165), true);
    SetLineText(*bookPublish(), m_bookInfo->strPublisher, pf::CFont::BoldSystemFont(15), pf::MakeColor(0.4, 0.4, 0.4),
                true);
    // Comes after the three lines have their text.
    if (currentSearchInfo && currentSearchInfo->searching)
        customShowText();
    ShowRecordCoverOrFetch();
}

void OrviaBookListBody::actionDetail()
{
    ShowDetail(EDetailKind::kOrvia, true, pf::CBundle::Main().LocalizedString(u"BOOKLIST_BOOK_DETAIL"), nullptr);
}
