// The store screens that start a download write the book's cover for the
// library as soon as the destination of its file is known.
#pragma once

#include <string>

class BookbodyDelegate {
public:
    virtual ~BookbodyDelegate() = default;
    // path: the book file being downloaded; the cover goes to the cover path
    // the library uses for it.
    virtual void saveCoverImage(const std::u16string& path) = 0;
};
