// How the download queue reaches the library above it: the library screen
// installs an object of this interface, so the queue includes nothing of
// the library.
#pragma once

#include <cstdint>
#include <string>

class IBookStoreLibrary {
public:
    virtual ~IBookStoreLibrary() = default;
    // The library model's addDownloadBook: called when a download learns
    // its destination (the first record, from the store's title) and again
    // when its file is complete.
    virtual bool addDownloadBook(const std::u16string& path) = 0;
    // The library screen's group switch requested by code (no screen is
    // dismissed for it).
    virtual void didSelectGroupTableViewController(int32_t groupID, const std::u16string& groupName) = 0;
    // The library model's getDownloadBook: the path recorded for the store
    // identifier (in normalizeFileName form), or "". A library that keeps
    // no store books knows none.
    virtual std::u16string getDownloadBook(const std::u16string& /*identifier*/) { return {}; }
};
