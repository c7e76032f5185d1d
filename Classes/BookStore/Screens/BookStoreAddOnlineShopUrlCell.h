// The address row of the add-shop screens: one text field across the row.
#pragma once

#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/TableView.h"

#include <memory>
#include <string>

class BookStoreAddOnlineShopUrlCell : public pf::CTableViewCell {
public:
    explicit BookStoreAddOnlineShopUrlCell(std::string reuseIdentifier);
    pf::CTextField& textInfoContent() const { return *m_textInfoContent; }

    const char* ClassName() const override { return "BookStoreAddOnlineShopUrlCell"; }

protected:
    void LayoutSubviews() override;

private:
    std::shared_ptr<pf::CTextField> m_textInfoContent;
};
