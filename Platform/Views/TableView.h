// A scrolling list of sections and rows. Cells are asked of the data source
// only for the rows in view and are reused by identifier: a table scrolled
// through holds at most the visible cells plus one spare per identifier.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/ScrollView.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace pf {

class CTableView;

struct CIndexPath {
    int section = 0;
    int row = 0;

    auto operator<=>(const CIndexPath&) const = default;
};

enum class ETableViewCellStyle { kDefault, kValue1, kValue2, kSubtitle };
enum class ETableViewCellAccessory { kNone, kDisclosureIndicator, kDetailDisclosureButton, kCheckmark };
enum class ETableViewCellEditingStyle { kNone, kDelete, kInsert };
// Grouped tables set their sections apart and inset their rows; where a row
// scrolled to comes to rest.
enum class ETableViewStyle { kPlain, kGrouped };
enum class ETableViewScrollPosition { kTop, kMiddle, kBottom };

class CTableViewCell : public CView {
public:
    CTableViewCell(ETableViewCellStyle style, std::string reuseIdentifier);
    static std::shared_ptr<CTableViewCell> Create(ETableViewCellStyle style, std::string reuseIdentifier)
    {
        return std::make_shared<CTableViewCell>(style, std::move(reuseIdentifier));
    }

    ETableViewCellStyle Style() const { return m_style; }
    const std::string& ReuseIdentifier() const { return m_reuseIdentifier; }
    CLabel& TextLabel() { return *m_text; }
    // Null in the default style.
    CLabel* DetailTextLabel() { return m_detail.get(); }
    CImageView& ImageView() { return *m_image; }
    ETableViewCellAccessory accessory = ETableViewCellAccessory::kNone;
    bool IsSelected() const { return m_selected; }
    void SetSelected(bool selected);

    // ---- selection look (editing lists) ----
    // None: a selected row draws no highlight (rows that mark their own
    // selection while a list is edited); blue: the highlight.
    static constexpr int kSelectionStyleNone = 0;
    static constexpr int kSelectionStyleBlue = 1;
    int selectionStyle = kSelectionStyleBlue;

    // ---- row reordering ----
    // The grip at the right of a row that may move while its table is
    // edited; a finger dragging it moves the row. Hidden otherwise.
    static constexpr double kReorderControlWidth = 38;
    CView* ReorderControl() const { return m_reorder.get(); }
    bool ShowsReorderControl() const { return m_reorder && !m_reorder->IsHidden(); }

    // ---- the delete control ----
    // The round red minus at the left of a row while its table is edited
    // and the table delegate's editing style for the row is delete. A tap
    // turns it and shows the row's Delete button; hidden otherwise.
    static constexpr double kDeleteControlWidth = 44;
    static constexpr const char* kDeleteControlPicture = "TableViewDeleteControl.png";
    static constexpr const char* kDeleteControlTurnedPicture = "TableViewDeleteControlTurned.png";
    CButton* DeleteControl() const { return m_deleteControl.get(); }
    bool ShowsDeleteControl() const { return m_deleteControl && !m_deleteControl->IsHidden(); }
    // The cell's own picture and texts move right of the control while it
    // shows; a cell that places its subviews itself makes room on its own.
    bool shouldIndentWhileEditing = true;

    const char* ClassName() const override { return "CTableViewCell"; }

protected:
    void LayoutSubviews() override;
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    ETableViewCellStyle m_style;
    std::string m_reuseIdentifier;
    std::shared_ptr<CLabel> m_text;
    std::shared_ptr<CLabel> m_detail;
    std::shared_ptr<CImageView> m_image;
    bool m_selected = false;
    // Row reordering: made the first time the table shows it.
    friend class CTableView;
    void SetShowsReorderControl(bool shown, const std::function<void(CGestureRecognizer&)>& dragged);
    ViewPtr m_reorder;
    // The delete control: made the first time the table shows it; turned
    // while the row's Delete button shows.
    void SetShowsDeleteControl(bool shown, const std::function<void()>& tapped);
    void TurnDeleteControl(bool turned);
    std::shared_ptr<CButton> m_deleteControl;
};

class ITableViewDataSource {
public:
    virtual ~ITableViewDataSource() = default;
    virtual int NumberOfSections(CTableView&) { return 1; }
    virtual int NumberOfRows(CTableView&, int section) = 0;
    virtual std::shared_ptr<CTableViewCell> CellForRow(CTableView&, const CIndexPath&) = 0;
    virtual std::u16string TitleForHeader(CTableView&, int /*section*/) { return {}; }
    // A note under the section's rows; empty for none.
    virtual std::u16string TitleForFooter(CTableView&, int /*section*/) { return {}; }
    virtual void CommitEditingStyle(CTableView&, ETableViewCellEditingStyle, const CIndexPath&) {}
    // ---- row reordering ----
    // Whether the row shows a reorder control while the table is edited.
    virtual bool CanMoveRow(CTableView&, const CIndexPath&) { return false; }
    // A row was dragged from one place to another: the data source moves
    // its entry; the table then asks for its rows again.
    virtual void MoveRow(CTableView&, const CIndexPath& /*from*/, const CIndexPath& /*to*/) {}
};

class ITableViewDelegate : public IScrollViewDelegate {
public:
    // Negative: the table's row height.
    virtual double HeightForRow(CTableView&, const CIndexPath&) { return -1; }
    // Negative: the table's header height for a titled section, else 0.
    virtual double HeightForHeader(CTableView&, int /*section*/) { return -1; }
    virtual void WillDisplayCell(CTableView&, CTableViewCell&, const CIndexPath&) {}
    virtual void DidSelectRow(CTableView&, const CIndexPath&) {}
    virtual ETableViewCellEditingStyle EditingStyleForRow(CTableView&, const CIndexPath&)
    {
        return ETableViewCellEditingStyle::kDelete;
    }
    // ---- editing lists ----
    // Before a tapped row is selected: false leaves it unselected and
    // sends no DidSelectRow.
    virtual bool WillSelectRow(CTableView&, const CIndexPath&) { return true; }
    // ---- row reordering ----
    // Where a dragged row lands when it is let go over the proposed row;
    // returning the source puts it back.
    virtual CIndexPath TargetIndexPathForMove(CTableView&, const CIndexPath& /*from*/, const CIndexPath& proposed)
    {
        return proposed;
    }
};

class CTableView : public CScrollView {
public:
    explicit CTableView(const CRect& frame = CRect{});
    static std::shared_ptr<CTableView> Create(const CRect& frame = CRect{})
    {
        auto view = std::make_shared<CTableView>(frame);
        view->Init();
        return view;
    }

    // ---- grouped style and scrolling to a row ----
    // A grouped table keeps kGroupedInset above every section and insets its
    // rows by it from both sides, so the cards of a group stand apart.
    static constexpr double kGroupedInset = 10;
    static std::shared_ptr<CTableView> Create(const CRect& frame, ETableViewStyle style)
    {
        auto view = Create(frame);
        view->m_style = style;
        if (style == ETableViewStyle::kGrouped)
            view->SetBackgroundColor(MakeColor(0.86, 0.87, 0.89));
        return view;
    }
    ETableViewStyle Style() const { return m_style; }
    // Scrolls so the row rests at the position, within the content; a row
    // that does not exist scrolls nothing.
    void ScrollToRow(const CIndexPath& path, ETableViewScrollPosition position, bool animated);

    // Both kept weakly; the delegate is also the scroll view's delegate.
    void SetDataSource(std::weak_ptr<ITableViewDataSource> dataSource);
    void SetTableDelegate(std::weak_ptr<ITableViewDelegate> delegate);

    double rowHeight = 44;
    double sectionHeaderHeight = 22;
    // The height of a section's footer note, when it has one.
    double sectionFooterHeight = 44;
    bool allowsSelection = true;
    bool IsEditing() const { return m_editing; }
    void SetEditing(bool editing);

    // A view above the first section that scrolls with the rows: it keeps
    // its height and takes the table's width; null removes it.
    void SetTableHeaderView(const ViewPtr& view);
    const ViewPtr& TableHeaderView() const { return m_tableHeader; }
    // A view below the last section that scrolls with the rows: it keeps its
    // height (hidden or not) and takes the table's width; null removes it.
    void SetTableFooterView(const ViewPtr& view);
    const ViewPtr& TableFooterView() const { return m_tableFooter; }

    // A spare cell of the identifier, or null.
    std::shared_ptr<CTableViewCell> DequeueReusableCell(const std::string& identifier);
    // Asks the data source again for everything.
    void ReloadData();
    // Takes the rows out, which the data source must have dropped already;
    // counts that do not add up reload the table whole (and log).
    void DeleteRows(const std::vector<CIndexPath>& paths);

    int NumberOfSections() const { return int(m_sections.size()); }
    int NumberOfRows(int section) const;
    CRect RectForRow(const CIndexPath& path) const;
    CRect RectForHeader(int section) const;
    // The title bar of a section in view, or null (untitled or scrolled away).
    CView* HeaderViewForSection(int section) const;
    // The note under a section's rows; null without one or out of view.
    CRect RectForFooter(int section) const;
    CView* FooterViewForSection(int section) const;
    // The row under a point of the content, if any.
    bool IndexPathForPoint(const CPoint& point, CIndexPath* path) const;
    // The cells on screen, by index path.
    const std::map<CIndexPath, std::shared_ptr<CTableViewCell>>& VisibleCells() const { return m_visible; }
    CTableViewCell* CellForRow(const CIndexPath& path) const;
    // Spare cells held for reuse, all identifiers together.
    size_t ReusePoolSize() const;

    void SelectRow(const CIndexPath& path);
    void DeselectRow(const CIndexPath& path);

    // ---- editing lists ----
    // A status-bar tap scrolls to the top; the list shows no scroll bar.
    bool scrollsToTop = true;
    bool showsVerticalScrollIndicator = true;
    // One section asked for again; headless, every section is measured
    // again with it (the rows of the others keep their cells' contents).
    void ReloadSection(int section);
    // The row's top to the top of the table, as far as the content allows.
    // A row that does not exist does nothing.
    void ScrollToRowAtTop(const CIndexPath& path, bool animated);

    // ---- row reordering ----
    // While a row is dragged by its reorder control: where it started.
    bool IsReordering() const { return m_reorderFrom.has_value(); }
    // The row a point of the content would drop a dragged row on: the row
    // under it, else the nearest row above or below all rows.
    bool ProposedIndexPathForPoint(const CPoint& point, CIndexPath* path) const;
    // ---- swipe to delete ----
    // Where the table allows it, a row swiped from right to left by at
    // least kSwipeDistance shows a Delete button at its right end, when the
    // delegate's editing style for the row is delete (editing or not: the
    // delegate decides). The button commits the deletion through the data
    // source. A tap elsewhere on the table (which selects nothing), a
    // scroll or a reload puts the button away.
    bool allowsSwipeToDelete = false;
    static constexpr double kSwipeDistance = 30;
    static constexpr const char* kDeleteButtonPicture = "TableViewDeleteButton.png";
    // The row whose Delete button shows, by a swipe or its delete control.
    std::optional<CIndexPath> SwipedRow() const { return m_swipedRow; }
    CButton* DeleteConfirmationButton() const { return m_deleteButton.get(); }
    void HideDeleteConfirmation();
    // While a Delete button shows, a touch anywhere else in the table is
    // the table's own (it only puts the button away): a control of another
    // row does not act on it.
    CView* HitTest(const CPoint& point) override;

    const char* ClassName() const override { return "CTableView"; }

protected:
    void LayoutSubviews() override;
    void ContentOffsetChanged() override
    {
        HideDeleteConfirmation();
        Tile();
    }
    // The recognizers, once the table is shared (a subclass's Create).
    void Init();

private:
    struct CSection {
        double headerTop = 0, headerHeight = 0;
        std::vector<double> rowTops; // with the end of the last row after them
        double footerHeight = 0;     // below the rows
    };
    void Measure();
    // Lays the footer view below y and sets the content's height.
    void PlaceFooter(double y);
    void Tile();
    void Recycle(const std::shared_ptr<CTableViewCell>& cell);
    void TileHeaders(ITableViewDataSource* source);
    void Tapped(CGestureRecognizer& tap);

    std::weak_ptr<ITableViewDataSource> m_dataSource;
    std::weak_ptr<ITableViewDelegate> m_tableDelegate;
    std::vector<CSection> m_sections;
    std::map<CIndexPath, std::shared_ptr<CTableViewCell>> m_visible;
    std::map<std::string, std::vector<std::shared_ptr<CTableViewCell>>> m_pool;
    std::map<int, std::shared_ptr<CView>> m_headers;
    std::map<int, std::shared_ptr<CView>> m_footers;
    void TileFooters(ITableViewDataSource* source);
    std::shared_ptr<CTapGestureRecognizer> m_tap;
    ViewPtr m_tableHeader;
    ViewPtr m_tableFooter;
    bool m_editing = false;
    bool m_tiling = false;
    ETableViewStyle m_style = ETableViewStyle::kPlain;
    // ---- row reordering ----
    void ShowReorderControl(CTableViewCell& cell, const CIndexPath& path, ITableViewDataSource* source);
    // ---- the delete control ----
    void ShowDeleteControl(CTableViewCell& cell, const CIndexPath& path, ITableViewDelegate* delegate);
    void DeleteControlTapped(const CTableViewCell& cell);
    bool PathOfVisibleCell(const CTableViewCell& cell, CIndexPath* path) const;
    void ReorderDragged(CGestureRecognizer& pan);
    std::optional<CIndexPath> m_reorderFrom;
    std::shared_ptr<CTableViewCell> m_reorderCell;
    double m_reorderGrab = 0; // the finger below the dragged row's top

    // ---- swipe to delete ----
    void AttachSwipe(CTableViewCell& cell);
    bool MaySwipe(const CTableViewCell& cell, CIndexPath* path) const;
    void RowSwiped(CTableViewCell& cell, CGestureRecognizer& pan);
    void ShowDeleteConfirmation(CTableViewCell& cell, const CIndexPath& path);
    void CommitSwipedDelete();
    std::optional<CIndexPath> m_swipedRow;
    std::shared_ptr<CButton> m_deleteButton;
};

} // namespace pf
