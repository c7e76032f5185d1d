// The screen listing every annotation of the open book, grouped by page,
// from which the reader goes to an annotation or deletes it. The document
// controller makes it, is its delegate and hands out the annotations page
// by page; each group is drawn as one rounded card of rows.
//
// Main thread only.
#pragma once

#include "Classes/Annotation/AnnotationObject.h"
#include "Classes/Annotation/Views/AnnotationViewCell.h"
#include "Classes/Annotation/Views/GotoAnnotationDelegate.h"
#include "Classes/Kit/Views/SceneDelegate.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>
#include <vector>

// One group: a page and its annotations, in the order the delegate gave.
struct AnnotationList {
    int32_t pagenumber = 0;
    std::shared_ptr<CMKAnnotationObjects> objs;
};

class AnnotationViewController : public pf::CViewController,
                                 public pf::ITableViewDataSource,
                                 public pf::ITableViewDelegate {
public:
    // Tags of the back and edit buttons.
    static constexpr int kBackButtonTag = 31310;
    static constexpr int kEditButtonTag = 21210;
    static constexpr double kRowHeight = 44;

    static std::shared_ptr<AnnotationViewController> Create() { return std::make_shared<AnnotationViewController>(); }

    // Both not held.
    std::weak_ptr<GotoAnnotationDelegate> delegate;
    std::weak_ptr<CMKSceneDelegate> sceneDelegate;

    // The groups, in page order.
    const std::vector<AnnotationList>& arrayAnnotation() const { return m_arrayAnnotation; }
    const std::shared_ptr<pf::CTableView>& tableView() const { return m_tableView; }
    const std::shared_ptr<pf::CLabel>& titleLabel() const { return m_titleLabel; }
    const std::shared_ptr<pf::CButton>& backButton() const { return m_backButton; }
    const std::shared_ptr<pf::CButton>& editButton() const { return m_editButton; }
    // The book's page count, from the engine.
    int32_t nTotalPageNumber = 0;
    // Set when the view loads; used by nothing else.
    float process = 0;
    // The groups have been loaded at least once.
    bool bGetAnnotationFinished() const { return m_bGetAnnotationFinished; }

    void ViewWillAppear(bool animated) override;
    // The groups loaded and the table shown again, on the run loop's next turn.
    void refreshData();
    void showAnnotation();
    void getAnnotation();
    // The kind's image in the annotation's colour; empty for kinds without one.
    pf::CImage getAnnotationImage(const std::shared_ptr<CMKAnnotationObject>& object) const;
    void backToRead();
    void actionEdit();
    // What the table shows under a section: the empty book's message.
    std::u16string titleForFooterInSection(int section) const;

    unsigned SupportedInterfaceOrientations() override;
    bool ShouldAutorotate() override { return true; }
    void DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation from) override;
    void willAnimateRotationToInterfaceOrientation(pf::EInterfaceOrientation orientation, double duration);

    // The table's data source and delegate.
    int NumberOfSections(pf::CTableView&) override;
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView&, const pf::CIndexPath& path) override;
    std::u16string TitleForHeader(pf::CTableView&, int section) override;
    void CommitEditingStyle(pf::CTableView&, pf::ETableViewCellEditingStyle style, const pf::CIndexPath& path) override;
    double HeightForRow(pf::CTableView&, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView&, const pf::CIndexPath& path) override;
    pf::ETableViewCellEditingStyle EditingStyleForRow(pf::CTableView&, const pf::CIndexPath& path) override;
    // Whether a row may be deleted now.
    bool canEditRow() const;

protected:
    void ViewDidLoad() override;

private:
    std::shared_ptr<CMKAnnotationObject> objectAt(const pf::CIndexPath& path) const;
    void layoutTable();
    void updateFooter();

    std::vector<AnnotationList> m_arrayAnnotation;
    std::shared_ptr<pf::CTableView> m_tableView;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<pf::CButton> m_backButton;
    std::shared_ptr<pf::CButton> m_editButton;
    // The footer's message, shown under the empty section.
    std::shared_ptr<pf::CLabel> m_footerLabel;
    bool m_bGetAnnotationFinished = false;
};

// Card position of a row in a group of count rows: 0 single, 1 top, 2
// bottom, 3 middle.
int32_t AnnotationCardPosition(int row, int count);
// The creation time as the list shows it: a table time
// ("yyyy-MM-dd'T'HH:mm:ss") in the plain form, any other text unchanged.
std::u16string AnnotationListTime(const std::u16string& createdTime);
