/*
 * Fills a catalogue row from its entry and starts the download of the entry's file. The item type
 * picks the word of the third line, and during a search that word is replaced by a localized one
 * and the match in the title is marked. For a download, a subclass supplies the client, and the
 * shared temporary record carries title and author to the client's handler before the request
 * starts.
 */
#include "Classes/BookStore/Screens/CustomStoreBookListBody.h"

#include "Classes/BookStore/BookStoreBookTemporaryInfo.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Graphics/Font.h"
#include "Platform/Views/Controls/Label.h"

// Types 3 to 7 have a word. For any other type the result is null, and the caller then leaves the
// third line untouched.
const char16_t* CustomStoreBookListBody::FileTypeWord(int itemtype)
{
    switch (itemtype) {
    case 3:
        return u"HTML";
    case 4:
        return u"PDF";
    case 5:
        return u"EPUB";
    case 6:
        return u"VELM";
    case 7:
        return u"TXT";
    default:
        return nullptr;
    }
}

void CustomStoreBookListBody::initContent()
{
    if (!m_bookInfo)
        return;
    SetLineText(*bookTitle(), m_bookInfo->strTitle, pf::CFont::Named("Verdana", 14),
                pf::MakeColor(0.01569, 0.01569, 0.01569), true);
    SetLineText(*bookAuthor(), m_bookInfo->strAuthor, pf::CFont::BoldSystemFont(14),
                pf::MakeColor(0.5372, 0.3961, 0.3165), true);
    if (const char16_t* word = FileTypeWord(m_bookInfo->itemtype))
        bookPublish()->SetText(word);
    // Must follow the plain texts, because it marks the title and overwrites the third line. Type
    // 5 first gets "EPUB" and then the text for BOOKTYPE_EPUB; type 7 has no key there and keeps
    // "TXT"; type 1 has no plain word and gets its text only while searching.
    if (currentSearchInfo && currentSearchInfo->searching)
        customShowText();
    ShowRecordCoverOrFetch();
}

void CustomStoreBookListBody::customShowText()
{
    if (!m_bookInfo || !currentSearchInfo)
        return;
    // These stores are searched by title only.
    if (currentSearchInfo->searchType == kSearchTitle)
        MarkFirstOccurrence(*bookTitle(), currentSearchInfo->searchText);
    const char16_t* key = nullptr;
    switch (m_bookInfo->itemtype) {
    case 1:
        key = u"BOOKTYPE_UNKNOWN";
        break;
    case 3:
        key = u"BOOKTYPE_HTML";
        break;
    case 4:
        key = u"BOOKTYPE_PDF";
        break;
    case 5:
        key = u"BOOKTYPE_EPUB";
        break;
    case 6:
        key = u"BOOKTYPE_VELM";
        break;
    default:
        break;
    }
    if (key)
        bookPublish()->SetText(pf::CBundle::Main().LocalizedString(key));
}

void CustomStoreBookListBody::changeToRead()
{
    if (m_bookInfo)
        m_bookInfo->bookExist = true;
    TakeLibraryPath();
}

void CustomStoreBookListBody::StartItemDownload(const std::shared_ptr<BookStoreBaseProtocol>& client,
                                                int32_t sessionType)
{
    // Checked before ShowDownloading, so a call that cannot start leaves the row as it was.
    if (!m_bookInfo || !client || !client->drmParse())
        return;
    ShowDownloading();
    DRMParse& handler = *client->drmParse();
    handler.setFiletype(m_bookInfo->itemtype);
    BookStoreDownloadingSessions::getCurrentDownloadSessions().addDownloadSession(
        m_bookInfo->strIdentifier.value_or(std::u16string()), sessionType, DownloadSession::kDownloadDirect, client,
        AsDownloadDelegate());
    BookStoreBookTemporaryInfo& pending = BookStoreBookTemporaryInfo::getBookTemporaryInfo();
    // The record is shared by all downloads and only title and author are set here, so values left
    // by an earlier download are cleared first.
    pending.resetBookTemporaryInfo();
    pending.setTitle(m_bookInfo->strTitle);
    pending.setAuthor(m_bookInfo->strAuthor);
    // The handler holds them until the library makes the book's record.
    handler.keepBookTemporaryInfo();
    // Comes last of the handler's steps: file type, queued session and kept title and author have
    // to be in place before the address is acted on.
    handler.HandleTriggerAgentFromString(m_bookInfo->strUrl);
    startDownBookBackShelf();
}
