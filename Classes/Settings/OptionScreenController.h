// The one shape of the option screens: a grouped table of a few choices
// with a check mark on the row of the current value, under a header with
// the screen's title and a back button (and, on a phone, a Done button).
// A tap on an unmarked row moves the mark and reports the row's value at
// once to the screen's delegates; the screen keeps no copy of the setting,
// the marked row is its only state. The members differ in their rows, the
// values the rows stand for, the title, the cell identifier and where their
// callbacks go.
//
// Main thread only.
#pragma once

#include "Classes/Settings/PublicSettingsCell.h"
#include "Classes/Settings/SettingScreenChrome.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class COptionScreenController : public pf::CViewController,
                                public pf::ITableViewDataSource,
                                public pf::ITableViewDelegate {
public:
    // The tablet popover's size, and the table's place in it.
    static constexpr double kPopoverWidth = CSettingScreenChrome::kPopoverWidth;
    static constexpr double kPopoverHeight = CSettingScreenChrome::kPopoverHeight;
    static constexpr double kHeaderHeight = CSettingScreenChrome::kHeaderHeight;
    // How far a phone's table starts below the top from platform 7 on.
    static constexpr double kModernPhoneHeaderHeight = CSettingScreenChrome::kModernPhoneHeaderHeight;

    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }
    // The localised label of each row; built when the view loads.
    const std::vector<std::u16string>& list() const { return m_list; }
    // The marked row (always section 0); empty when no row is marked.
    const std::optional<pf::CIndexPath>& lastIndexPath() const { return m_lastIndexPath; }
    void setLastIndexPath(std::optional<pf::CIndexPath> path) { m_lastIndexPath = path; }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }
    // The header's controls, made when the view loads (no Done button on a
    // tablet).
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CButton* doneButton() const { return m_doneButton.get(); }
    pf::CView* backgroundImageView() const { return m_background.get(); }

    // The back button: the navigation controller's top screen goes.
    void backToPrevious();
    // The phone's Done button: the member's Done callback to the data
    // source; the screen does not close itself.
    virtual void doneButtonClicked() { SendDone(); }
    // The platform let the view go (memory pressure while hidden): the
    // labels and the mark go with it, and the view is made again when it
    // is shown next.
    void viewDidUnload();

    // ---- table ----
    int NumberOfSections(pf::CTableView&) override { return 1; }
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    std::u16string TitleForHeader(pf::CTableView&, int section) override;
    std::u16string TitleForFooter(pf::CTableView&, int section) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;

protected:
    // The member's label keys in row order.
    virtual std::vector<std::u16string> RowKeys() const = 0;
    // The key of the title in the screen's own header.
    virtual std::u16string TitleKey() const = 0;
    virtual std::string CellIdentifier() const = 0;
    // The member's Changed callback with the value of the row, to its
    // receivers in order.
    virtual void SendChanged(int row) = 0;
    virtual void SendDone() = 0;
    // A localised key for the section's header or footer; empty for none.
    virtual std::u16string HeaderKey() const { return {}; }
    virtual std::u16string FooterKey() const { return {}; }
    // Whether a cell gets the selected-background marking, the redraw on a
    // phone and the clear background of the common shape.
    virtual bool StylesCellsFully() const { return true; }

    void ViewDidLoad() override;
    // The labels of the row keys.
    void BuildList();
    // The table at the frame, clear and without lines unless told.
    void MakeTable(const pf::CRect& frame, bool separators);
    void SetPopoverSize(const pf::CSize& size) { m_popoverSize = size; }
    void SetBackground(pf::ViewPtr background) { m_background = std::move(background); }
    void SetTitleLabel(std::shared_ptr<pf::CLabel> label) { m_titleLabel = std::move(label); }
    void SetBackButton(std::shared_ptr<pf::CButton> button) { m_backButton = std::move(button); }

private:
    std::shared_ptr<pf::CTableView> m_tableView;
    std::vector<std::u16string> m_list;
    std::optional<pf::CIndexPath> m_lastIndexPath;
    pf::CSize m_popoverSize;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    std::shared_ptr<pf::CButton> m_doneButton;
    pf::ViewPtr m_background;
};

// A member whose callbacks go to one pair of delegates of its protocol:
// the settings root as data source, the screen that opened it as parent.
// Neither is kept alive by the screen.
template <class Delegate>
class COptionScreenWith : public COptionScreenController {
public:
    void setDelegateDataSource(std::weak_ptr<Delegate> delegate) { m_dataSource = std::move(delegate); }
    void setDelegateParentController(std::weak_ptr<Delegate> delegate) { m_parent = std::move(delegate); }
    std::shared_ptr<Delegate> delegateDataSource() const { return m_dataSource.lock(); }
    std::shared_ptr<Delegate> delegateParentController() const { return m_parent.lock(); }

protected:
    // The Changed callback to the data source and, where the member sends
    // it to both, then to the parent.
    template <class Call>
    void Tell(bool alsoParent, Call&& call)
    {
        if (auto d = m_dataSource.lock())
            call(*d);
        if (!alsoParent)
            return;
        if (auto p = m_parent.lock())
            call(*p);
    }
    template <class Call>
    void TellDataSource(Call&& call)
    {
        if (auto d = m_dataSource.lock())
            call(*d);
    }

private:
    std::weak_ptr<Delegate> m_dataSource;
    std::weak_ptr<Delegate> m_parent;
};
