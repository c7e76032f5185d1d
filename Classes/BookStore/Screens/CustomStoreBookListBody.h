// A row of an OPDS catalogue or of the Shucang site: the entry's title,
// author and file type, its picture as cover, and a download followed
// through the queue; the subclasses start their store's download and open
// their store's detail screen.
#pragma once

#include "Classes/BookStore/Records/CustomStoreItemInformation.h"
#include "Classes/BookStore/Screens/BookListBody.h"

#include <cstdint>
#include <memory>

class BookStoreBaseProtocol;

class CustomStoreBookListBody : public BookListBodyOf<CustomStoreItemInformation> {
public:
    explicit CustomStoreBookListBody(const pf::CRect& frame) : BookListBodyOf<CustomStoreItemInformation>(frame) {}

    void initContent() override;
    void customShowText() override;
    void changeToRead() override;

    // The word of the third line for an item type (none for a type without
    // one).
    static const char16_t* FileTypeWord(int itemtype);

    const char* ClassName() const override { return "CustomStoreBookListBody"; }

protected:
    // The entry's picture is its cover.
    StoreText recordCoverUrl() const override { return m_bookInfo ? m_bookInfo->strImageUrl : StoreText(); }
    // Queues the plain download of the entry's file through the client's
    // handler, with the entry's title and author kept for the library's
    // record of this download alone.
    void StartItemDownload(const std::shared_ptr<BookStoreBaseProtocol>& client, int32_t sessionType);
};
