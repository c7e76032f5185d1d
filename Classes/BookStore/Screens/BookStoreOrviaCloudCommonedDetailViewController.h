// The detail shared by the library store and the Cloud store: a bar of its
// own with the title and a back button, presented in a sheet on tablets and
// pushed on phones; "read" closes it and opens the book once it has gone.
#pragma once

#include "Classes/BookStore/Records/BookInformation.h"
#include "Classes/BookStore/Screens/BookStoreBookDetailViewController.h"

#include <memory>

class BookStoreOrviaCloudCommonedDetailViewController : public BookStoreBookDetailViewController {
public:
    // The record of the cell.
    std::shared_ptr<BookInformation> record() const;
    // The header bar: picture, title, back button.
    void initHeader();
    pf::CImageView* header() const { return m_header.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    // "read" for state 2.
    void onclickButton() override;

    const char* ClassName() const override { return "BookStoreOrviaCloudCommonedDetailViewController"; }

protected:
    // The detail of the book a library-store or Cloud cell shows.
    template <class Detail>
    static std::shared_ptr<pf::CViewController> makeForRecordCell(BookListBody& cell)
    {
        auto* body = dynamic_cast<BookListBodyOf<BookInformation>*>(&cell);
        if (!body || !body->bookInfo())
            return nullptr;
        auto detail = Detail::init();
        detail->setBookBody(std::static_pointer_cast<BookListBody>(cell.shared_from_this()));
        detail->setStrIdentifier(body->bookInfo()->strIdentifier.value_or(u""));
        detail->setButtonReadShowStatus(cell.buttonReadShowStatus);
        detail->setNavDelegate(cell.navDelegate());
        return detail;
    }
    void ViewDidLoad() override;
    // The fields from the record, the button as the cell shows it, and the
    // running download followed.
    void fillFromRecord();

private:
    std::shared_ptr<pf::CButton> m_backButton;
};
