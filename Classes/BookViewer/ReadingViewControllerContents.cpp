// The reading screen's side of the contents box: the catalog, bookmark and
// annotation lists asked of the kit scene, the catalog's events posted as
// notifications on the main thread. The box is opened and closed with the
// other panels (ReadingViewControllerPanels.cpp).
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"

namespace {

// The usage event of a catalog asked for.
constexpr int kGenerateOutlineEvent = 14;
// How far above the catalog button the contents popover is anchored with
// the keyboard up, by orientation, and once it has gone.
constexpr double kKeyboardLiftPortrait = 80;
constexpr double kKeyboardLiftLandscape = 150;
constexpr double kPopoverRestLift = 8;

} // namespace

pf::CValue ReadingViewController::getOutline() { return m_scene ? m_scene->getCatalog() : pf::CValue(); }

std::optional<std::u16string> ReadingViewController::getCurrentCatalogTitle()
{
    if (!m_scene)
        return std::nullopt;
    const pf::CValue position = pf::CValue::Dictionary();
    m_scene->getCurrentPosition(position);
    const pf::CValue value = position.Get(u"catalogInfo");
    const std::u16string* title = value.TextValue();
    return title ? std::optional<std::u16string>(*title) : std::nullopt;
}

void ReadingViewController::generateOutline()
{
    if (m_scene)
        m_scene->startGenerateCatalog();
    ORStatistics::event(kGenerateOutlineEvent);
}

void ReadingViewController::deleteOutline()
{
    if (m_scene)
        m_scene->deleteCatalog();
}

void ReadingViewController::processingCatalog(float progress)
{
    pf::CValue info = pf::CValue::Dictionary();
    info.Set(ReadingCatalogViewController::kProcessKey, pf::CValue::Real(progress));
    pf::CNotificationCenter::Default().Post(ReadingCatalogViewController::kProcessingNotification, nullptr, info);
}

void ReadingViewController::completedCatalog()
{
    pf::CNotificationCenter::Default().Post(ReadingCatalogViewController::kCompletingNotification);
}

std::shared_ptr<pf::CViewController> ReadingViewController::getAnnotationTableViewController()
{
    return m_scene ? m_scene->getAnnotationViewController() : nullptr;
}

pf::CValue ReadingViewController::getBookMarks() { return m_scene ? m_scene->getBookMarks() : pf::CValue(); }

void ReadingViewController::deleteBookMark(int32_t index)
{
    if (m_scene)
        m_scene->deleteBookMark(index);
}

void ReadingViewController::editingBookMarkOldTitle(const std::u16string& title, int32_t index)
{
    // An empty title is never stored, and a row the book does not have
    // names no bookmark (the kit takes -1 and the like as "here").
    if (!m_scene || title.empty() || index < 0 || size_t(index) >= m_scene->getBookMarks().Count())
        return;
    m_scene->editingBookMarkOldTitle(title, index);
}

// With the keyboard up, the tablet's contents popover rises above it; it
// settles again once the keyboard goes.
void ReadingViewController::placeContentsPopoverForKeyboard(bool keyboardShown)
{
    if (m_currentPopView != kPopContents || !m_wPopoverController || !m_wPopoverController->IsPopoverVisible() ||
        !m_catalogButton || !m_bottomView)
        return;
    const bool landscape = pf::IsLandscape(InterfaceOrientation());
    const double lift = !keyboardShown ? kPopoverRestLift : landscape ? kKeyboardLiftLandscape : kKeyboardLiftPortrait;
    pf::CRect anchor = m_catalogButton->Frame();
    anchor.origin.y = float(double(anchor.origin.y) - lift);
    m_wPopoverController->PresentFromRect(anchor, *m_bottomView, pf::kPopoverArrowDown, false);
}
