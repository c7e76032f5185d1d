#include "Classes/BookStore/Screens/BookStoreOrviaBookDetailViewController.h"

std::shared_ptr<pf::CViewController> BookStoreOrviaBookDetailViewController::makeForCell(BookListBody& cell)
{
    auto* body = dynamic_cast<BookListBodyOf<BookInformation>*>(&cell);
    if (!body || !body->bookInfo())
        return nullptr;
    auto detail = init();
    detail->setBookBody(std::static_pointer_cast<BookListBody>(cell.shared_from_this()));
    detail->setStrIdentifier(body->bookInfo()->strIdentifier.value_or(u""));
    detail->setButtonReadShowStatus(cell.buttonReadShowStatus);
    detail->setNavDelegate(cell.navDelegate());
    return detail;
}

void BookStoreOrviaBookDetailViewController::ViewDidLoad()
{
    BookStoreOrviaCloudCommonedDetailViewController::ViewDidLoad();
    fillFromRecord();
}
