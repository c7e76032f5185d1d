/*
 * Builds the strip as two sibling containers, the page view with the label and pointers and the
 * group view with the button, leaving frames and pictures unset.
 */
#include "Classes/BookManager/BookShelfInfoView.h"

using namespace pf;

BookShelfInfoView::BookShelfInfoView(const CRect& frame) : CView(frame)
{
    SetBackgroundColor(std::nullopt);
    bookGroupView = CView::Create();
    bookShelfPageView = CView::Create();
    labelPage = CLabel::Create();
    labelPage->SetBackgroundColor(std::nullopt);
    pointerToUpImageView = std::make_shared<CImageView>(CRect{});
    pointerToDownImageView = std::make_shared<CImageView>(CRect{});
    buttonGroup = CButton::Create();
    bookShelfPageView->AddSubview(labelPage);
    bookShelfPageView->AddSubview(pointerToUpImageView);
    bookShelfPageView->AddSubview(pointerToDownImageView);
    bookGroupView->AddSubview(buttonGroup);
    AddSubview(bookGroupView);
    // Added last, so the page view lies over the group view where they overlap.
    AddSubview(bookShelfPageView);
}

void BookShelfInfoView::setPageNumberText(const std::u16string& text) { labelPage->SetText(text); }
