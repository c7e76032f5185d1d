// The books of the library store and the Cloud store, as their lists,
// searches and details give them; the store screens add the local state.
#pragma once

#include "Classes/BookStore/Records/StoreText.h"

#include <memory>

namespace pf {
class CImage;
}

// A book of the library store or the Cloud store.
class BookInformation {
public:
    virtual ~BookInformation() = default;

    StoreText strTitle = std::u16string();
    // The store's identifier of the book, sent back by its detail and order requests.
    StoreText strIdentifier = std::u16string();
    StoreText strISBN = std::u16string();
    StoreText strCreator = std::u16string();
    StoreText strPublisher = std::u16string();
    // As the store writes it.
    StoreText strPublishDate = std::u16string();
    StoreText strAbstract = std::u16string();
    StoreText strCoverUrl = std::u16string();
    // Set by a list cell once the cover has arrived, so it is fetched once.
    std::shared_ptr<pf::CImage> imageCover;
    // Where the book's file lies once it is on the device.
    StoreText strBookPath = std::u16string();
    // The fraction of the book's download done, 0 to 1.
    float progress = 0;
};

// A book of the library store's lists and searches.
class OrviaBookInformation : public BookInformation {
public:
    static constexpr int kNotOnDevice = 0;
    static constexpr int kOnDevice = 2; // opens from strBookPath
    int bookExpireDayStatus = kNotOnDevice;
};

// A book of the Cloud store.
class CloudBookInformation : public BookInformation {
public:
    // The user's copy of the book ("userBookId" of the download request).
    StoreText strBookId = std::u16string();
    StoreNumber price;
    bool hasPurchase = false;
};
