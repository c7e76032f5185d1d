// A book opened without a view, for its cover and document information
// (the library uses it when a book is imported).
//
// Main thread only.
#pragma once

#include "Classes/Kit/Scene/OrviaKitBackend.h"

#include <memory>

class OrviaKitDoc {
public:
    static std::unique_ptr<OrviaKitDoc> create();
    static void destroy(std::unique_ptr<OrviaKitDoc> doc);
    OrviaKitDoc() = default;
    ~OrviaKitDoc();
    OrviaKitDoc(const OrviaKitDoc&) = delete;
    OrviaKitDoc& operator=(const OrviaKitDoc&) = delete;

    // 0 opened, 1 failed (a wrong password too), 2 password needed, 4 no
    // engine. Each open replaces the book held.
    int32_t open(const std::u16string& path, int32_t type);
    int32_t open(const std::u16string& path, const std::u16string& password, int32_t type);
    void close();
    // rendered NO: the book's own cover picture; YES: its first page drawn
    // at the size (only formats that render pages without a view). Empty
    // without a book.
    pf::CImage getCover(bool rendered, pf::CSize size);
    std::shared_ptr<OrviaKitDocInfo> getDocInfo();

private:
    int32_t Open(const std::u16string& path, const std::optional<std::u16string>& password, int32_t type);

    int32_t _docType = 0;
    std::shared_ptr<IOrviaKitDocBackend> _doc;
};
