/*
 * Fills in a mail composer, reads the parts back and ends it by calling Finish, which reaches the
 * delegate the first time only.
 */
#include "Platform/System/MailComposer.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

class Finisher final : public IMailComposeDelegate {
public:
    void MailComposeDidFinish(CMailComposeViewController&, EMailComposeResult r) override { results.push_back(r); }
    std::vector<EMailComposeResult> results;
};

TEST(MailComposerTest, RecordsTheMessageAndFinishesOnceAsScripted)
{
    EXPECT_TRUE(CMailComposeViewController::CanSendMail());
    // The flag is static and so shared by all composers in the process; it goes back to true
    // before the test moves on.
    CMailComposeViewController::SetCanSendMail(false);
    EXPECT_FALSE(CMailComposeViewController::CanSendMail());
    CMailComposeViewController::SetCanSendMail(true);

    auto mail = std::make_shared<CMailComposeViewController>();
    // Passed by plain pointer, so it has to outlive both Finish calls.
    Finisher finisher;
    mail->SetMailComposeDelegate(&finisher);
    mail->SetSubject("Notes");
    mail->SetToRecipients({"a@example.org"});
    mail->SetMessageBody("<b>hi</b>", true);
    mail->AddAttachmentData({1, 2, 3}, "text/plain", "notes.txt");
    EXPECT_EQ(mail->Subject(), "Notes");
    EXPECT_EQ(mail->ToRecipients(), std::vector<std::string>{"a@example.org"});
    EXPECT_TRUE(mail->IsBodyHTML());
    ASSERT_EQ(mail->Attachments().size(), 1u);
    EXPECT_EQ(mail->Attachments()[0].fileName, "notes.txt");
    mail->Finish(EMailComposeResult::kSent);
    // Comes after the composer has finished, so kCancelled is dropped and results holds kSent
    // alone.
    mail->Finish(EMailComposeResult::kCancelled);
    EXPECT_EQ(finisher.results, std::vector<EMailComposeResult>{EMailComposeResult::kSent});
}

} // namespace

}  // namespace ORVIA_UNITY_ID
