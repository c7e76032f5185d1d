#include "Classes/BookManager/BookShelfViewController.h"

BookShelfViewController::BookShelfViewController()
{
    setEDisplayType(kDisplayShelf);
    setNIndex(1);
}

std::shared_ptr<pf::CView> BookShelfViewController::makeBookBody(const std::shared_ptr<BookInfo>&)
{
    return pf::CView::Create();
}

void BookShelfViewController::resizeToCurrentUIInterfaceOrientation(pf::EInterfaceOrientation orientation)
{
    curInterfaceOrientation = orientation;
    View()->SetFrame(rcFrame);
}
