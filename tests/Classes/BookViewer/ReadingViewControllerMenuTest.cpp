#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Share/WBShareHandler.h"
#include "Platform/Foundation/Log.h"
#include "Platform/System/MailComposer.h"
#include "Platform/System/UsageStatistics.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ORVIA_UNITY_ID {

int CountOf(const std::vector<std::string>& calls, const std::string& name)
{
    return int(std::count(calls.begin(), calls.end(), name));
}

class ReadingMenuTest : public ReadingScreenFixture {};

// The kit's own items go back to the scene with the action unchanged; the
// scene answers whether an action can be performed.
TEST_F(ReadingMenuTest, KitItemsForwardedToTheScene)
{
    Open(Book("a.pdf"));
    const char* forwarded[] = {
        "copyTextMenuItem:",  "selectAllTextItem:", "noteMenuItem:", "backMainMenuItem:", "highlightMenuItem:",
        "crosslineMenuItem:", "underlineMenuItem:", "annMenuItem:",  "drawMenuItem:"};
    for (const char* action : forwarded) {
        EXPECT_TRUE(screen->performMenuAction(action)) << action;
        EXPECT_EQ(CountOf(Scene()->Calls(), std::string("performMenuAction ") + action), 1) << action;
    }
    EXPECT_FALSE(screen->performMenuAction("paste:"));
    EXPECT_EQ(CountOf(Scene()->Calls(), "performMenuAction paste:"), 0);
    EXPECT_TRUE(screen->canBecomeFirstResponder());
    EXPECT_TRUE(screen->canPerformAction("copyTextMenuItem:"));
    Scene()->Calls();
    screen.reset();
    Drain();
    Script().canPerform = false;
    Open(Book("b.pdf"));
    EXPECT_FALSE(screen->canPerformAction("copyTextMenuItem:"));
    EXPECT_EQ(CountOf(Scene()->Calls(), "canPerformAction copyTextMenuItem:"), 1);
}

// Sharing from the menu shares the scene's selection, not the sender; a
// second share reuses the handler with the new text; the log shows what
// would be shared.
TEST_F(ReadingMenuTest, ShareTheSelection)
{
    Script().selectText = u"chosen words";
    Open(Book("a.pdf"));
    pf::CLogCapture log;
    EXPECT_TRUE(screen->performMenuAction("selectShareItem:"));
    const std::shared_ptr<WBShareHandler> handler = screen->sharedHandler();
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->readingViewController().get(), screen.get());
    EXPECT_EQ(handler->bookTitle(), u"Title");
    EXPECT_EQ(handler->selectContent(), std::optional<std::u16string>(u"chosen words"));
    screen->selectShareItem(u"given\ntext");
    EXPECT_EQ(screen->sharedHandler(), handler);
    EXPECT_EQ(handler->selectContent(), std::optional<std::u16string>(u"given\ntext"));
    const std::vector<std::string> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Share: [Title] chosen words"), std::string::npos);
    EXPECT_NE(lines[1].find("given text"), std::string::npos);
    // Nothing selected: none goes to the handler, as the scene says.
    screen.reset();
    Drain();
    Script().selectText.reset();
    Open(Book("b.pdf"));
    screen->selectShareItem(std::nullopt);
    EXPECT_EQ(screen->sharedHandler()->selectContent(), std::nullopt);
}

// Searching the selection opens the search and searches it at once, with
// the usage event of a search from a selection; other formats' events by
// type, none for an unknown type.
TEST_F(ReadingMenuTest, SearchTheSelection)
{
    Script().selectText = u"needle";
    Script().searchHits = 2;
    Script().searchCalls = 1;
    Script().pagesBreak = {1, 2};
    Open(Book("a.epub"));
    // The book's pagination, which starts an EPUB book's search over, ends
    // first.
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }));
    pf::CUsageStatistics::Reset();
    EXPECT_TRUE(screen->performMenuAction("selectSearchItem:"));
    EXPECT_EQ(screen->searchString(), u"needle");
    SearchViewController* search = screen->searchViewController().get();
    ASSERT_NE(search, nullptr);
    search->waitForSteps();
    Drain();
    EXPECT_EQ(search->searchStr(), u"needle");
    EXPECT_EQ(search->resultCount(), 2u);
    const std::vector<std::string> events = pf::CUsageStatistics::Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_NE(events[0].find("EPUB_SEARCH"), std::string::npos);
    EXPECT_NE(events[0].find("From selection"), std::string::npos);

    const struct {
        int32_t type;
        const char* name;
    } types[] = {{0, "VELM_SEARCH"}, {1, "PDF_SEARCH"}, {2, "TXT_SEARCH"}, {3, "EPUB_SEARCH"}, {-1, nullptr}};
    for (const auto& t : types) {
        pf::CUsageStatistics::Reset();
        SearchViewController::recordSearchEvent(t.type, SearchViewController::kFromSearchButton);
        const std::vector<std::string> made = pf::CUsageStatistics::Events();
        if (!t.name) {
            EXPECT_TRUE(made.empty());
            continue;
        }
        ASSERT_EQ(made.size(), 1u) << t.type;
        EXPECT_NE(made[0].find(t.name), std::string::npos) << made[0];
        EXPECT_NE(made[0].find("From search button"), std::string::npos) << made[0];
    }
}

// The feedback mail: the subject is the product and the bundle version run
// together, one recipient, an empty plain body; finishing closes only the
// composer.
TEST_F(ReadingMenuTest, FeedbackMail)
{
    EXPECT_EQ(ReadingViewController::FeedbackSubject(u"2.1"), "Orvia Reader for iOS2.1");
    Open(Book("a.pdf"));
    auto settings = std::make_shared<pf::CViewController>();
    screen->PresentViewController(settings, false);
    ASSERT_EQ(screen->PresentedViewController(), settings.get());
    screen->popMailComposerSheet(*settings);
    pf::CMailComposeViewController* mail = screen->mailComposer();
    ASSERT_NE(mail, nullptr);
    EXPECT_EQ(settings->PresentedViewController(), mail);
    EXPECT_EQ(mail->Subject(), ReadingViewController::FeedbackSubject(pf::CBundle::Main().Version()));
    EXPECT_EQ(mail->ToRecipients(), std::vector<std::string>{"support@orvia.invalid"}) << "the services list's";
    EXPECT_TRUE(mail->MessageBody().empty());
    EXPECT_FALSE(mail->IsBodyHTML());
    EXPECT_TRUE(mail->Attachments().empty());
    mail->Finish(pf::EMailComposeResult::kCancelled);
    clock.Advance(1);
    Drain();
    EXPECT_EQ(settings->PresentedViewController(), nullptr);
    EXPECT_EQ(screen->PresentedViewController(), settings.get());
}

} // namespace ORVIA_UNITY_ID
