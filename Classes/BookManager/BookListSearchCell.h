// The list's search row: the library screen's search field and switches,
// or on the recent-books group the clear button instead of the sort
// switch. Its own sort toggle alternates between the two sort choices.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/TableView.h"

#include <memory>

class BooksListLibraryScreen;

class BookListSearchCell : public pf::CTableViewCell {
public:
    static constexpr const char* kReuseIdentifier = "BookListSearchCell";
    static constexpr double kHeight = 110;

    // The layout file "BookListSearchCell" as code.
    static std::shared_ptr<BookListSearchCell> loadFromLayout(bool tablet);
    explicit BookListSearchCell(bool tablet);

    // The library screen, not kept alive.
    BooksListLibraryScreen* bookManager = nullptr;
    bool sorttype = true;
    std::shared_ptr<pf::CButton> buttonSort;
    std::shared_ptr<pf::CButton> buttonSwitchView;

    // Asks for sort choice 0, then 2, alternately.
    void toggleSort();
    // Shows the shelf.
    void toggleShelf();

    const char* ClassName() const override { return "BookListSearchCell"; }
};
