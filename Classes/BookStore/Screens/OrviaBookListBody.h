// A book of the library store's lists: browsed only, so its button reads
// or does nothing (the store starts no downloads); a tap opens the library
// store's detail screen.
#pragma once

#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Screens/BookListBody.h"

#include <memory>

class OrviaBookListBody : public BookListBodyOf<BookInformation> {
public:
    explicit OrviaBookListBody(const pf::CRect& frame) : BookListBodyOf<BookInformation>(frame) {}
    static std::shared_ptr<OrviaBookListBody> Create(const pf::CRect& frame)
    {
        return std::make_shared<OrviaBookListBody>(frame);
    }

    void initContent() override;
    void customShowText() override { MarkBookSearch(); }
    void actionDetail() override;

    const char* ClassName() const override { return "OrviaBookListBody"; }
};
