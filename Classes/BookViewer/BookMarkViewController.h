// The bookmarks of the open book inside the contents box, a row each with
// its title, page and date. A tap jumps to the bookmark; in editing mode
// the reader renames bookmarks in place and deletes them. The list owns no
// bookmark data: it asks its delegate for the list and reports deletions
// and selections back; title edits go to the open book's scene.
//
// Bookmarks are the kit's dictionaries, read as data: one without "title",
// "pageNo" or "date" shows empty texts there.
//
// Main thread only.
#pragma once

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Value.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class BookmarkDelegate {
public:
    virtual ~BookmarkDelegate() = default;
    virtual pf::CValue getBookMarks() = 0;
    virtual void didSelectBookmark(const pf::CValue& bookmark) = 0;
    virtual void deleteBookMark(int32_t index) = 0;
    virtual void editingBookMarkOldTitle(const std::u16string& title, int32_t index) = 0;
    virtual void back() = 0;
    // Tablets: the keyboard came (true) or went while a title is renamed;
    // the popover holding the list moves clear of it.
    virtual void placeContentsPopoverForKeyboard(bool /*keyboardShown*/) {}
};

class BookMarkViewController : public pf::CViewController,
                               public pf::ITableViewDataSource,
                               public pf::ITableViewDelegate,
                               public pf::ITextFieldDelegate {
public:
    static constexpr int kBackButtonTag = 3131;
    static constexpr int kEditButtonTag = 2121;
    static constexpr double kRowHeight = 45;
    // The inset the keyboard's room adds below the rows while editing.
    static constexpr float kEditingInset = 200;
    static constexpr const char16_t* kRefreshNotification = u"REFRESHBOOKMARK";
    static constexpr const char16_t* kDateFormat = u"yyyy-MM-dd HH:mm:ss";

    BookMarkViewController();
    ~BookMarkViewController() override;
    static std::shared_ptr<BookMarkViewController> init();

    const pf::CValue& bookmarksArray() const { return m_bookmarksArray; }
    pf::CTableView* tableView() const { return m_tableView.get(); }
    std::weak_ptr<BookmarkDelegate> delegate;
    int32_t docType = 0;
    int32_t editingIndex() const { return m_editingIndex; }
    const std::u16string& tempBookmarkTitle() const { return m_tempBookmarkTitle; }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CButton* editButton() const { return m_editButton.get(); }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    // Rows show single-line separators (while editing from 7.0 on).
    bool showsSeparators() const { return m_separators; }

    void ViewWillAppear(bool animated) override;
    void refreshData();
    void actionEdit();
    void backToPrevious();
    void scrolltobottom();
    void textFieldChanging(pf::CTextField& field);
    // Tablets: the platform's keyboard notifications, observed from init.
    void keyboardWillShow();
    void keyboardWillHide();
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
    void DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation from) override;

    // The table's data source and delegate.
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    double HeightForRow(pf::CTableView&, const pf::CIndexPath&) override { return kRowHeight; }
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                            const pf::CIndexPath& path) override;
    pf::ETableViewCellEditingStyle EditingStyleForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    // The text field's delegate.
    void DidBeginEditing(pf::CTextField& field) override;

    // A row's background position among count bookmarks: 0 single, 1 top,
    // 2 bottom, 3 middle.
    static int32_t RowPosition(int row, int count);
    // The texts of a row: the page (VELM and PDF only) and the date.
    static std::u16string PageText(const pf::CValue& bookmark, int32_t docType);
    static std::u16string DateText(const pf::CValue& bookmark);

protected:
    // The contents box's size: the popover's on tablets, the screen's on
    // phones, so the frames set when the view loads need no resizing.
    void LoadView() override;
    void ViewDidLoad() override;

private:
    int BookmarkCount() const;
    void SetEditingLook(bool editing);

    pf::CValue m_bookmarksArray = pf::CValue::Array();
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    std::shared_ptr<pf::CButton> m_editButton;
    int32_t m_editingIndex = 0;
    std::u16string m_tempBookmarkTitle;
    bool m_separators = false;
    pf::CObserverToken m_refreshObserver;
    pf::CObserverToken m_keyboardShowObserver, m_keyboardHideObserver;
};
