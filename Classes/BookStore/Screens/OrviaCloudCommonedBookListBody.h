// The Cloud store's book row: title, author and publisher of a Cloud
// record, its cover, and a download that the body follows through the
// queue. CloudBookListBody adds the price, the download start and the buy
// road.
#pragma once

#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Screens/BookListBody.h"

#include <memory>

class OrviaCloudCommonedBookListBody : public BookListBodyOf<BookInformation> {
public:
    explicit OrviaCloudCommonedBookListBody(const pf::CRect& frame) : BookListBodyOf<BookInformation>(frame) {}

    void initContent() override;
    void customShowText() override { MarkBookSearch(); }

    const char* ClassName() const override { return "OrviaCloudCommonedBookListBody"; }
};
