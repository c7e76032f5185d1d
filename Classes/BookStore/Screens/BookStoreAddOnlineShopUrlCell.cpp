/*
 * Holds one text field in a table row and fits it to the row's size at each layout.
 */
#include "Classes/BookStore/Screens/BookStoreAddOnlineShopUrlCell.h"

BookStoreAddOnlineShopUrlCell::BookStoreAddOnlineShopUrlCell(std::string reuseIdentifier)
    : pf::CTableViewCell(pf::ETableViewCellStyle::kDefault, std::move(reuseIdentifier))
{
    m_textInfoContent = pf::CTextField::Create(pf::MakeRect(10, 7, 280, 30));
    m_textInfoContent->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    AddSubview(m_textInfoContent);
}

void BookStoreAddOnlineShopUrlCell::LayoutSubviews()
{
    // The field keeps 10 points free at each side and is centred vertically: a row of 320 by 44
    // gives it x 10, y 7, width 300.
    pf::CTableViewCell::LayoutSubviews();
    const pf::CRect b = Bounds();
    m_textInfoContent->SetFrame(pf::MakeRect(10, (double(b.size.height) - 30) / 2, double(b.size.width) - 20, 30));
}
