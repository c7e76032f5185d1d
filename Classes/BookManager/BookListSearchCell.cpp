/*
 * Builds the search row with its two transparent buttons and passes their taps to the library
 * screen through bookManager. The taps are wired in loadFromLayout, so a cell made by the
 * constructor alone has buttons that do nothing. bookManager is a plain pointer: null is allowed,
 * but it must be cleared before the screen goes away.
 */
#include "Classes/BookManager/BookListSearchCell.h"

#include "Classes/BookManager/BooksListViewController.h"

using namespace pf;

std::shared_ptr<BookListSearchCell> BookListSearchCell::loadFromLayout(bool tablet)
{
    auto cell = std::make_shared<BookListSearchCell>(tablet);
    // The layout's buttons sit under the library screen's switches, which
    // the list places over them and which answer the taps.
    std::weak_ptr<CView> weak = cell->weak_from_this();
    // The cell owns the button, so a handler holding the cell strongly would keep both alive for
    // good.
    cell->buttonSort->AddTarget(weak, kControlEventTouchUpInside, [weak](CControl&) {
        if (auto self = std::static_pointer_cast<BookListSearchCell>(weak.lock()))
            self->toggleSort();
    });
    cell->buttonSwitchView->AddTarget(weak, kControlEventTouchUpInside, [weak](CControl&) {
        if (auto self = std::static_pointer_cast<BookListSearchCell>(weak.lock()))
            self->toggleShelf();
    });
    return cell;
}

BookListSearchCell::BookListSearchCell(bool tablet) : CTableViewCell(ETableViewCellStyle::kDefault, kReuseIdentifier)
{
    SetFrame(MakeRect(0, 0, tablet ? 768 : 320, kHeight));
    buttonSort = CButton::Create(tablet ? MakeRect(600, 50, 80, 30) : MakeRect(172, 19, 80, 30));
    buttonSwitchView = CButton::Create(tablet ? MakeRect(500, 50, 80, 30) : MakeRect(40, 19, 80, 30));
    for (const auto& button : {buttonSwitchView, buttonSort}) {
        button->SetBackgroundColor(std::nullopt);
        AddSubview(button);
    }
}

void BookListSearchCell::toggleSort()
{
    if (bookManager)
        bookManager->didSelectSortingType(sorttype ? 0 : 2);
    // Flips even when no screen is set; from the initial true, successive taps ask for 0, 2, 0.
    sorttype = !sorttype;
}

void BookListSearchCell::toggleShelf()
{
    if (bookManager)
        bookManager->toggleBookShelforBookList(0);
}
