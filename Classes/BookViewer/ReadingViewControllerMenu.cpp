// The reading screen as the kit's responder: the edit menu's actions on a
// selection reach it, the kit's own ones go back to the scene, and sharing
// and searching the selection are its own. Also the feedback mail the
// settings screen asks for while a book is open.
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Kit/Scene/OrviaKitScene.h"
#include "Classes/Settings/SettingViewController.h"
#include "Classes/Share/WBShareHandler.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Controls/Label.h"

#include <array>
#include <string_view>

namespace {

// The edit-menu items the scene carries out itself.
constexpr std::array<std::string_view, 9> kSceneMenuActions = {
    "copyTextMenuItem:",  "selectAllTextItem:", "noteMenuItem:", "backMainMenuItem:", "highlightMenuItem:",
    "crosslineMenuItem:", "underlineMenuItem:", "annMenuItem:",  "drawMenuItem:",
};

constexpr const char* kFeedbackSubject = "Orvia Reader for iOS";

} // namespace

bool ReadingViewController::canPerformAction(const std::string& action)
{
    return m_scene && m_scene->canPerformAction(action);
}

bool ReadingViewController::performMenuAction(const std::string& action)
{
    for (const std::string_view known : kSceneMenuActions) {
        if (known == action) {
            if (m_scene)
                m_scene->performMenuAction(action);
            return true;
        }
    }
    if (action == "selectShareItem:") {
        selectShareItem(std::nullopt);
        return true;
    }
    if (action == "selectSearchItem:") {
        selectSearchItem();
        return true;
    }
    return false;
}

void ReadingViewController::selectShareItem(const std::optional<std::u16string>& text)
{
    // The menu's sender is no text: the scene's selection is shared then.
    const std::optional<std::u16string> content = text ? text : m_scene ? m_scene->getSelectText() : std::nullopt;
    if (!m_sharedHandler) {
        m_sharedHandler = WBShareHandler::init();
        m_sharedHandler->setReadingViewController(weak_from_this());
    }
    m_sharedHandler->setBookTitle(m_bookTitleLabel ? m_bookTitleLabel->Text() : m_bookTitle);
    m_sharedHandler->setSelectContent(content);
    m_sharedHandler->showSNSAction();
}

void ReadingViewController::selectSearchItem()
{
    setInfoView();
    toolBarAnimition();
    const std::optional<std::u16string> selected = m_scene ? m_scene->getSelectText() : std::nullopt;
    m_searchString = selected.value_or(std::u16string());
    searching(m_searchString);
    SearchViewController::recordSearchEvent(DocType(), SearchViewController::kFromSelection);
}

std::string ReadingViewController::FeedbackSubject(const std::u16string& version)
{
    return kFeedbackSubject + pf::ToUTF8(version);
}

std::string ReadingViewController::FeedbackRecipient() { return SettingViewController::feedbackRecipient(); }

void ReadingViewController::popMailComposerSheet(pf::CViewController& presenter)
{
    m_mailComposer = std::make_shared<pf::CMailComposeViewController>();
    m_mailComposer->SetMailComposeDelegate(this);
    m_mailComposer->SetSubject(FeedbackSubject(pf::CBundle::Main().Version()));
    m_mailComposer->SetToRecipients({FeedbackRecipient()});
    m_mailComposer->SetMessageBody("", false);
    presenter.PresentViewController(m_mailComposer, true);
}

void ReadingViewController::MailComposeDidFinish(pf::CMailComposeViewController& controller, pf::EMailComposeResult)
{
    // The composer goes, whatever the result; the screen under it (the
    // settings, which presented it) stays, and so does this one.
    if (controller.PresentingViewController() != nullptr)
        controller.DismissViewController(true);
}
