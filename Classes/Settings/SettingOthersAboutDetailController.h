// The about screen, pushed from the settings root opened from the library:
// the application's version beside its label, and the copyright text of the
// string table, in two grouped sections.
//
// Main thread only.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>

// The version row: its label and the version.
class SettingOthersAboutVersionCell : public pf::CTableViewCell {
public:
    SettingOthersAboutVersionCell();
    std::shared_ptr<pf::CLabel> labelTitle;
    std::shared_ptr<pf::CLabel> labelVersion;
    const char* ClassName() const override { return "SettingOthersAboutVersionCell"; }
};

// The copyright row.
class SettingOthersAboutCopyrightCell : public pf::CTableViewCell {
public:
    SettingOthersAboutCopyrightCell();
    std::shared_ptr<pf::CLabel> labelCopyrightInfo;
    const char* ClassName() const override { return "SettingOthersAboutCopyrightCell"; }
};

class SettingOthersAboutDetailController : public pf::CViewController,
                                           public pf::ITableViewDataSource,
                                           public pf::ITableViewDelegate {
public:
    static constexpr double kVersionRowHeight = 44;
    static constexpr double kCopyrightRowHeight = 99;

    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    pf::CButton* backButton() const { return m_backButton.get(); }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }

    // Back to the settings root.
    void backToPrevious();

    int NumberOfSections(pf::CTableView&) override { return 2; }
    int NumberOfRows(pf::CTableView&, int section) override { return section == 0 || section == 1 ? 1 : 0; }
    std::u16string TitleForHeader(pf::CTableView&, int section) override;
    double HeightForRow(pf::CTableView&, const pf::CIndexPath& path) override;
    // Each row made anew whenever it is asked for.
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override { table.DeselectRow(path); }

    const char* ClassName() const override { return "SettingOthersAboutDetailController"; }

protected:
    void ViewDidLoad() override;

private:
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    pf::CSize m_popoverSize;
};
