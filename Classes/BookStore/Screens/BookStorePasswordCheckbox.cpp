/*
 * Shows the remember-password state as one of two pictures. The constructor starts with the
 * unselected one, matching the flag's initial false, and setRemenberPassword() changes flag and
 * picture together.
 */
#include "Classes/BookStore/Screens/BookStorePasswordCheckbox.h"

BookStorePasswordCheckbox::BookStorePasswordCheckbox(const pf::CRect& frame) : pf::CView(frame)
{
    SetBackgroundColor(std::nullopt);
    m_checkboxView = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, 20, 22));
    m_checkboxView->SetImage(pf::CImage::Named(kUnselectedPicture));
    AddSubview(m_checkboxView);
}

void BookStorePasswordCheckbox::setRemenberPassword(bool remember)
{
    m_remenberPassword = remember;
    m_checkboxView->SetImage(pf::CImage::Named(remember ? kSelectedPicture : kUnselectedPicture));
}
