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
    void ViewDidLoad() override;
    // The fields from the record, the button as the cell shows it, and the
    // running download followed.
    void fillFromRecord();

private:
    std::shared_ptr<pf::CButton> m_backButton;
};
