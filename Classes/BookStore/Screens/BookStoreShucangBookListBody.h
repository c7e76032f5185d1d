// A Shucang site's book row: downloads the entry's file from the site and
// opens the Shucang detail screen.
#pragma once

#include "Classes/BookStore/Screens/CustomStoreBookListBody.h"

class BookStoreShucangBookListBody : public CustomStoreBookListBody {
public:
    explicit BookStoreShucangBookListBody(const pf::CRect& frame) : CustomStoreBookListBody(frame) {}
    static std::shared_ptr<BookStoreShucangBookListBody> Create(const pf::CRect& frame)
    {
        return std::make_shared<BookStoreShucangBookListBody>(frame);
    }

    void onClickButton() override;
    void actionDetail() override { ShowDetail(EDetailKind::kShucang, false, std::u16string(), nullptr); }

    const char* ClassName() const override { return "BookStoreShucangBookListBody"; }
};
