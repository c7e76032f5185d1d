// A row of the get-books menu: a picture and a title.
#pragma once

#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

// Holds a menu row's picture and title, which initWithStyle creates and the owner of the table
// then fills through the accessors.
class WifiAndCodeListViewCell : public pf::CTableViewCell {
public:
    explicit WifiAndCodeListViewCell(std::string reuseIdentifier);
    static std::shared_ptr<WifiAndCodeListViewCell> initWithStyle(std::string reuseIdentifier);

    // Both accessors dereference without a check, so use them only on cells from initWithStyle.
    pf::CImageView& imageLogo() { return *m_imageLogo; }
    pf::CLabel& labelTitle() { return *m_labelTitle; }

    const char* ClassName() const override { return "WifiAndCodeListViewCell"; }

private:
    std::shared_ptr<pf::CImageView> m_imageLogo;
    std::shared_ptr<pf::CLabel> m_labelTitle;
};
