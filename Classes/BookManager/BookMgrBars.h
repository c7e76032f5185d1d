// The library screen's navigation bar and tool bar views in the least form
// the library screen needs: the group title, the edit button and its phone
// picture, the shelf page label, and on tablets the custom group strip.
// Their buttons and layout come with the bars' own screens.
#pragma once

#include "Classes/BookManager/BookMgrCustomGroupView.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/View.h"

#include <memory>

class BookManagerViewController;

class BookMgrNavigationBarView : public pf::CView {
public:
    explicit BookMgrNavigationBarView(const pf::CRect& frame);

    BookManagerViewController* bookManger = nullptr;
    std::shared_ptr<pf::CLabel> groupTitleLabel;
    std::shared_ptr<pf::CButton> editButton;
    std::shared_ptr<pf::CImageView> editImageInIphone;

    const char* ClassName() const override { return "BookMgrNavigationBarView"; }
};

class BookMgrToolBarView : public pf::CView {
public:
    // withGroupStrip: the tablet's bar, which carries the strip.
    BookMgrToolBarView(const pf::CRect& frame, bool withGroupStrip);

    BookManagerViewController* bookManger = nullptr;
    // The shelf's page text.
    std::shared_ptr<pf::CView> bookshelfInfo;
    std::shared_ptr<pf::CLabel> labelPage;
    // Tablets only; null on phones.
    std::shared_ptr<BookMgrCustomGroupView> customGroupView;

    void resetCustomBookGroupStatus(const BookGroupList* groups, int32_t selected);
    void resetButtonSelected(int32_t groupID);

    const char* ClassName() const override { return "BookMgrToolBarView"; }
};
