/*
 * Turns a store identifier into a file path and runs one transfer to it, either fresh through
 * StartDownload or restarted through downloadBookFromBackUpFile. Both end in StartTransfer, whose
 * connection calls back into didReveiceData, downloadDidFinish and didFailWithError, and these
 * pass the event to the delegate. Fresh downloads derive their path from the identifier and
 * filetype each time it is needed, while restarts use the stored m_path. The status must be
 * kFetching before a transfer starts, or progress and a fresh download's completion are dropped.
 */
#include "Classes/BookStore/DRMParse.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Parsers/StoreAnswerFields.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <cstdio>

namespace {

constexpr std::u16string_view kTempSuffix = u".temp";
constexpr std::u16string_view kStoreFolder = u"/OnlineShop/";
// The longest file name made from an identifier, in UTF-8 bytes.
constexpr size_t kMaxNameBytes = 200;

// Besides ASCII blanks and controls this takes the next-line character, the no-break space and the
// ideographic space, which can surround identifiers in store data.
bool IsTrimmed(char16_t c) { return c <= 0x20 || c == 0x7F || c == 0x85 || c == 0xA0 || c == 0x3000; }

std::u16string DownloadErrorText() { return pf::CBundle::Main().LocalizedString(u"STRING_BOOKSTORE_DOWNLOADERROR"); }

} // namespace

DRMParse::~DRMParse()
{
    // The connection holds a plain pointer to this handler as its delegate, so it must be silenced
    // before the handler is gone.
    if (m_netSession && m_netSession->loading()) {
        m_netSession->cancel();
        m_netSession->setDelegate(nullptr);
    }
}

void DRMParse::setNetSession(std::unique_ptr<NetConnection> connection)
{
    if (m_netSession && m_netSession->loading())
        m_netSession->cancel();
    m_netSession = std::move(connection);
}

// Replaces characters one for one, so the length stays the same, but the mapping cannot be undone:
// "a/b" and "a_b" both give "a_b".
std::u16string DRMParse::normalizeFileName(std::u16string_view identifier)
{
    std::u16string name(identifier);
    for (char16_t& c : name) {
        if (c == u'/')
            c = u'_';
    }
    return name;
}

// Dropped characters leave no gap, so "a:b/c" becomes "ab-c".
std::u16string DRMParse::FilterISBNName(std::u16string_view identifier)
{
    std::u16string name;
    name.reserve(identifier.size());
    for (const char16_t c : identifier) {
        if (std::u16string_view(u"\\|\"*:<>?").find(c) != std::u16string_view::npos)
            continue;
        name += c == u'/' ? u'-' : c;
    }
    return name;
}

std::optional<std::u16string> DRMParse::SafeFileName(std::u16string_view identifier)
{
    std::u16string name;
    for (const char16_t c : identifier) {
        if (c == 0 || c == u'\\' || (c < 0x20 && c != u' '))
            continue;
        name += c == u'/' ? u'_' : c;
    }
    // Searches again after each removal until no pair of dots is left: "a...b" becomes "a.b" and
    // "...." becomes empty. A single dot can remain, which is why "." is still refused below.
    for (size_t at; (at = name.find(u"..")) != std::u16string::npos;)
        name.erase(at, 2);
    size_t first = 0;
    while (first < name.size() && IsTrimmed(name[first]))
        ++first;
    size_t last = name.size();
    while (last > first && IsTrimmed(name[last - 1]))
        --last;
    name = name.substr(first, last - first);
    if (name.empty() || name == u"." || name == u"..")
        return std::nullopt;
    // The limit counts UTF-8 bytes, not characters, because one UTF-16 unit can take up to three
    // bytes.
    if (pf::ToUTF8(name).size() > kMaxNameBytes) {
        // Too long for a file name (255 bytes with the extension and
        // ".temp"): a prefix, kept apart from other long names by a digest
        // of the whole identifier.
        uint32_t digest = 2166136261u;
        // The digest runs over the untouched identifier, so names that share the same first bytes
        // but differ after the cut normally still get different files.
        for (const char16_t c : identifier)
            digest = (digest ^ c) * 16777619u;
        std::u16string cut;
        for (const char16_t c : name) {
            // Nine bytes are held back for the "-" and eight hex digits, so the prefix takes at
            // most 191 bytes and the whole name at most 200.
            if (pf::ToUTF8(cut + c).size() > kMaxNameBytes - 9)
                break;
            cut += c;
        }
        // A lone high surrogate at the cut would not survive UTF-8.
        if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF)
            cut.pop_back();
        // Room for "-", eight hex digits and the closing NUL.
        char hex[10];
        std::snprintf(hex, sizeof hex, "-%08x", digest);
        name = cut + pf::FromUTF8(hex);
    }
    return name;
}

bool DRMParse::IsStoreBookPath(std::u16string_view path)
{
    // The root ends in "/", so a sibling folder whose name merely starts with "OnlineShop" does
    // not match.
    const std::u16string root = pf::FromUTF8(ORGloble::getCachesPath()) + std::u16string(kStoreFolder);
    if (path.size() <= root.size() || path.substr(0, root.size()) != root)
        return false;
    if (path.find(u'\0') != std::u16string_view::npos)
        return false;
    // No step of the rest may climb or stand still.
    size_t from = root.size();
    // The bound is "<=" so that a path ending in "/" yields one last empty step and is refused.
    // For "PDF/a.pdf" after the root, the steps are "PDF" and "a.pdf"; the end of the last one
    // moves "from" past the size and stops the loop.
    while (from <= path.size()) {
        size_t to = path.find(u'/', from);
        if (to == std::u16string_view::npos)
            to = path.size();
        const std::u16string_view step = path.substr(from, to - from);
        if (step.empty() || step == u"." || step == u"..")
            return false;
        from = to + 1;
    }
    return true;
}

StoreText DRMParse::ContentFileName() { return std::nullopt; }

bool DRMParse::HandleTriggerAgentFromString(const StoreText&) { return false; }

// With the folder ending in "PDF" and the extension ".pdf", the identifier "a/b" gives a path
// ending in "PDF/a_b.pdf". The folder is made before the identifier is checked, so it can exist
// even when no path is returned.
StoreText DRMParse::DestinationIn(std::u16string_view folder, std::u16string_view extension) const
{
    const std::string path = ORGloble::getCachesPath() + pf::ToUTF8(folder);
    if (!pf::CFileManager::Exists(path)) {
        // A folder that cannot be made shows as the transfer's failure.
        pf::CFileManager::MakeFolder(path, true);
    }
    if (!m_strIdentifier)
        return std::nullopt;
    const std::optional<std::u16string> name = SafeFileName(*m_strIdentifier);
    if (!name)
        return std::nullopt;
    return pf::FromUTF8(path) + u"/" + *name + std::u16string(extension);
}

void DRMParse::ReportParseError(const std::u16string& message)
{
    // The delegate may drop the last owner of this handler while it is being told, so a reference
    // is held until the call returns. Locking the weak pointer gives null, where shared_from_this
    // would throw, if no shared_ptr owns the handler.
    const std::shared_ptr<DRMParse> self = weak_from_this().lock();
    if (const auto delegate = m_delegate.lock())
        delegate->parseError(*this, message);
}

bool DRMParse::StartDownload(const StoreText& url)
{
    const StoreText destination = ContentFileName();
    // A download that has nowhere to go, or nothing to fetch, ends at once
    // rather than leaving its session waiting for a completion that cannot
    // come.
    if (!destination || !url || url->empty()) {
        ReportParseError(DownloadErrorText());
        return false;
    }
    if (pf::CFileManager::Exists(pf::ToUTF8(*destination))) {
        // The book is here already: its session ends as finished with it.
        const std::shared_ptr<DRMParse> self = weak_from_this().lock();
        if (const auto delegate = m_delegate.lock())
            delegate->didDownloadBook(*this, *destination);
        return false;
    }
    // Set before the transfer starts, since the callbacks check it.
    m_drmStatus = kFetching;
    // Only a download that kept its book's details writes them back; the reset makes sure this
    // happens once.
    if (m_keptBookInfo) {
        BookStoreBookTemporaryInfo& shared = BookStoreBookTemporaryInfo::getBookTemporaryInfo();
        shared.setTitle(m_keptBookInfo->title);
        shared.setAuthor(m_keptBookInfo->author);
        shared.setPublisher(m_keptBookInfo->publisher);
        m_keptBookInfo.reset();
    }
    // The queue has to know the URL and path before the transfer begins, so that a download cut
    // short can be restarted from them.
    BookStoreDownloadingSessions::getCurrentDownloadSessions().CompleMissinfo(
        m_strIdentifier.value_or(std::u16string()), *url, *destination);
    StartTransfer(*url, *destination);
    return true;
}

void DRMParse::StartTransfer(const std::u16string& url, const std::u16string& destination)
{
    // The full URL goes in as the host with an empty request, because the connection joins the two
    // texts to form its address. The reference is taken before ownership moves to m_netSession,
    // and the delegate is set before the start so that no event is missed.
    auto connection = std::make_unique<NetConnection>();
    connection->setStrHost(url);
    connection->setStrRequest(std::u16string());
    connection->setDelegate(this);
    NetConnection& started = *connection;
    setNetSession(std::move(connection));
    started.downLoadFile(destination, destination + std::u16string(kTempSuffix));
}

void DRMParse::keepBookTemporaryInfo()
{
    m_keptBookInfo = BookStoreBookTemporaryInfo::getBookTemporaryInfo().takeAll();
}

void DRMParse::downloadBookFromBackUpFile(const std::u16string& url, const std::u16string& path)
{
    m_drmStatus = kFetching;
    m_path = path;
    m_downloadFromBackUp = true;
    // A saved entry that never learnt its URL and path, or one whose path a
    // changed file moved elsewhere, cannot be fetched: fetching "" would
    // write into the working folder.
    if (url.empty() || !IsStoreBookPath(path)) {
        ReportParseError(DownloadErrorText());
        return;
    }
    StartTransfer(url, path);
}

void DRMParse::didReveiceData(float fraction)
{
    // Progress that arrives after the status was changed from outside is dropped.
    if (m_drmStatus != kFetching)
        return;
    const std::shared_ptr<DRMParse> self = weak_from_this().lock();
    if (const auto delegate = m_delegate.lock())
        delegate->updateDownloadProgress(*this, fraction);
}

void DRMParse::downloadDidFinish(pf::CHttpRequest&)
{
    const std::shared_ptr<DRMParse> self = weak_from_this().lock();
    // A restart reports the path it was given, because ContentFileName depends on a filetype and
    // identifier that the restart does not set.
    if (m_downloadFromBackUp) {
        if (const auto delegate = m_delegate.lock())
            delegate->didDownloadBook(*this, m_path);
        return;
    }
    // The path is worked out again here, so the identifier and filetype must not change while a
    // transfer runs, or the reported path would differ from the file written.
    const StoreText destination = ContentFileName();
    if (!destination || m_drmStatus != kFetching)
        return;
    if (const auto delegate = m_delegate.lock())
        delegate->didDownloadBook(*this, *destination);
}

void DRMParse::didFailWithError(NetConnection&, const pf::CHttpError& error)
{
    const std::shared_ptr<DRMParse> self = weak_from_this().lock();
    // Falls back to "" when there is no destination, which is the value the delegate expects in
    // that case.
    const std::u16string destination = m_downloadFromBackUp ? m_path : ContentFileName().value_or(std::u16string());
    if (const auto delegate = m_delegate.lock())
        delegate->downloadError(*this, destination);
    pf::Log(pf::ELogLevel::kError, "The book download failed: " + error.description);
    AlertStoreFailure(u"STRING_BOOKSTORE_DOWNLOADERROR", pf::FromUTF8(error.description));
}
