/*
 * Stacks sections of rows down the content and keeps cells just for the rows near the bounds.
 * Measure asks the data source and delegate for counts and heights and stores the top of each row;
 * Tile works from those tops, pooling cells that left and fetching those that came in. Measuring
 * must therefore come before tiling, and changed data needs ReloadData. m_visible, from path to
 * cell, also serves selection, reordering and swipes. A single Delete button moves from cell to
 * cell, and m_swipedRow is set while it shows.
 */
#include "Platform/Views/TableView.h"

#include "Platform/Foundation/Log.h"
#include "Platform/Views/Controls/Control.h"

#include <algorithm>
#include <cmath>

namespace pf {

// ---- cell ----

CTableViewCell::CTableViewCell(ETableViewCellStyle style, std::string reuseIdentifier)
    : CView(MakeRect(0, 0, 320, 44)), m_style(style), m_reuseIdentifier(std::move(reuseIdentifier))
{
    SetBackgroundColor(WhiteColor());
    SetAutoresizingMask(kAutoresizingFlexibleWidth);
    m_image = std::make_shared<CImageView>();
    m_text = CLabel::Create();
    m_text->SetBackgroundColor(std::nullopt);
    m_text->SetFont(CFont::BoldSystemFont(style == ETableViewCellStyle::kDefault ? 20 : 17));
    AddSubview(m_image);
    AddSubview(m_text);
    // The default style gets no detail label: m_detail stays null, and LayoutSubviews leaves it
    // alone for that style.
    if (style != ETableViewCellStyle::kDefault) {
        m_detail = CLabel::Create();
        m_detail->SetBackgroundColor(std::nullopt);
        const bool subtitle = style == ETableViewCellStyle::kSubtitle;
        m_detail->SetFont(CFont::SystemFont(subtitle ? 14 : 17));
        m_detail->SetTextColor(subtitle ? MakeColor(0.5, 0.5, 0.5) : MakeColor255(56, 84, 135));
        if (style == ETableViewCellStyle::kValue1) {
            m_detail->SetTextAlignment(ETextAlignment::kRight);
        }
        AddSubview(m_detail);
    }
}

void CTableViewCell::SetSelected(bool selected)
{
    m_selected = selected;
    SetNeedsDisplay();
}

void CTableViewCell::LayoutSubviews()
{
    const CSize size = Bounds().size;
    const double pad = 10;
    // The minus control takes a strip at the left, and image and texts move over to make room for
    // it.
    const double indent = shouldIndentWhileEditing && ShowsDeleteControl() ? kDeleteControlWidth : 0;
    double left = indent + pad;
    if (m_image->Image().IsValid()) {
        const CSize is = m_image->Image().Size();
        m_image->SetFrame(MakeRect(indent, (size.height - is.height) / 2, is.width, is.height));
        left = indent + is.width + pad;
    } else {
        m_image->SetFrame(CRect{});
    }
    // An accessory takes 20 points more at the right. In a cell 320 wide with no image or indent,
    // the text runs from 10 to 310, or to 290 with a mark.
    const double right = size.width - pad - (accessory == ETableViewCellAccessory::kNone ? 0 : 20);
    // Indent, image and accessory together can be wider than a narrow cell, so the width is kept
    // from going negative.
    const double width = std::max(0.0, right - left);
    switch (m_style) {
    case ETableViewCellStyle::kSubtitle:
        m_text->SetFrame(MakeRect(left, 2, width, size.height * 0.55));
        m_detail->SetFrame(MakeRect(left, size.height * 0.55, width, size.height * 0.4));
        break;
    case ETableViewCellStyle::kValue1:
    case ETableViewCellStyle::kValue2:
        m_text->SetFrame(MakeRect(left, 0, width / 2, size.height));
        m_detail->SetFrame(MakeRect(left + width / 2, 0, width / 2, size.height));
        break;
    default:
        m_text->SetFrame(MakeRect(left, 0, width, size.height));
        break;
    }
}

void CTableViewCell::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect b = Bounds();
    // Painted before the hairline and the mark, which would otherwise be covered by the fill.
    if (m_selected && selectionStyle != kSelectionStyleNone) {
        context.SetFillColor(MakeColor255(5, 140, 245));
        context.FillRect(b);
    }
    // Our flat look: a hairline under the row and a plain accessory mark.
    context.SetFillColor(MakeColor(0.88, 0.88, 0.88));
    context.FillRect(MakeRect(MinX(b), MaxY(b) - 1, Width(b), 1));
    if (accessory != ETableViewCellAccessory::kNone) {
        context.SetStrokeColor(MakeColor(0.5, 0.5, 0.5));
        context.SetLineWidth(2);
        // The checkmark spans 22 to 11 points from the right edge and the other mark 19 to 14,
        // both inside the 30 points LayoutSubviews keeps free of text.
        const double x = MaxX(b) - 16, y = MidY(b);
        context.BeginPath();
        if (accessory == ETableViewCellAccessory::kCheckmark) {
            context.MoveToPoint(x - 6, y);
            context.AddLineToPoint(x - 2, y + 4);
            context.AddLineToPoint(x + 5, y - 5);
        } else {
            context.MoveToPoint(x - 3, y - 5);
            context.AddLineToPoint(x + 2, y);
            context.AddLineToPoint(x - 3, y + 5);
        }
        context.StrokePath();
    }
}

// ---- table ----

CTableView::CTableView(const CRect& frame) : CScrollView(frame) { SetBackgroundColor(WhiteColor()); }

void CTableView::Init()
{
    // Adds the pan and pinch recognizers first; the tap recognizer joins them after.
    CScrollView::Init();
    m_tap = std::make_shared<CTapGestureRecognizer>();
    std::weak_ptr<CView> weak = weak_from_this();
    m_tap->SetAction([weak](CGestureRecognizer& tap) {
        if (auto self = std::static_pointer_cast<CTableView>(weak.lock())) {
            self->Tapped(tap);
        }
    });
    // A touch on a control in a row (a field, a button) is the control's:
    // the table does not take it as a row's selection.
    m_tap->SetShouldReceiveTouch([weak](CGestureRecognizer&, CPoint point) {
        const auto self = weak.lock();
        // Climbs from the deepest view hit up to the table, so a touch on a label inside a button
        // still counts as the button's.
        for (CView* hit = self ? self->HitTest(point) : nullptr; hit && hit != self.get(); hit = hit->Superview()) {
            if (dynamic_cast<CControl*>(hit)) {
                return false;
            }
        }
        return true;
    });
    AddGestureRecognizer(m_tap);
}

void CTableView::SetDataSource(std::weak_ptr<ITableViewDataSource> dataSource)
{
    m_dataSource = std::move(dataSource);
    SetNeedsLayout();
}

// The same object becomes the scroll delegate too, so scrolling and zooming reach it as well. Both
// references are weak: the caller has to keep the delegate alive.
void CTableView::SetTableDelegate(std::weak_ptr<ITableViewDelegate> delegate)
{
    m_tableDelegate = delegate;
    SetDelegate(std::weak_ptr<IScrollViewDelegate>(delegate.lock()));
    SetNeedsLayout();
}

void CTableView::SetEditing(bool editing)
{
    m_editing = editing;
    HideDeleteConfirmation();
    // Rows on screen show or hide their reorder and delete controls.
    const auto source = m_dataSource.lock();
    const auto delegate = m_tableDelegate.lock();
    // Asked row by row, since the data source and delegate may allow moving or deleting for some
    // rows and not for others. Rows that scroll in later get their controls from Tile.
    for (const auto& [path, cell] : m_visible) {
        ShowReorderControl(*cell, path, source.get());
        ShowDeleteControl(*cell, path, delegate.get());
    }
    SetNeedsDisplay();
}

// Returns null when no spare is left, and the data source then makes a new cell. The cell leaves
// the pool, so it cannot be handed out twice.
std::shared_ptr<CTableViewCell> CTableView::DequeueReusableCell(const std::string& identifier)
{
    auto it = m_pool.find(identifier);
    if (it == m_pool.end() || it->second.empty()) {
        return nullptr;
    }
    auto cell = it->second.back();
    it->second.pop_back();
    // The selection belonged to the earlier row. Text and image are still that row's too, and the
    // data source must set them again.
    cell->SetSelected(false);
    return cell;
}

size_t CTableView::ReusePoolSize() const
{
    size_t n = 0;
    for (const auto& [id, cells] : m_pool) {
        n += cells.size();
    }
    return n;
}

void CTableView::Recycle(const std::shared_ptr<CTableViewCell>& cell)
{
    // Otherwise the Delete button would go to the pool inside the cell and turn up on another row.
    if (m_deleteButton && m_deleteButton->Superview() == cell.get()) {
        HideDeleteConfirmation();
    }
    cell->RemoveFromSuperview();
    auto& spare = m_pool[cell->ReuseIdentifier()];
    // One spare per identifier is all that scrolling needs.
    if (spare.empty()) {
        spare.push_back(cell);
    }
}

// Walks down the content with y as the running position, writing each section's tops as it goes.
// Frames of cells already on screen are not touched here.
void CTableView::Measure()
{
    m_sections.clear();
    double y = 0;
    if (m_tableHeader) {
        const double height = m_tableHeader->Frame().size.height;
        m_tableHeader->SetFrame(MakeRect(0, 0, Bounds().size.width, height));
        y = height;
    }
    const auto source = m_dataSource.lock();
    // Without a data source there are no sections, but the table's header and footer are still
    // placed and the content size set.
    if (!source) {
        PlaceFooter(y);
        return;
    }
    const auto delegate = m_tableDelegate.lock();
    // A negative count is taken as none, here and for rows.
    const int sections = std::max(0, source->NumberOfSections(*this));
    for (int s = 0; s < sections; ++s) {
        CSection section;
        if (m_style == ETableViewStyle::kGrouped)
            y += kGroupedInset;
        section.headerTop = y;
        // A negative height from the delegate means it has no wish of its own. The default then
        // applies: no height for a section without a title, sectionHeaderHeight for one with.
        double header = delegate ? delegate->HeightForHeader(*this, s) : -1;
        if (header < 0) {
            header = source->TitleForHeader(*this, s).empty() ? 0 : sectionHeaderHeight;
        }
        section.headerHeight = header;
        y += header;
        const int rows = std::max(0, source->NumberOfRows(*this, s));
        // One entry more than there are rows, the last being the bottom of the last row. Three
        // rows of 44 below a header of 20 give 20, 64, 108, 152. A section without rows still has
        // one entry, so back() is valid on each section.
        section.rowTops.reserve(size_t(rows) + 1);
        for (int r = 0; r < rows; ++r) {
            section.rowTops.push_back(y);
            double h = delegate ? delegate->HeightForRow(*this, {s, r}) : -1;
            y += h < 0 ? rowHeight : h;
        }
        section.rowTops.push_back(y);
        section.footerHeight = source->TitleForFooter(*this, s).empty() ? 0 : sectionFooterHeight;
        y += section.footerHeight;
        m_sections.push_back(std::move(section));
    }
    PlaceFooter(y);
}

// Runs last in Measure, with y at the bottom of the last section, because the footer's place and
// the content size depend on everything above.
void CTableView::PlaceFooter(double y)
{
    if (m_tableFooter) {
        const double height = m_tableFooter->Frame().size.height;
        m_tableFooter->SetFrame(MakeRect(0, y, Bounds().size.width, height));
        y += height;
    }
    SetContentSize(MakeSize(Bounds().size.width, y));
}

int CTableView::NumberOfRows(int section) const
{
    if (section < 0 || section >= NumberOfSections()) {
        return 0;
    }
    // The closing entry in rowTops is not a row.
    return int(m_sections[size_t(section)].rowTops.size()) - 1;
}

CRect CTableView::RectForRow(const CIndexPath& path) const
{
    // NumberOfRows gives 0 for a section out of range, so this one test also guards the index into
    // m_sections below.
    if (path.row < 0 || path.row >= NumberOfRows(path.section)) {
        return NullRect();
    }
    const auto& tops = m_sections[size_t(path.section)].rowTops;
    const double inset = m_style == ETableViewStyle::kGrouped ? kGroupedInset : 0;
    return MakeRect(inset, tops[size_t(path.row)], std::max(0.0, double(Bounds().size.width) - 2 * inset),
                    tops[size_t(path.row) + 1] - tops[size_t(path.row)]);
}

CRect CTableView::RectForHeader(int section) const
{
    if (section < 0 || section >= NumberOfSections()) {
        return NullRect();
    }
    const CSection& s = m_sections[size_t(section)];
    return MakeRect(0, s.headerTop, Bounds().size.width, s.headerHeight);
}

// Only y matters: a point beside a grouped row still finds it. Points on headers, footers or gaps
// give false and leave path unchanged.
bool CTableView::IndexPathForPoint(const CPoint& point, CIndexPath* path) const
{
    for (int s = 0; s < NumberOfSections(); ++s) {
        const auto& tops = m_sections[size_t(s)].rowTops;
        if (tops.size() < 2 || point.y < tops.front() || point.y >= tops.back()) {
            continue;
        }
        // Finds the first top beyond the point and steps one back. With tops 20, 64, 108, 152 and
        // y 70, that is 108 at index 2, so row 1. A point exactly on 64 belongs to row 1, the
        // lower of the two rows that meet there.
        const auto it = std::upper_bound(tops.begin(), tops.end(), double(point.y));
        *path = {s, int(it - tops.begin()) - 1};
        return true;
    }
    return false;
}

CRect CTableView::RectForFooter(int section) const
{
    if (section < 0 || section >= NumberOfSections()) {
        return NullRect();
    }
    const CSection& s = m_sections[size_t(section)];
    // The footer starts where the last row ends, or right below the header when there are no rows.
    return MakeRect(0, s.rowTops.back(), Bounds().size.width, s.footerHeight);
}

CView* CTableView::FooterViewForSection(int section) const
{
    auto it = m_footers.find(section);
    return it == m_footers.end() ? nullptr : it->second.get();
}

CView* CTableView::HeaderViewForSection(int section) const
{
    auto it = m_headers.find(section);
    return it == m_headers.end() ? nullptr : it->second.get();
}

CTableViewCell* CTableView::CellForRow(const CIndexPath& path) const
{
    auto it = m_visible.find(path);
    return it == m_visible.end() ? nullptr : it->second.get();
}

void CTableView::ReloadData()
{
    HideDeleteConfirmation();
    // The map is emptied before the cells are recycled, so anything that looks a row up meanwhile
    // does not find a cell on its way out. The copy keeps the cells alive until the loop is done.
    const auto visible = m_visible;
    m_visible.clear();
    for (const auto& [path, cell] : visible) {
        Recycle(cell);
    }
    // Titles may have changed with the data: the bars are made again.
    for (const auto& [section, header] : m_headers) {
        header->RemoveFromSuperview();
    }
    m_headers.clear();
    for (const auto& [section, footer] : m_footers) {
        footer->RemoveFromSuperview();
    }
    m_footers.clear();
    // New counts and heights first, since Tile places rows by the tops stored here.
    Measure();
    Tile();
}

// Measure keeps the height of the view's own frame and sets its width to the table's, so the view
// should have its height before it is passed in.
void CTableView::SetTableHeaderView(const ViewPtr& view)
{
    if (m_tableHeader == view) {
        return;
    }
    if (m_tableHeader) {
        m_tableHeader->RemoveFromSuperview();
    }
    m_tableHeader = view;
    if (view) {
        AddSubview(view);
    }
    Measure();
    Tile();
}

void CTableView::SetTableFooterView(const ViewPtr& view)
{
    if (m_tableFooter == view) {
        return;
    }
    if (m_tableFooter) {
        m_tableFooter->RemoveFromSuperview();
    }
    m_tableFooter = view;
    if (view) {
        AddSubview(view);
    }
    // The footer's top follows from the rows, so the whole content is measured to place it.
    Measure();
    Tile();
}

void CTableView::LayoutSubviews()
{
    // No sections usually means nothing has been measured yet. Once there are some, layout during
    // scrolling reuses the stored tops and asks for no counts or heights.
    if (m_sections.empty()) {
        Measure();
    }
    Tile();
}

// Cells for the rows in view: those that left go to the pool first, so the
// data source can dequeue them for the rows that came in.
void CTableView::Tile()
{
    // The loops below call the data source and delegate. If such a call leads back here, the inner
    // call returns and leaves the work to the outer one.
    if (m_tiling) {
        return;
    }
    m_tiling = true;
    const CRect view = Bounds();
    for (auto it = m_visible.begin(); it != m_visible.end();) {
        if (!Intersects(RectForRow(it->first), view)) {
            // A copy of the pointer, because erasing the entry drops the map's own hold on the
            // cell before Recycle uses it.
            auto cell = it->second;
            it = m_visible.erase(it);
            Recycle(cell);
        } else {
            ++it;
        }
    }
    const auto source = m_dataSource.lock();
    const auto delegate = m_tableDelegate.lock();
    for (int s = 0; source && s < NumberOfSections(); ++s) {
        const auto& tops = m_sections[size_t(s)].rowTops;
        // Skips sections without rows and those wholly above or below the view; their headers and
        // footers are handled apart, further down.
        if (tops.size() < 2 || tops.back() <= MinY(view) || tops.front() >= MaxY(view)) {
            continue;
        }
        // Searches for the first row in view instead of walking down from row 0. With tops 20, 64,
        // 108, 152 and the view starting at 70, it begins at row 1. When the view starts above the
        // first row the search gives -1, raised to 0.
        const auto first = std::upper_bound(tops.begin(), tops.end(), double(MinY(view)));
        int row = std::max(0, int(first - tops.begin()) - 1);
        for (; row < int(tops.size()) - 1 && tops[size_t(row)] < MaxY(view); ++row) {
            const CIndexPath path{s, row};
            // A row that already has its cell keeps it, so the data source is asked once for as
            // long as the row stays in view.
            if (m_visible.count(path) || !Intersects(RectForRow(path), view)) {
                continue;
            }
            auto cell = source->CellForRow(*this, path);
            // A row left without a cell stays blank and, not being in m_visible, is asked for
            // again at the next Tile.
            if (!cell) {
                continue;
            }
            // The frame comes before the controls, which take their height and position from the
            // cell's bounds. They are set on each showing because a pooled cell may carry those of
            // another row.
            cell->SetFrame(RectForRow(path));
            ShowReorderControl(*cell, path, source.get());
            ShowDeleteControl(*cell, path, delegate.get());
            AttachSwipe(*cell);
            if (delegate) {
                delegate->WillDisplayCell(*this, *cell, path);
            }
            // At the back, so that section headers and footers stay above the rows. The cell
            // enters m_visible only after WillDisplayCell, so during that call CellForRow does not
            // find it yet.
            InsertSubviewAt(cell, 0);
            m_visible[path] = cell;
        }
    }
    TileHeaders(source.get());
    TileFooters(source.get());
    m_tiling = false;
}

// A section's footer note: grey text centred under the rows, up to two
// lines. Only the notes in view exist.
void CTableView::TileFooters(ITableViewDataSource* source)
{
    const CRect view = Bounds();
    for (auto it = m_footers.begin(); it != m_footers.end();) {
        const CRect r = RectForFooter(it->first);
        // A label goes when its section has gone, has lost its footer height or has scrolled out
        // of view.
        if (!source || IsNull(r) || Height(r) <= 0 || !Intersects(r, view)) {
            it->second->RemoveFromSuperview();
            it = m_footers.erase(it);
        } else {
            ++it;
        }
    }
    for (int s = 0; source && s < NumberOfSections(); ++s) {
        const CRect r = RectForFooter(s);
        // A label that is already there is not given its text again; ReloadData drops the labels
        // so that new titles show.
        if (Height(r) <= 0 || MaxY(r) <= MinY(view) || MinY(r) >= MaxY(view) || m_footers.count(s)) {
            continue;
        }
        // 20 points stay free at each side: a table 320 wide gives a label 280 wide, and the width
        // stops at 0 for very narrow tables.
        auto label = CLabel::Create(MakeRect(20, MinY(r), std::max(0.0, double(Width(r)) - 40), Height(r)));
        label->SetBackgroundColor(std::nullopt);
        label->SetFont(CFont::SystemFont(15));
        label->SetTextColor(MakeColor(0.3, 0.34, 0.42));
        label->SetTextAlignment(ETextAlignment::kCenter);
        label->SetNumberOfLines(2);
        label->SetText(source->TitleForFooter(*this, s));
        label->SetAutoresizingMask(kAutoresizingFlexibleWidth);
        AddSubview(label);
        m_footers[s] = std::move(label);
    }
}

// A titled section's bar: a grey strip with the title in bold, above the
// rows. Only the bars in view exist, as with cells.
void CTableView::TileHeaders(ITableViewDataSource* source)
{
    const CRect view = Bounds();
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        const CRect r = RectForHeader(it->first);
        if (!source || IsNull(r) || Height(r) <= 0 || !Intersects(r, view)) {
            it->second->RemoveFromSuperview();
            it = m_headers.erase(it);
        } else {
            ++it;
        }
    }
    for (int s = 0; source && s < NumberOfSections(); ++s) {
        const CRect r = RectForHeader(s);
        if (Height(r) <= 0 || MaxY(r) <= MinY(view) || MinY(r) >= MaxY(view) || m_headers.count(s)) {
            continue;
        }
        const std::u16string title = source->TitleForHeader(*this, s);
        // The delegate can give a header height to a section without a title; the space then stays
        // empty.
        if (title.empty()) {
            continue;
        }
        auto bar = CView::Create(r);
        bar->SetBackgroundColor(MakeColor(0.63, 0.67, 0.71));
        bar->SetAutoresizingMask(kAutoresizingFlexibleWidth);
        // Placed in the bar's own coordinates, so its y is 0 and not the section's top.
        auto label = CLabel::Create(MakeRect(10, 0, std::max(0.0, double(Width(r)) - 20), Height(r)));
        label->SetBackgroundColor(std::nullopt);
        label->SetFont(CFont::BoldSystemFont(17));
        label->SetTextColor(WhiteColor());
        label->SetText(title);
        label->SetAutoresizingMask(kAutoresizingFlexibleWidth);
        bar->AddSubview(label);
        AddSubview(bar);
        m_headers[s] = std::move(bar);
    }
}

// To be called after the data source has dropped the rows. Its new counts are compared with those
// of the last Measure, less the rows named here; a mismatch is logged and leads to the same
// reload.
void CTableView::DeleteRows(const std::vector<CIndexPath>& paths)
{
    const auto source = m_dataSource.lock();
    std::vector<int> removed(size_t(NumberOfSections()), 0);
    bool valid = source && source->NumberOfSections(*this) == NumberOfSections();
    // Out-of-range paths stop the count before they can index past the vector. A path named twice
    // counts twice, so the data source would have to report two rows fewer.
    for (const CIndexPath& p : paths) {
        if (p.section < 0 || p.section >= NumberOfSections() || p.row < 0 || p.row >= NumberOfRows(p.section)) {
            valid = false;
            break;
        }
        ++removed[size_t(p.section)];
    }
    for (int s = 0; valid && s < NumberOfSections(); ++s) {
        // A section measured with 5 rows, of which 2 are named, has to report 3 now.
        valid = source->NumberOfRows(*this, s) == NumberOfRows(s) - removed[size_t(s)];
    }
    if (!valid) {
        Log(ELogLevel::kWarning, "table: deleted rows do not match the data source's counts; reloading");
    }
    // Either way the rows are asked for again: the survivors moved up.
    ReloadData();
}

void CTableView::ScrollToRow(const CIndexPath& path, ETableViewScrollPosition position, bool animated)
{
    // Lets a caller scroll before the first layout, when no row would have a rectangle yet.
    if (m_sections.empty())
        Measure();
    const CRect row = RectForRow(path);
    if (IsNull(row))
        return;
    const double height = Bounds().size.height;
    // Top is the starting case. For a row from 1000 to 1044 in a table 400 high, top gives 1000,
    // middle 1022 - 200 = 822 and bottom 1044 - 400 = 644.
    double y = MinY(row);
    if (position == ETableViewScrollPosition::kMiddle)
        y = MidY(row) - height / 2;
    else if (position == ETableViewScrollPosition::kBottom)
        y = MaxY(row) - height;
    const double lowest = -double(ContentInset().top);
    // Content shorter than the table would put the highest offset below the lowest, so it is
    // raised to keep the range valid for std::clamp.
    const double highest = std::max(lowest, double(ContentSize().height) + ContentInset().bottom - height);
    SetContentOffset(MakePoint(ContentOffset().x, std::clamp(y, lowest, highest)), animated);
}

// Marks the given row and clears the mark on the other cells on screen, so one row at most looks
// selected. The mark lives on the cell: a row out of view gets none. No delegate calls are made.
void CTableView::SelectRow(const CIndexPath& path)
{
    for (auto& [p, cell] : m_visible) {
        cell->SetSelected(p == path);
    }
}

void CTableView::DeselectRow(const CIndexPath& path)
{
    if (CTableViewCell* cell = CellForRow(path)) {
        cell->SetSelected(false);
    }
}

void CTableView::Tapped(CGestureRecognizer& tap)
{
    // While a Delete button shows, a tap outside it only puts the button away and selects nothing.
    if (m_swipedRow) {
        HideDeleteConfirmation();
        return;
    }
    CIndexPath path;
    if (!allowsSelection || m_editing || !IndexPathForPoint(tap.Location(), &path)) {
        return;
    }
    const auto delegate = m_tableDelegate.lock();
    // The delegate can refuse here, before the row is marked; DidSelectRow follows once the mark
    // is set.
    if (delegate && !delegate->WillSelectRow(*this, path)) {
        return;
    }
    SelectRow(path);
    if (delegate) {
        delegate->DidSelectRow(*this, path);
    }
}

// ---- editing lists ----

void CTableView::ReloadSection(int)
{
    // Every row is placed again: a section's new row count moves the rest.
    ReloadData();
}

// Unlike ScrollToRow this does not measure first, so it does nothing until the table has been laid
// out or loaded once. Near the end of the content the row stops lower than the top, as the offset
// is held to the maximum.
void CTableView::ScrollToRowAtTop(const CIndexPath& path, bool animated)
{
    const CRect row = RectForRow(path);
    if (IsNull(row)) {
        return;
    }
    const CPoint most = MaximumOffset();
    const double y = std::max(double(MinimumOffset().y), std::min(double(row.origin.y), double(most.y)));
    SetContentOffset(MakePoint(ContentOffset().x, y), animated);
}

// ---- row reordering ----

namespace {

// Three grey bars: the grip of a row that moves.
class CReorderGrip : public CView {
public:
    using CView::CView;
    const char* ClassName() const override { return "CTableViewCellReorderControl"; }

protected:
    void Draw(CGraphicsContext& context, const CRect&) override
    {
        const CRect b = Bounds();
        context.SetFillColor(MakeColor(0.6, 0.6, 0.6));
        // Bars 2 high and 5 apart around the middle: with the middle at 22 they start at 16, 21
        // and 26.
        for (int i = -1; i <= 1; ++i)
            context.FillRect(MakeRect(MidX(b) - 8, MidY(b) + i * 5 - 1, 16, 2));
    }
};

} // namespace

// The grip is made when first needed and afterwards only hidden, so a cell that goes through the
// pool keeps one grip. The callback is not used when shown is false.
void CTableViewCell::SetShowsReorderControl(bool shown, const std::function<void(CGestureRecognizer&)>& dragged)
{
    if (!shown) {
        if (m_reorder)
            m_reorder->SetHidden(true);
        return;
    }
    if (!m_reorder) {
        m_reorder = std::make_shared<CReorderGrip>();
        m_reorder->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin | kAutoresizingFlexibleHeight);
        AddSubview(m_reorder);
    }
    const CSize size = Bounds().size;
    m_reorder->SetFrame(
        MakeRect(std::max(0.0, size.width - kReorderControlWidth), 0, kReorderControlWidth, size.height));
    m_reorder->SetHidden(false);
    BringSubviewToFront(m_reorder.get());
    // One drag recognizer per grip, sending to the table that shows it now.
    const auto old = m_reorder->GestureRecognizers();
    // Goes through a copy of the list, since removing a recognizer changes the grip's own.
    for (const auto& r : old)
        m_reorder->RemoveGestureRecognizer(r.get());
    auto pan = std::make_shared<CPanGestureRecognizer>();
    pan->SetAction(dragged);
    m_reorder->AddGestureRecognizer(pan);
}

void CTableView::ShowReorderControl(CTableViewCell& cell, const CIndexPath& path, ITableViewDataSource* source)
{
    // The data source is asked only in editing mode; outside it, the grip is hidden without a
    // question.
    const bool movable = m_editing && source && source->CanMoveRow(*this, path);
    if (!movable) {
        cell.SetShowsReorderControl(false, {});
        return;
    }
    std::weak_ptr<CView> weak = weak_from_this();
    cell.SetShowsReorderControl(true, [weak](CGestureRecognizer& pan) {
        if (auto self = std::static_pointer_cast<CTableView>(weak.lock()))
            self->ReorderDragged(pan);
    });
}

// Gives the row under the point or, failing that, the one nearest in height, so a drop on a header
// or past the last row still has a target. False only when the table has no rows.
bool CTableView::ProposedIndexPathForPoint(const CPoint& point, CIndexPath* path) const
{
    if (IndexPathForPoint(point, path))
        return true;
    double best = -1;
    for (int s = 0; s < NumberOfSections(); ++s) {
        const auto& tops = m_sections[size_t(s)].rowTops;
        for (size_t r = 0; r + 1 < tops.size(); ++r) {
            // The distance to the row's nearer edge. With the last row ending at 152 and the
            // finger at 170 it is 18, less than for the rows above. On a tie the earlier row wins.
            const double gap = point.y < tops[r] ? tops[r] - point.y : point.y - tops[r + 1];
            if (best < 0 || gap < best) {
                best = gap;
                *path = {s, int(r)};
            }
        }
    }
    return best >= 0;
}

void CTableView::ReorderDragged(CGestureRecognizer& pan)
{
    CView* grip = pan.View();
    if (!grip)
        return;
    // From the grip's coordinates into the table's content, where the row frames are. The grip
    // moves with the cell, so its own coordinates could not measure the drag.
    const CPoint finger = grip->ConvertPointTo(pan.Location(), this);
    switch (pan.State()) {
    case EGestureState::kBegan: {
        CIndexPath from;
        m_reorderFrom.reset();
        m_reorderCell.reset();
        // The recognizer knows just the grip, so the row is found by looking for the cell that
        // owns it.
        for (const auto& [p, cell] : m_visible) {
            if (cell->ReorderControl() == grip) {
                from = p;
                m_reorderCell = cell;
            }
        }
        if (!m_reorderCell || !m_editing)
            return;
        m_reorderFrom = from;
        // Where in the cell the finger took hold, so the row does not jump to it. A finger at 130
        // on a cell at 108 gives 22; when it reaches 200, the cell's top goes to 178.
        m_reorderGrab = finger.y - m_reorderCell->Frame().origin.y;
        BringSubviewToFront(m_reorderCell.get());
        break;
    }
    case EGestureState::kChanged:
        if (m_reorderCell) {
            CRect frame = m_reorderCell->Frame();
            frame.origin.y = float(finger.y - m_reorderGrab);
            m_reorderCell->SetFrame(frame);
        }
        break;
    case EGestureState::kEnded:
    case EGestureState::kCancelled: {
        // The drag's state is copied and cleared before the delegate and data source are called,
        // so they run with no drag pending.
        const std::optional<CIndexPath> from = m_reorderFrom;
        m_reorderFrom.reset();
        m_reorderCell.reset();
        if (!from)
            return;
        // Starts as the row's own place, which a cancelled drag keeps, so nothing is moved then.
        CIndexPath to = *from;
        if (pan.State() == EGestureState::kEnded && ProposedIndexPathForPoint(finger, &to)) {
            if (const auto delegate = m_tableDelegate.lock())
                to = delegate->TargetIndexPathForMove(*this, *from, to);
        }
        // A source or target outside the rows the table holds (the data
        // changed under the finger) puts the row back.
        const auto source = m_dataSource.lock();
        const auto holds = [this](const CIndexPath& p) { return p.row >= 0 && p.row < NumberOfRows(p.section); };
        if (source && to != *from && holds(*from) && holds(to))
            source->MoveRow(*this, *from, to);
        // Also when nothing moved: the dragged cell was left at the finger, and reloading puts the
        // rows back at their measured places.
        ReloadData();
        break;
    }
    default:
        break;
    }
}

// ---- swipe to delete ----

namespace {
// The pan a table gives each of its rows: a row's recognizers hear a touch
// before the table's, so a sideways swipe is the row's and a drag up or
// down fails it and scrolls the table.
class CRowSwipeRecognizer : public CPanGestureRecognizer {};
} // namespace

void CTableView::AttachSwipe(CTableViewCell& cell)
{
    if (!allowsSwipeToDelete) {
        return;
    }
    for (const auto& r : cell.GestureRecognizers()) {
        // The class of its own lets this test tell the table's swipe from other pans on the cell.
        // Cells come back from the pool with their recognizer, and a second one would handle each
        // swipe twice.
        if (dynamic_cast<CRowSwipeRecognizer*>(r.get())) {
            return;
        }
    }
    auto swipe = std::make_shared<CRowSwipeRecognizer>();
    // Both are weak because the cell holds the recognizer, and through it these lambdas; a strong
    // pointer to the cell would keep it alive for good.
    std::weak_ptr<CView> weakTable = weak_from_this();
    std::weak_ptr<CView> weakCell = cell.weak_from_this();
    swipe->SetShouldBegin([weakTable, weakCell](CGestureRecognizer& r) {
        const auto table = std::static_pointer_cast<CTableView>(weakTable.lock());
        const auto row = std::static_pointer_cast<CTableViewCell>(weakCell.lock());
        const CPoint t = static_cast<CPanGestureRecognizer&>(r).Translation();
        CIndexPath path;
        // Only a leftward and mostly sideways move begins: -12 across and 5 down does, -5 across
        // and 12 down does not.
        return table && row && t.x < 0 && std::fabs(double(t.x)) > std::fabs(double(t.y)) &&
               table->MaySwipe(*row, &path);
    });
    swipe->SetAction([weakTable, weakCell](CGestureRecognizer& r) {
        const auto table = std::static_pointer_cast<CTableView>(weakTable.lock());
        const auto row = std::static_pointer_cast<CTableViewCell>(weakCell.lock());
        if (table && row) {
            table->RowSwiped(*row, r);
        }
    });
    cell.AddGestureRecognizer(swipe);
}

// The cell is on screen in this table, the table allows swipes and the
// delegate would delete its row.
bool CTableView::MaySwipe(const CTableViewCell& cell, CIndexPath* path) const
{
    // A cell waiting in the pool has no superview and fails here.
    if (!allowsSwipeToDelete || cell.Superview() != this) {
        return false;
    }
    const auto delegate = m_tableDelegate.lock();
    const auto source = m_dataSource.lock();
    for (const auto& [p, visible] : m_visible) {
        if (visible.get() == &cell) {
            *path = p;
            return delegate && source &&
                   delegate->EditingStyleForRow(const_cast<CTableView&>(*this), p) ==
                       ETableViewCellEditingStyle::kDelete;
        }
    }
    return false;
}

void CTableView::RowSwiped(CTableViewCell& cell, CGestureRecognizer& pan)
{
    CIndexPath path;
    if (pan.State() == EGestureState::kBegan) {
        // A swipe that begins puts away the button another row may be showing.
        HideDeleteConfirmation();
        return;
    }
    const double moved = static_cast<CPanGestureRecognizer&>(pan).Translation().x;
    // The finger must lift at least kSwipeDistance to the left of its start; a cancelled pan shows
    // nothing. The row is checked again because its path or style may have changed since the swipe
    // began, and this also fills in path.
    if (pan.State() != EGestureState::kEnded || moved > -kSwipeDistance || !MaySwipe(cell, &path)) {
        return;
    }
    ShowDeleteConfirmation(cell, path);
}

void CTableView::ShowDeleteConfirmation(CTableViewCell& cell, const CIndexPath& path)
{
    // Takes the button out of the cell that has it, and turns that cell's minus back, before it
    // goes to the new one.
    HideDeleteConfirmation();
    // Made once and then kept for later rows. Its action names no row: CommitSwipedDelete reads
    // m_swipedRow when the button is pressed.
    if (!m_deleteButton) {
        m_deleteButton = CButton::Create();
        // The red face; a flat red where the bundle has no picture.
        if (const CImage face = CImage::Named(kDeleteButtonPicture); face.IsValid()) {
            m_deleteButton->SetBackgroundImage(face.Stretchable(6, 15), kControlStateNormal);
            m_deleteButton->SetBackgroundColor(std::nullopt);
        } else {
            m_deleteButton->SetBackgroundColor(MakeColor255(214, 40, 40));
        }
        m_deleteButton->SetTitle(u"Delete", kControlStateNormal);
        m_deleteButton->SetTitleColor(WhiteColor(), kControlStateNormal);
        m_deleteButton->SetFont(CFont::BoldSystemFont(15));
        m_deleteButton->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
        std::weak_ptr<CView> weak = weak_from_this();
        m_deleteButton->AddTarget(weak, kControlEventTouchUpInside, [weak](CControl&) {
            if (auto self = std::static_pointer_cast<CTableView>(weak.lock())) {
                self->CommitSwipedDelete();
            }
        });
    }
    // 10 points from the right edge and centred in height: in a cell of 320 by 44 the button is 72
    // by 30 at 238,7. Cells lower than 30 make it as low as themselves.
    const CSize size = cell.Bounds().size;
    const double width = 72, height = std::min(30.0, double(size.height));
    m_deleteButton->SetFrame(
        MakeRect(std::max(0.0, double(size.width) - width - 10), (size.height - height) / 2, width, height));
    cell.AddSubview(m_deleteButton);
    cell.TurnDeleteControl(true);
    // Set last, since the call to HideDeleteConfirmation above clears it.
    m_swipedRow = path;
}

void CTableView::HideDeleteConfirmation()
{
    m_swipedRow.reset();
    if (m_deleteButton) {
        // Without a superview the cast gives null and there is no minus to turn back.
        if (auto* cell = dynamic_cast<CTableViewCell*>(m_deleteButton->Superview()))
            cell->TurnDeleteControl(false);
        m_deleteButton->RemoveFromSuperview();
    }
}

// While the Delete button shows, touches on it or inside it pass as usual and others within the
// table go to the table itself. Rows, grips and controls then get no touch, and the tap ends in
// Tapped, which hides the button.
CView* CTableView::HitTest(const CPoint& point)
{
    CView* hit = CScrollView::HitTest(point);
    if (!hit || !m_swipedRow || !m_deleteButton || !m_deleteButton->Superview())
        return hit;
    for (CView* v = hit; v; v = v->Superview())
        if (v == m_deleteButton.get())
            return hit;
    return this;
}

// ---- the delete control ----

namespace {

// The round minus: only its picture, with no pressed shade over the strip
// it takes touches in.
class CDeleteControl : public CButton {
public:
    using CButton::CButton;
    const char* ClassName() const override { return "CTableViewCellEditControl"; }

protected:
    void Draw(CGraphicsContext& context, const CRect&) override
    {
        const CImage image = CurrentImage();
        if (image.IsValid())
            context.DrawImageUpright(ContentRect(EContentMode::kCenter, image.Size(), Bounds()), image);
    }
};

} // namespace

void CTableViewCell::SetShowsDeleteControl(bool shown, const std::function<void()>& tapped)
{
    // Remembered for the end of the method: the texts move only when the control appears or goes,
    // so an unchanged state asks for no layout.
    const bool was = ShowsDeleteControl();
    if (!shown) {
        if (m_deleteControl)
            m_deleteControl->SetHidden(true);
    } else {
        if (!m_deleteControl) {
            m_deleteControl = std::make_shared<CDeleteControl>();
            m_deleteControl->SetAutoresizingMask(kAutoresizingFlexibleHeight);
            AddSubview(m_deleteControl);
        }
        m_deleteControl->SetFrame(MakeRect(0, 0, kDeleteControlWidth, Bounds().size.height));
        m_deleteControl->SetHidden(false);
        // A cell from the pool may still show the turned picture of its last row.
        TurnDeleteControl(false);
        BringSubviewToFront(m_deleteControl.get());
        // One action, sending to the table that shows the row now.
        const CView* self = this;
        // Without this, a reused cell would gather one more action at each showing, and a tap
        // would run them all.
        m_deleteControl->RemoveTarget(self, kControlEventTouchUpInside);
        m_deleteControl->AddTarget(weak_from_this(), kControlEventTouchUpInside, [tapped](CControl&) { tapped(); });
    }
    if (was != ShowsDeleteControl())
        SetNeedsLayout();
}

void CTableViewCell::TurnDeleteControl(bool turned)
{
    if (m_deleteControl)
        m_deleteControl->SetImage(CImage::Named(turned ? kDeleteControlTurnedPicture : kDeleteControlPicture),
                                  kControlStateNormal);
}

void CTableView::ShowDeleteControl(CTableViewCell& cell, const CIndexPath& path, ITableViewDelegate* delegate)
{
    // The delegate is asked only in editing mode, and without a delegate no row can be deleted
    // this way.
    const bool deletable =
        m_editing && delegate && delegate->EditingStyleForRow(*this, path) == ETableViewCellEditingStyle::kDelete;
    if (!deletable) {
        cell.SetShowsDeleteControl(false, {});
        return;
    }
    std::weak_ptr<CView> weakTable = weak_from_this();
    // The cell holds the control that holds this action, so a strong pointer to the cell would be
    // a cycle.
    std::weak_ptr<CView> weakCell = cell.weak_from_this();
    cell.SetShowsDeleteControl(true, [weakTable, weakCell] {
        const auto table = std::static_pointer_cast<CTableView>(weakTable.lock());
        const auto row = std::static_pointer_cast<CTableViewCell>(weakCell.lock());
        if (table && row)
            table->DeleteControlTapped(*row);
    });
}

// The map is keyed by path, so the cell is searched for among those on screen. The path is looked
// up at the tap, not stored with the control, because rows can change place in between.
bool CTableView::PathOfVisibleCell(const CTableViewCell& cell, CIndexPath* path) const
{
    for (const auto& [p, visible] : m_visible) {
        if (visible.get() == &cell) {
            *path = p;
            return true;
        }
    }
    return false;
}

// A tap on the minus shows the row's Delete button; while any Delete
// button shows (the hit test gives such taps to the table) it is put away.
void CTableView::DeleteControlTapped(const CTableViewCell& cell)
{
    CIndexPath path;
    if (m_swipedRow) {
        HideDeleteConfirmation();
        return;
    }
    const auto delegate = m_tableDelegate.lock();
    // The order counts: PathOfVisibleCell fills in the path that the delegate is asked about next.
    if (!m_editing || !delegate || !PathOfVisibleCell(cell, &path) ||
        delegate->EditingStyleForRow(*this, path) != ETableViewCellEditingStyle::kDelete)
        return;
    ShowDeleteConfirmation(const_cast<CTableViewCell&>(cell), path);
}

// The row may have stopped being deletable (or gone) since the swipe: the
// delegate is asked again before the data source deletes.
void CTableView::CommitSwipedDelete()
{
    // Copied first, because hiding the button clears m_swipedRow.
    const std::optional<CIndexPath> path = m_swipedRow;
    HideDeleteConfirmation();
    const auto source = m_dataSource.lock();
    const auto delegate = m_tableDelegate.lock();
    // The row count guards against rows that went away since the swipe, before the delegate sees
    // the path.
    if (!path || !source || !delegate || path->row >= NumberOfRows(path->section) ||
        delegate->EditingStyleForRow(*this, *path) != ETableViewCellEditingStyle::kDelete) {
        return;
    }
    // The table does not drop the row here: its cells and heights follow when DeleteRows or
    // ReloadData is called.
    source->CommitEditingStyle(*this, ETableViewCellEditingStyle::kDelete, *path);
}

} // namespace pf
