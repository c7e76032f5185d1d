/*
 * Builds per-page groups of annotations and runs the table that shows, opens and deletes them. A
 * refresh ends in getAnnotation, which asks the delegate for page numbers and objects and rebuilds
 * m_arrayAnnotation. The table callbacks use a section number as an index into that array, so a
 * change to the groups has to be followed by ReloadData and updateFooter, as in showAnnotation and
 * CommitEditingStyle. ViewDidLoad reads the page count that limits which pages are accepted; while
 * it is zero, a load yields no groups.
 */
#include "Classes/Annotation/Views/AnnotationViewController.h"

#include "Classes/Annotation/AnnotationDates.h"
#include "Classes/Annotation/Views/SystemVersion.h"
#include "Classes/Kit/Core/PageObject.h"
#include "Classes/Kit/Engines/Base/DocEngine.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/Font.h"

#include <algorithm>

namespace {

constexpr const char* kCellIdentifier = "AnnotationViewCell";
// Systems after this one draw the list edge to edge, under the status bar.
constexpr const char* kFlatSystemVersion = "6.1.4";
// How far the table's content runs on under the keyboard while editing.
constexpr float kEditingInset = 200;

bool IsTablet() { return pf::CurrentDevice().idiom == pf::EDeviceIdiom::kPad; }

bool IsFlatSystem() { return SystemVersionIsAbove(kFlatSystemVersion); }

std::u16string AppText(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

// The size is fixed at 53 by 31 points and the caller gives the top left corner. If the background
// image is not found, the button still gets its title, colour and tag.
std::shared_ptr<pf::CButton> NavigationButton(const pf::CPoint& at, const char16_t* titleKey, int tag)
{
    auto button = pf::CButton::Create(pf::MakeRect(at.x, at.y, 53, 31));
    if (const pf::CImage image = pf::CImage::Named("BookView_NavigationButton.png", pf::CBundle::Main().KitBundle()))
        button->SetBackgroundImage(image, pf::kControlStateNormal);
    button->SetFont(pf::CFont::BoldSystemFont(12));
    button->SetTitle(AppText(titleKey), pf::kControlStateNormal);
    button->SetTitleColor(AnnotationListTextColor(), pf::kControlStateNormal);
    button->SetTag(tag);
    return button;
}

// Accepts a note, or a type between highlight and pencil, so it depends on the numeric order of
// those constants. A kind added here also needs a case in getAnnotationImage and a source of text
// in CellForRow, or its row stays without them.
bool Listed(const CMKAnnotationObject* object)
{
    if (object == nullptr)
        return false;
    const int32_t type = object->nType();
    return type == kMKAnnTypeNote || (type >= kMKAnnTypeHighlight && type <= kMKAnnTypePencil);
}

} // namespace

// In a group of three, rows 0, 1 and 2 become top, middle and bottom; in a group of two there is
// no middle.
int32_t AnnotationCardPosition(int row, int count)
{
    // This test has to come first: the one row of a group of one is both first and last, and would
    // otherwise be drawn as a top with an open lower end.
    if (count <= 1)
        return CMKCellBackgroundView::kPositionSingle;
    if (row == 0)
        return CMKCellBackgroundView::kPositionTop;
    if (row == count - 1)
        return CMKCellBackgroundView::kPositionBottom;
    return CMKCellBackgroundView::kPositionMiddle;
}

// Parses with the stored pattern and formats again with the plain one. Text that does not parse is
// handed back as it is, so the row still shows something.
std::u16string AnnotationListTime(const std::u16string& createdTime)
{
    const std::optional<pf::CDate> date = MKDeviceDateFormatter(kMKStoredTimePattern).Parse(createdTime);
    if (!date)
        return createdTime;
    return MKDeviceDateFormatter(kMKPlainTimePattern).Format(*date);
}

void AnnotationViewController::ViewDidLoad()
{
    process = 0;
    const pf::ViewPtr& root = View();
    const pf::CRect bounds = root->Bounds();
    const std::u16string title = AppText(u"STRING_ANNOTATION");
    SetTitle(title);
    const bool tablet = IsTablet();
    // Phones that draw under the status bar push the title, buttons and table down by 20 points:
    // the buttons go from y 8 to 28 and the table from 46 to 66.
    const double shift = !tablet && IsFlatSystem() ? 20 : 0;

    m_titleLabel = pf::CLabel::Create(tablet ? pf::MakeRect(80, 0, 130, 44) : pf::MakeRect(95, shift, 130, 45));
    m_titleLabel->SetFont(pf::CFont::BoldSystemFont(17));
    m_titleLabel->SetTextColor(AnnotationListTextColor());
    m_titleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_titleLabel->SetBackgroundColor(std::nullopt);
    m_titleLabel->SetText(title);
    root->AddSubview(m_titleLabel);

    m_backButton = NavigationButton(pf::MakePoint(10, 8 + shift), u"STRING_BACK", kBackButtonTag);
    m_editButton = NavigationButton(pf::MakePoint(tablet ? 224 : 257, 8 + shift), u"STRING_EDIT", kEditButtonTag);
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    // The controller owns the buttons, so a strong capture in their handlers would keep both alive
    // in a cycle. The weak pointer is locked for the length of the call, and a tap after the
    // controller is gone does nothing.
    auto act = [weak](void (AnnotationViewController::*action)()) {
        return [weak, action](pf::CControl&) {
            if (auto self = std::static_pointer_cast<AnnotationViewController>(weak.lock()))
                ((*self).*action)();
        };
    };
    m_backButton->AddTarget(weak, pf::kControlEventTouchUpInside, act(&AnnotationViewController::backToRead));
    m_editButton->AddTarget(weak, pf::kControlEventTouchUpInside, act(&AnnotationViewController::actionEdit));
    root->AddSubview(m_backButton);
    root->AddSubview(m_editButton);

    // On a phone the shift is added to the top and taken from the height, so the table ends 46
    // points above the bottom either way: with a height of 568 and a shift of 20 it runs from 66
    // to 522. The same sums stand in willAnimateRotationToInterfaceOrientation and must change
    // together.
    m_tableView = pf::CTableView::Create(
        tablet ? pf::MakeRect(0, 45, 290, 298)
               : pf::MakeRect(0, 46 + shift, bounds.size.width, double(bounds.size.height) - 92 - shift));
    m_tableView->SetBackgroundColor(std::nullopt);
    m_tableView->rowHeight = kRowHeight;
    if (tablet) {
        pf::CEdgeInsets inset = m_tableView->ContentInset();
        inset.bottom = -20;
        m_tableView->SetContentInset(inset);
    } else {
        // The edit button keeps its distance to the right edge, the title
        // stays centred and the table grows with the screen.
        m_editButton->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin);
        m_titleLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
        m_tableView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    }
    // These shared pointers share ownership with the controller but point at its interface bases,
    // so no second owner count is created for the same object.
    auto self = std::static_pointer_cast<AnnotationViewController>(shared_from_this());
    m_tableView->SetDataSource(std::shared_ptr<pf::ITableViewDataSource>(self, this));
    m_tableView->SetTableDelegate(std::shared_ptr<pf::ITableViewDelegate>(self, this));
    root->AddSubview(m_tableView);

    m_footerLabel = pf::CLabel::Create();
    m_footerLabel->SetFont(pf::CFont::BoldSystemFont(15));
    m_footerLabel->SetTextColor(AnnotationListTextColor());
    m_footerLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_footerLabel->SetBackgroundColor(std::nullopt);
    m_footerLabel->SetHidden(true);
    root->AddSubview(m_footerLabel);

    // Without a scene or an engine the count keeps its value, zero by default, and getAnnotation
    // then drops all pages as out of range.
    if (auto scene = sceneDelegate.lock()) {
        if (auto engine = scene->getDocEngine()) {
            const pf::CValue info = pf::CValue::Dictionary();
            engine->getDocInfo(info);
            nTotalPageNumber = int32_t(info.Get(u"number").AsInteger());
        }
    }
}

void AnnotationViewController::ViewWillAppear(bool) { refreshData(); }

// Puts the load off to the run loop, or does it at once when there is no main loop.
void AnnotationViewController::refreshData()
{
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (loop == nullptr) {
        showAnnotation();
        return;
    }
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    // Dropping the pending call first means that several refreshes before the loop's next turn
    // lead to one load.
    loop->CancelPerforms(this, "showAnnotation");
    loop->PerformAfter(
        0, this, "showAnnotation",
        [weak] {
            if (auto self = std::static_pointer_cast<AnnotationViewController>(weak.lock()))
                self->showAnnotation();
        },
        weak);
}

// The groups are rebuilt before the table asks for them, and the footer comes last because its
// text depends on whether they are empty. It may run before the view loads: the table is checked
// here and updateFooter checks for itself.
void AnnotationViewController::showAnnotation()
{
    getAnnotation();
    if (m_tableView)
        m_tableView->ReloadData();
    updateFooter();
}

// Starts from an empty array, so groups from an earlier load are not kept when the delegate has
// gone.
void AnnotationViewController::getAnnotation()
{
    m_arrayAnnotation.clear();
    auto owner = delegate.lock();
    // Only the pages the store names: a walk up to the page count would ask
    // about every page on the main thread, and a damaged count is huge.
    std::vector<int32_t> pages = owner ? owner->getAnnotatedPageNumbers() : std::vector<int32_t>();
    // std::unique removes only neighbouring duplicates, so the sort must come first; it also gives
    // the sections their page order. With ten pages, 3, 1, 3, 0, 99 sorts and shrinks to 0, 1, 3,
    // 99, and the range check leaves 1 and 3.
    std::sort(pages.begin(), pages.end());
    pages.erase(std::unique(pages.begin(), pages.end()), pages.end());
    for (const int32_t page : pages) {
        if (page < 1 || page > nTotalPageNumber)
            continue;
        std::shared_ptr<CMKAnnotationObjects> objects = owner->getAnnotationsByPageNumber(page);
        if (objects == nullptr || objects->annObjects() == nullptr)
            continue;
        // Only the kinds the list shows: a bookmark or a stray kind would be
        // a row without an image or a text.
        auto listed = std::make_shared<CMKAnnotationObjects>();
        for (const auto& object : *objects->annObjects()) {
            if (Listed(object.get()))
                listed->annObjects()->push_back(object);
        }
        // A page with nothing to list gets no group, so its header does not appear over an empty
        // section.
        if (!listed->annObjects()->empty())
            m_arrayAnnotation.push_back(AnnotationList{page, listed});
    }
    // Set even when nothing was found or the delegate is gone. It lets the footer tell an empty
    // result from a list that has not been loaded yet.
    m_bGetAnnotationFinished = true;
}

// Picks a template image by type, draws it into an offscreen context of the same size and scale,
// and lays the colour over it. An unlisted type, a missing image or a context that cannot be
// opened gives an empty image.
pf::CImage AnnotationViewController::getAnnotationImage(const std::shared_ptr<CMKAnnotationObject>& object) const
{
    if (object == nullptr)
        return {};
    const int32_t type = object->nType();
    const char* name = type >= kMKAnnTypeHighlight && type <= kMKAnnTypeCrossline ? "TextAnnotation"
                       : type == kMKAnnTypePencil                                 ? "FreelineAnnotation"
                       : type == kMKAnnTypeNote                                   ? "remarkSmall"
                                                                                  : nullptr;
    if (name == nullptr)
        return {};
    const pf::CImage image = pf::CImage::Named(std::string(name) + ".png", pf::CBundle::Main().KitBundle());
    if (!image)
        return {};
    const pf::CSize size = image.Size();
    if (!pf::BeginImageContext(size, false, image.Scale()))
        return {};
    pf::CGraphicsContext& context = *pf::CurrentContext();
    const pf::CRect whole = pf::MakeRect(0, 0, size.width, size.height);
    context.DrawImageUpright(whole, image);
    // The annotation's own colour wins; without one a highlight is yellow and the other kinds are
    // red.
    const pf::CColor color = object->color()               ? *object->color()
                             : type == kMKAnnTypeHighlight ? pf::MakeColor255(255, 239, 113)
                                                           : pf::MakeColor(1, 0, 0);
    context.SetFillColor(color);
    switch (type) {
    // Darken keeps the lower value of each colour component, so dark parts of the template stay
    // readable while light parts take the colour.
    case kMKAnnTypeHighlight:
        context.SetBlendMode(pf::EBlendMode::kDarken);
        context.FillRect(whole);
        break;
    // A two-point bar with two points free beneath it: in an image 25 points high it covers 21 to
    // 23.
    case kMKAnnTypeUnderline:
        context.FillRect(pf::MakeRect(0, double(size.height) - 4, size.width, 2));
        break;
    // The bar is centred on the middle: at a height of 25 it covers 11.5 to 13.5.
    case kMKAnnTypeCrossline:
        context.FillRect(pf::MakeRect(0, double(size.height) / 2 - 1, size.width, 2));
        break;
    // Lighten is the reverse of the highlight's blend: dark strokes take on the colour and a light
    // ground stays light.
    case kMKAnnTypePencil:
        context.SetBlendMode(pf::EBlendMode::kLighten);
        context.FillRect(whole);
        break;
    // A note ends here, and its image is left untinted.
    default:
        break;
    }
    // The result must be taken while the context is still current. The returns above come before a
    // context is open, so this is the one place that has to end it.
    pf::CImage result = pf::ImageFromCurrentImageContext();
    pf::EndImageContext();
    return result;
}

void AnnotationViewController::backToRead()
{
    if (auto owner = delegate.lock())
        owner->popAnnotationViewController(*this);
}

// Switches between reading and editing. IsEditing still gives the old state here, so the first
// branch is the one that leaves editing. The back button is disabled while editing lasts.
void AnnotationViewController::actionEdit()
{
    if (!m_tableView)
        return;
    const bool flat = IsFlatSystem();
    // The inset is changed by a difference and not set outright, so the tablet's own -20 survives:
    // it becomes 180 while editing and -20 again afterwards.
    pf::CEdgeInsets inset = m_tableView->ContentInset();
    if (m_tableView->IsEditing()) {
        m_editButton->SetTitle(AppText(u"STRING_EDIT"), pf::kControlStateNormal);
        m_backButton->SetTitleColor(AnnotationListTextColor(), pf::kControlStateNormal);
        m_backButton->SetEnabled(true);
        if (flat)
            inset.bottom -= kEditingInset;
    } else {
        m_editButton->SetTitle(AppText(u"STRING_DONE"), pf::kControlStateNormal);
        m_backButton->SetTitleColor(pf::MakeColor(0.5, 0.5, 0.5), pf::kControlStateNormal);
        m_backButton->SetEnabled(false);
        if (flat)
            inset.bottom += kEditingInset;
    }
    m_tableView->SetContentInset(inset);
    // The mode has to change before the reload, because CellForRow asks the table whether it is
    // editing to choose between cards and flat rows.
    m_tableView->SetEditing(!m_tableView->IsEditing());
    m_tableView->ReloadData();
}

// The older systems allow deletion at any time; the flat ones allow it only in editing mode.
// EditingStyleForRow passes this answer to the table.
bool AnnotationViewController::canEditRow() const
{
    return !IsFlatSystem() || (m_tableView && m_tableView->IsEditing());
}

// The section is ignored, since the message concerns the whole list. An empty string means there
// is no message, and updateFooter and HeightForRow both test for that.
std::u16string AnnotationViewController::titleForFooterInSection(int) const
{
    if (m_arrayAnnotation.empty() && m_bGetAnnotationFinished)
        return AppText(u"STRING_NOANNOTATIONS");
    return {};
}

// The label is a sibling of the table and does not move with it, so its frame is worked out again
// from the table's. A table at (0, 66) and 320 wide puts it at (10, 76), 300 wide and one row
// high.
void AnnotationViewController::updateFooter()
{
    if (!m_footerLabel || !m_tableView)
        return;
    const std::u16string footer = titleForFooterInSection(0);
    m_footerLabel->SetText(footer);
    m_footerLabel->SetHidden(footer.empty());
    const pf::CRect table = m_tableView->Frame();
    m_footerLabel->SetFrame(pf::MakeRect(double(table.origin.x) + 10, double(table.origin.y) + 10,
                                         double(table.size.width) - 20, kRowHeight));
}

unsigned AnnotationViewController::SupportedInterfaceOrientations() { return pf::kOrientationMaskAll; }

// Lays the list out again once the rotation is over, when the view has its new bounds; the
// arguments passed on are not used.
void AnnotationViewController::DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation)
{
    willAnimateRotationToInterfaceOrientation(InterfaceOrientation(), 0);
}

void AnnotationViewController::willAnimateRotationToInterfaceOrientation(pf::EInterfaceOrientation, double)
{
    // The tablet's table has a fixed frame, so rotation leaves it alone.
    if (IsTablet() || !m_tableView || !IsViewLoaded())
        return;
    // The list keeps its place under the buttons, which sit lower on the
    // systems that draw under the status bar.
    const double shift = IsFlatSystem() ? 20 : 0;
    const pf::CRect b = View()->Bounds();
    m_tableView->SetFrame(pf::MakeRect(0, 46 + shift, b.size.width, double(b.size.height) - 92 - shift));
    m_tableView->ReloadData();
    updateFooter();
}

// The guarded way from an index path to an annotation: a negative or too large section or row
// gives null. Callers must check for that, as a path can be older than the last reload.
std::shared_ptr<CMKAnnotationObject> AnnotationViewController::objectAt(const pf::CIndexPath& path) const
{
    if (path.section < 0 || size_t(path.section) >= m_arrayAnnotation.size())
        return nullptr;
    const auto& objects = m_arrayAnnotation[size_t(path.section)].objs;
    if (!objects || !objects->annObjects() || path.row < 0 || size_t(path.row) >= objects->annObjects()->size())
        return nullptr;
    return (*objects->annObjects())[size_t(path.row)];
}

// An empty list still reports one section, for which NumberOfRows returns zero.
int AnnotationViewController::NumberOfSections(pf::CTableView&)
{
    return std::max<int>(1, int(m_arrayAnnotation.size()));
}

int AnnotationViewController::NumberOfRows(pf::CTableView&, int section)
{
    if (section < 0 || size_t(section) >= m_arrayAnnotation.size())
        return 0;
    const auto& objects = m_arrayAnnotation[size_t(section)].objs;
    return objects ? int(objects->getAnnotationCount()) : 0;
}

// Cells are reused, so the texts, image, card position, separator and background are all set again
// for the new row; a value left out would carry over from the row shown before.
std::shared_ptr<pf::CTableViewCell> AnnotationViewController::CellForRow(pf::CTableView& table,
                                                                         const pf::CIndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<AnnotationViewCell>(table.DequeueReusableCell(kCellIdentifier));
    if (!cell)
        cell = AnnotationViewCell::initWithStyle(pf::ETableViewCellStyle::kDefault, kCellIdentifier);
    const auto object = objectAt(path);
    if (!object)
        return cell;
    const int32_t position = AnnotationCardPosition(path.row, NumberOfRows(table, path.section));
    // While a flat system edits, the rounded cards give way to plain rows with a separator and an
    // opaque background.
    const bool editingCard = IsFlatSystem() && table.IsEditing();
    // Position -1 is outside the range the card view draws, so both cards stay blank.
    cell->backgroundView->setPosition(editingCard ? -1 : position);
    cell->selectedBackgroundView->setPosition(editingCard ? -1 : position);
    cell->showsSeparator = editingCard;
    cell->SetBackgroundColor(editingCard ? std::optional<pf::CColor>(pf::MakeColor(0.98, 0.96, 0.94)) : std::nullopt);
    cell->labelTime->SetText(AnnotationListTime(object->createdTime()));
    cell->annImage->SetImage(getAnnotationImage(object));
    std::u16string text;
    const int32_t type = object->nType();
    // For text marks the wording comes from the engine; if the scene, the engine or the content is
    // missing, the text stays empty. Other kinds show text only if the object is a
    // CMKAnnSimpleTextObject, and the empty string clears what a reused cell held.
    if (type >= kMKAnnTypeHighlight && type <= kMKAnnTypeCrossline) {
        auto scene = sceneDelegate.lock();
        auto engine = scene ? scene->getDocEngine() : nullptr;
        if (auto content = engine ? engine->getContentTextforAnnObject(object) : nullptr;
            content && content->strContent())
            text = *content->strContent();
    } else if (auto* note = dynamic_cast<const CMKAnnSimpleTextObject*>(object.get())) {
        text = note->strContent();
    }
    cell->labelContent->SetText(text);
    // setPosition asks for a redraw only when the value changes, so a reused cell with the same
    // position needs this request.
    if (!IsTablet())
        cell->backgroundView->SetNeedsDisplay();
    return cell;
}

// The number shown is the page stored in the group, not the section index: with groups for pages 1
// and 3, section 1 is headed with page 3.
std::u16string AnnotationViewController::TitleForHeader(pf::CTableView&, int section)
{
    if (section < 0 || size_t(section) >= m_arrayAnnotation.size())
        return {};
    return pf::Format(AppText(u"STRING_PAGENUMBER"), {m_arrayAnnotation[size_t(section)].pagenumber});
}

void AnnotationViewController::CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                                                  const pf::CIndexPath& path)
{
    if (style != pf::ETableViewCellEditingStyle::kDelete)
        return;
    // This shared pointer keeps the annotation alive after getAnnotation has cleared the groups.
    const auto object = objectAt(path);
    if (!object)
        return;
    // Holds the controller until the function ends, even if the delegate lets go of it during the
    // deletion.
    const auto keep = shared_from_this();
    if (auto owner = delegate.lock())
        owner->deleteAnnotation(object);
    // The store renumbers what is left: the groups are asked for anew.
    getAnnotation();
    table.ReloadData();
    updateFooter();
}

// Rows are 44 points high, or zero while the empty list's message is shown in their place.
double AnnotationViewController::HeightForRow(pf::CTableView&, const pf::CIndexPath&)
{
    return titleForFooterInSection(0).empty() ? kRowHeight : 0;
}

// Hands the annotation to the delegate, which decides what opening it means. A stale path or a
// missing delegate makes the tap do nothing.
void AnnotationViewController::DidSelectRow(pf::CTableView&, const pf::CIndexPath& path)
{
    const auto object = objectAt(path);
    if (!object)
        return;
    if (auto owner = delegate.lock())
        owner->annotationViewController(*this, object);
}

pf::ETableViewCellEditingStyle AnnotationViewController::EditingStyleForRow(pf::CTableView&, const pf::CIndexPath&)
{
    return canEditRow() ? pf::ETableViewCellEditingStyle::kDelete : pf::ETableViewCellEditingStyle::kNone;
}
