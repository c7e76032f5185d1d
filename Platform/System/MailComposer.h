// A mail composer that sends nothing (no mail system runs headless): it
// records what the caller puts in, and its result comes from the test's
// script when the user would have finished.
#pragma once

#include "Platform/Views/ViewController.h"

#include <string>
#include <vector>

namespace pf {

enum class EMailComposeResult { kCancelled = 0, kSaved = 1, kSent = 2, kFailed = 3 };

struct CMailAttachment {
    std::vector<uint8_t> data;
    std::string mimeType;
    std::string fileName;
};

class CMailComposeViewController;

class IMailComposeDelegate {
public:
    virtual ~IMailComposeDelegate() = default;
    virtual void MailComposeDidFinish(CMailComposeViewController& controller, EMailComposeResult result) = 0;
};

class CMailComposeViewController : public CViewController {
public:
    // Whether the device could send mail; settable for tests.
    static bool CanSendMail();
    static void SetCanSendMail(bool can);

    void SetMailComposeDelegate(IMailComposeDelegate* delegate) { m_delegate = delegate; }
    void SetSubject(std::string subject) { m_subject = std::move(subject); }
    void SetToRecipients(std::vector<std::string> to) { m_to = std::move(to); }
    void SetCcRecipients(std::vector<std::string> cc) { m_cc = std::move(cc); }
    void SetBccRecipients(std::vector<std::string> bcc) { m_bcc = std::move(bcc); }
    void SetMessageBody(std::string body, bool isHTML);
    void AddAttachmentData(std::vector<uint8_t> data, std::string mimeType, std::string fileName);

    const std::string& Subject() const { return m_subject; }
    const std::vector<std::string>& ToRecipients() const { return m_to; }
    const std::vector<std::string>& CcRecipients() const { return m_cc; }
    const std::vector<std::string>& BccRecipients() const { return m_bcc; }
    const std::string& MessageBody() const { return m_body; }
    bool IsBodyHTML() const { return m_isHTML; }
    const std::vector<CMailAttachment>& Attachments() const { return m_attachments; }

    // The script: the user ends the sheet with this result.
    void Finish(EMailComposeResult result);
    bool IsFinished() const { return m_finished; }

private:
    IMailComposeDelegate* m_delegate = nullptr;
    std::string m_subject;
    std::vector<std::string> m_to;
    std::vector<std::string> m_cc;
    std::vector<std::string> m_bcc;
    std::string m_body;
    bool m_isHTML = false;
    std::vector<CMailAttachment> m_attachments;
    bool m_finished = false;
};

} // namespace pf
