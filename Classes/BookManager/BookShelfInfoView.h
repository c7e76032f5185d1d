// The page and group strip of the library toolbar under the shelf: a page
// label, the up and down pointers, the group button and the group and page
// views. Only the page text is ever set; the rest are kept for the toolbar.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <memory>
#include <string>

class BookShelfInfoView : public pf::CView {
public:
    explicit BookShelfInfoView(const pf::CRect& frame = pf::CRect{});

    std::shared_ptr<pf::CLabel> labelPage;
    std::shared_ptr<pf::CImageView> pointerToUpImageView;
    std::shared_ptr<pf::CImageView> pointerToDownImageView;
    std::shared_ptr<pf::CButton> buttonGroup;
    pf::ViewPtr bookGroupView;
    pf::ViewPtr bookShelfPageView;

    void setPageNumberText(const std::u16string& text);
    void drawPointerImage() {}
    void setGroupText(const std::u16string&) {}
    void resetRect(const pf::CRect&) {}

    const char* ClassName() const override { return "BookShelfInfoView"; }
};
