/*
 * Fills a Cloud book's row from its record: three text lines, the search marking while a search
 * runs, then the cover.
 */
#include "Classes/BookStore/Screens/OrviaCloudCommonedBookListBody.h"

#include "Platform/Graphics/Font.h"
#include "Platform/Views/Controls/Label.h"

void OrviaCloudCommonedBookListBody::initContent()
{
    if (!m_bookInfo)
        return;
    // No colour is passed for title and publisher; the author's is given in 0 to 255 parts.
    SetLineText(*bookTitle(), m_bookInfo->strTitle, pf::CFont::BoldSystemFont(19), std::nullopt, false);
    SetLineText(*bookAuthor(), m_bookInfo->strCreator, pf::CFont::BoldSystemFont(15), pf::MakeColor255(122, 83, 45),
                false);
    SetLineText(*bookPublish(), m_bookInfo->strPublisher, pf::CFont::BoldSystemFont(15), std::nullopt, false);
    if (currentSearchInfo && currentSearchInfo->searching)
        customShowText();
    ShowRecordCoverOrFetch();
}
