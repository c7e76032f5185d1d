/*
 * Collects a message's body and attachments and reports how composing ended, without sending
 * anything. Finish logs the result and passes it to the delegate if one is set.
 */
#include "Platform/System/MailComposer.h"

#include "Platform/Foundation/Log.h"

#include <atomic>

namespace pf {

namespace {
// Shared by all composers; being atomic, it can be read and set from different threads without a
// lock.
std::atomic<bool> g_canSendMail{true};
} // namespace

bool CMailComposeViewController::CanSendMail() { return g_canSendMail; }

void CMailComposeViewController::SetCanSendMail(bool can) { g_canSendMail = can; }

void CMailComposeViewController::SetMessageBody(std::string body, bool isHTML)
{
    m_body = std::move(body);
    m_isHTML = isHTML;
}

void CMailComposeViewController::AddAttachmentData(std::vector<uint8_t> data, std::string mimeType,
                                                   std::string fileName)
{
    m_attachments.push_back(CMailAttachment{std::move(data), std::move(mimeType), std::move(fileName)});
}

void CMailComposeViewController::Finish(EMailComposeResult result)
{
    if (m_finished)
        return;
    // Set before the delegate is called, so a Finish from inside MailComposeDidFinish returns at
    // once and the first result stands.
    m_finished = true;
    Log(ELogLevel::kInfo,
        "mail composer finished (" + std::to_string(static_cast<int>(result)) + "), nothing sent: " + m_subject);
    if (m_delegate)
        m_delegate->MailComposeDidFinish(*this, result);
}

} // namespace pf
