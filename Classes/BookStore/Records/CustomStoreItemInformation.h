// The entries of OPDS and Shucang feeds and their further links.
#pragma once

#include "Classes/BookStore/Records/StoreText.h"

#include <memory>
#include <vector>

namespace pf {
class CImage;
}

// A titled link.
class CustomStoreLinkInformation {
public:
    virtual ~CustomStoreLinkInformation() = default;
    StoreText strTitle = std::u16string();
    StoreText strUrl = std::u16string();
};

// One entry of an OPDS or Shucang feed; strUrl is what opening it follows.
class CustomStoreItemInformation : public CustomStoreLinkInformation {
public:
    StoreText strContent = std::u16string();
    StoreText strAuthor = std::u16string();
    // What the entry leads to, as the feed readers decide from its links;
    // 0 until a link sets it.
    int itemtype = 0;
    StoreText strImageUrl = std::u16string();
    StoreText strCoverUrl = std::u16string();
    // Also names the downloaded file.
    StoreText strIdentifier = std::u16string();
    std::shared_ptr<pf::CImage> imageCover;
    std::vector<std::shared_ptr<CustomStoreLinkInformation>> arrayLinks;
    bool bookExist = false;
    StoreText strBookPath;
    float progress = 0;
};
