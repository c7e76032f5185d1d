// An OPDS catalogue's book row: downloads the entry's file from the
// catalogue's host and opens the OPDS detail screen.
#pragma once

#include "Classes/BookStore/Screens/CustomStoreBookListBody.h"

class BookStoreOPDSBookListBody : public CustomStoreBookListBody {
public:
    explicit BookStoreOPDSBookListBody(const pf::CRect& frame) : CustomStoreBookListBody(frame) {}
    static std::shared_ptr<BookStoreOPDSBookListBody> Create(const pf::CRect& frame)
    {
        return std::make_shared<BookStoreOPDSBookListBody>(frame);
    }

    void onClickButton() override;
    void actionDetail() override { ShowDetail(EDetailKind::kOPDS, false, std::u16string(), nullptr); }

    const char* ClassName() const override { return "BookStoreOPDSBookListBody"; }
};
