// The contents box: the reading screen's navigator, three tabs over one
// area (the catalog, the annotation list of VELM and PDF books, the
// bookmark list). Its lists are built when its view first loads; it
// forwards what they ask and report to the reading screen, its delegate.
//
// Main thread only.
#pragma once

#include "Classes/BookViewer/BookMarkViewController.h"
#include "Classes/BookViewer/ReadingCatalogViewController.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class ReadingContentsDelegate {
public:
    virtual ~ReadingContentsDelegate() = default;
    // The kit's annotation list screen, or null.
    virtual std::shared_ptr<pf::CViewController> getAnnotationTableViewController() = 0;
    virtual pf::CValue getOutline() = 0;
    virtual std::optional<std::u16string> getCurrentCatalogTitle() = 0;
    virtual void generateOutline() = 0;
    virtual void deleteOutline() = 0;
    virtual pf::CValue getBookMarks() = 0;
    virtual void deleteBookMark(int32_t index) = 0;
    virtual void editingBookMarkOldTitle(const std::u16string& title, int32_t index) = 0;
    // A catalog entry or a bookmark: the remembered jump.
    virtual void didSelectPage(const pf::CValue& entry) = 0;
    virtual void dismissReadingContents() = 0;
    // Tablets: the box's popover moves clear of the keyboard (true) or
    // back when it goes.
    virtual void placeContentsPopoverForKeyboard(bool /*keyboardShown*/) {}
};

class ReadingContentsViewController : public pf::CViewController, public CatalogDelegate, public BookmarkDelegate {
public:
    static constexpr int kCatalogButtonTag = 20001;
    static constexpr int kBookMarkButtonTag = 20002;
    static constexpr int kAnnButtonTag = 20003;
    static constexpr double kButtonWidth = 91;
    static constexpr double kButtonHeight = 34;
    // The tablet's popover size.
    static constexpr double kPopoverWidth = 290;
    static constexpr double kPopoverHeight = 388;
    // The back action's return to the book on phones.
    static constexpr double kBackToReadDelay = 0.5;
    static constexpr const char16_t* kOrientationNotification = u"READINGVIEWORIENTATIONCHANGNOTIFICATION";
    static constexpr const char16_t* kDismissNotification = u"DISSMISSVIEWNOTIFICATION";

    ReadingContentsViewController() = default;
    ~ReadingContentsViewController() override;
    static std::shared_ptr<ReadingContentsViewController> init();

    int32_t docType = 0;
    // Not held.
    std::weak_ptr<ReadingContentsDelegate> delegate;
    bool HasAnnotationTab() const { return docType == 0 || docType == 1; }

    void initViewControllers();
    void initViewForiPad();
    void initViewForiPhone();
    void showCatalogView(pf::CButton& button);
    void showBookMarkView(pf::CButton& button);
    void showAnnView(pf::CButton& button);
    void backToRead();
    void dismissAnnView();
    void ViewWillAppear(bool animated) override;
    unsigned SupportedInterfaceOrientations() override;
    bool ShouldAutorotate() override;

    // The lists and the frame pieces of the phone's layout.
    const std::shared_ptr<pf::CNavigationController>& catalogViewController() const { return m_catalog; }
    const std::shared_ptr<pf::CNavigationController>& bookMarkViewController() const { return m_bookMarks; }
    const std::shared_ptr<pf::CViewController>& annViewController() const { return m_ann; }
    ReadingCatalogViewController* catalogList() const { return m_catalogList.get(); }
    BookMarkViewController* bookMarkList() const { return m_bookMarkList.get(); }
    pf::CButton* TabButton(int tag) const;
    const std::shared_ptr<pf::CImageView>& topView() const { return m_topView; }
    const std::shared_ptr<pf::CImageView>& middleView() const { return m_middleView; }
    const std::shared_ptr<pf::CImageView>& bottomView() const { return m_bottomView; }

    // The phone's distance of the buttons' top edge from the view's bottom.
    static double PhoneButtonDistance(double screenHeight, bool statusBarShown);
    // The bold font of a tab's title: the size given, or the largest
    // smaller one at which the title fits the button.
    static pf::CFont TabTitleFont(const std::u16string& title, double size);

    // CatalogDelegate and BookmarkDelegate: forwarded to the delegate.
    void back() override;
    pf::CValue getOutline() override;
    std::optional<std::u16string> getCurrentCatalogTitle() override;
    int32_t getDocType() override { return docType; }
    void generateOutline() override;
    void deleteOutline() override;
    void didSelectPage(const pf::CValue& entry) override;
    pf::CValue getBookMarks() override;
    void didSelectBookmark(const pf::CValue& bookmark) override;
    void deleteBookMark(int32_t index) override;
    void editingBookMarkOldTitle(const std::u16string& title, int32_t index) override;
    void placeContentsPopoverForKeyboard(bool keyboardShown) override;

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    std::shared_ptr<pf::CButton> TabButtonMade(const char* image, const char* highlight, std::u16string_view titleKey,
                                               int tag, void (ReadingContentsViewController::*action)(pf::CButton&));
    void Chosen(const pf::CValue& entry);
    void DismissBox();

    std::shared_ptr<pf::CNavigationController> m_catalog;
    std::shared_ptr<pf::CNavigationController> m_bookMarks;
    std::shared_ptr<pf::CViewController> m_ann;
    std::shared_ptr<ReadingCatalogViewController> m_catalogList;
    std::shared_ptr<BookMarkViewController> m_bookMarkList;
    std::shared_ptr<pf::CImageView> m_topView, m_middleView, m_bottomView;
    pf::CObserverToken m_dismissObserver;
};
