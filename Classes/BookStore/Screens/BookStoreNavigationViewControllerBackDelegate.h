// How every store screen reaches the library screen back: through the store
// container, which closes the store (back to the library, or to the group
// of downloads) or hands it a downloaded book to open.
#pragma once

#include <string>

class BookStoreNavigationViewControllerBackDelegate {
public:
    virtual ~BookStoreNavigationViewControllerBackDelegate() = default;
    virtual void flipsideViewControllerDidFinish() = 0;
    virtual void flipsideViewControllerStartLoading() = 0;
    virtual void openBookfromPath(const std::u16string& path) = 0;
};
