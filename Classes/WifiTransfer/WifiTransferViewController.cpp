/*
 * Runs a small web server on the device so that a browser on the same network can add and delete
 * files in one folder, and shows each event as a row. ViewDidLoad registers observers, starts the
 * server and then builds the views from the result. The server's hooks and the file callbacks
 * mostly post notifications, which the observers turn into rows, progress and further notices for
 * the library. The file list is read again from disk after each upload or deletion that reaches
 * the callbacks. doingDone and the destructor both take the server down.
 */
#include "Classes/WifiTransfer/WifiTransferViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Guards SharedListening. setListening and listening hold it just while they copy the value in or
// out, so callers work on a copy of their own and need no lock.
std::mutex& ListeningMutex()
{
    static std::mutex mutex;
    return mutex;
}

WifiTransferListening& SharedListening()
{
    static WifiTransferListening listening;
    return listening;
}

std::u16string TransferText(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

// "Book.EPUB" gives "epub", "a.tar.gz" gives "gz", and a name without a dot or with a final dot
// gives an empty string. The lambda takes unsigned char because tolower is undefined for negative
// values, which the bytes of a UTF-8 name can be.
std::string LowerExtension(const std::string& name)
{
    const size_t dot = name.find_last_of('.');
    if (dot == std::string::npos)
        return {};
    std::string extension = name.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

std::u16string NowText(const char16_t* pattern)
{
    const pf::CDateFormatter formatter(pattern, pf::CurrentDevice().timeZone);
    const pf::CDateFormatter utc(pattern);
    const std::u16string text = formatter.Format(pf::CDate::Now());
    // If formatting in the device's time zone yields nothing, the time is shown in UTC instead of
    // leaving the row without one.
    return text.empty() ? utc.Format(pf::CDate::Now()) : text;
}

const pf::CColor kDarkText = pf::MakeColor255(70, 70, 70);
const pf::CColor kUploadingText = pf::MakeColor255(185, 72, 12);
const pf::CColor kFailureText = pf::MakeColor255(185, 70, 31);
const pf::CColor kGreyText = pf::MakeColor(0.5, 0.5, 0.5);

constexpr double kTopRowHeight = 50;
constexpr const char* kStatusCellIdentifier = "StatusCell";

} // namespace

// The two tables' data source and delegate; it reaches the screen only
// while the screen is alive (the screen owns it).
class WifiTransferViewController::CTables final : public pf::ITableViewDataSource, public pf::ITableViewDelegate {
public:
    // Keeps a plain reference, so this object must not be used after the screen is gone.
    explicit CTables(WifiTransferViewController& screen) : m_screen(screen) {}

    int NumberOfRows(pf::CTableView& table, int) override
    {
        // One object serves both tables and tells them apart by address. The lower count is
        // _rowNum, which AddRow keeps equal to the length of the two text arrays.
        return &table == m_screen._topTableView.get() ? 2 : m_screen._rowNum;
    }
    double HeightForRow(pf::CTableView& table, const pf::CIndexPath& path) override
    {
        // BuildViews adds up the same 50 and 125 or 95 for the upper table's frame, and TopCell
        // centres its pictures on them. That table does not scroll, so a height changed in just
        // one place would cut off its content.
        const bool tablet = pf::CurrentDevice().IsTablet();
        if (&table == m_screen._topTableView.get())
            return path.row == 0 ? kTopRowHeight : (tablet ? 125 : 95);
        return tablet ? 44 : 22;
    }
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override
    {
        if (&table == m_screen._topTableView.get())
            return TopCell(path.row);
        auto cell = StatusCell::Create(kStatusCellIdentifier);
        cell->SetBackgroundColor(pf::ClearColor());
        const size_t row = static_cast<size_t>(path.row);
        const std::u16string info = row < m_screen._arrayForStrInfo.size() ? m_screen._arrayForStrInfo[row] : u"";
        const std::u16string status = row < m_screen._arrayForStrStatus.size() ? m_screen._arrayForStrStatus[row] : u"";
        cell->infoText().SetText(info);
        cell->statusText().SetText(status);
        // A row stores no state beyond its status text, so a running upload is recognised by
        // comparing with the same localized string that UploadingStarted put there.
        const bool uploading = status == TransferText(u"STRING_WIFITRANSFER_UPLOADEDING");
        cell->infoText().SetTextColor(uploading ? kDarkText : kGreyText);
        cell->statusText().SetTextColor(uploading ? kUploadingText : kGreyText);
        return cell;
    }

private:
    std::shared_ptr<pf::CTableViewCell> TopCell(int row)
    {
        auto cell = pf::CTableViewCell::Create(pf::ETableViewCellStyle::kDefault, "WifiTransferTop");
        cell->selectionStyle = pf::CTableViewCell::kSelectionStyleNone;
        // A grouped table insets its cells on both sides, so the usable width is the table's width
        // less two insets.
        const double width = m_screen._topTableView->Bounds().size.width - 2 * pf::CTableView::kGroupedInset;
        if (row == 0) {
            cell->SetBackgroundColor(pf::MakeColor255(235, 230, 226));
            // The one status label that StartServer filled is placed in the new cell, not a copy,
            // so later changes to its text show without a reload.
            m_screen.m_statusLabel->SetFrame(pf::MakeRect(10, 0, std::max(0.0, width - 20), kTopRowHeight));
            cell->AddSubview(m_screen.m_statusLabel);
            return cell;
        }
        cell->SetBackgroundColor(pf::MakeColor255(247, 247, 247));
        const bool ok = m_screen._initSuccess;
        const char* const pictures[] = {ok ? "WifiSuccessComputer.png" : "WifiFailedComputer.png",
                                        ok ? "WifiSuccessWifiLogo.png" : "WifiFailedWifiLogo.png",
                                        ok ? "WifiSuccessiPad.png" : "WifiFailediPad.png"};
        const double height = pf::CurrentDevice().IsTablet() ? 125 : 95;
        for (int i = 0; i < 3; ++i) {
            auto picture = pf::CImageView::Create(pf::CImage::Named(pictures[i]));
            // The centres lie at 1/6, 3/6 and 5/6 of the width: for a width of 300 they are 50,
            // 150 and 250.
            picture->SetCenter(pf::MakePoint(width * (2 * i + 1) / 6, height / 2));
            cell->AddSubview(picture);
        }
        return cell;
    }

    WifiTransferViewController& m_screen;
};

// Read once by StartServer, so a change made here counts for screens opened later and does not
// move a server that is already running.
void WifiTransferViewController::setListening(WifiTransferListening listening)
{
    std::lock_guard lock(ListeningMutex());
    SharedListening() = std::move(listening);
}

WifiTransferListening WifiTransferViewController::listening()
{
    std::lock_guard lock(ListeningMutex());
    return SharedListening();
}

WifiTransferViewController::WifiTransferViewController(std::string nibName, std::vector<std::string> extensions,
                                                       std::string folder, std::string serverFile, uint64_t maxUpload)
    : m_nibName(std::move(nibName)), m_arrayExtension(std::move(extensions)), m_strDocDir(std::move(folder)),
      m_strServerfile(std::move(serverFile)), m_maxUpload(maxUpload)
{
}

WifiTransferViewController::~WifiTransferViewController()
{
    // The device may sleep again; the interface no longer reaches this
    // screen (its handler may outlive it in a connection's hands).
    pf::CApplication::Shared().SetIdleTimerDisabled(false);
    // This also covers a screen that goes away without doingDone. After doingDone the same steps
    // run a second time, because m_httpServer is not reset there, so stopping and unpublishing
    // must stand being repeated.
    if (m_handler)
        m_handler->setDelegate({});
    m_observers.clear();
    if (m_httpServer)
        m_httpServer->Stop();
    m_publisher.Unpublish();
}

// ---- the list ----

std::string WifiTransferViewController::sizeText(uint64_t n)
{
    // The comparisons are strict, so an exact limit stays in the smaller unit: 1024 gives
    // "1024Byte", 1536 gives "1.50KB" and exactly 1 MiB gives "1024.00KB".
    char text[64];
    if (n > (uint64_t(1) << 30))
        std::snprintf(text, sizeof text, "%0.2fGB", static_cast<double>(n) / double(uint64_t(1) << 30));
    else if (n > (uint64_t(1) << 20))
        std::snprintf(text, sizeof text, "%0.2fMB", static_cast<double>(n) / double(uint64_t(1) << 20));
    else if (n > 1024)
        std::snprintf(text, sizeof text, "%0.2fKB", static_cast<double>(n) / 1024.0);
    else
        std::snprintf(text, sizeof text, "%" PRIu64 "Byte", n);
    return text;
}

std::string WifiTransferViewController::modificationText(const std::string& path)
{
    struct stat st {};
    // A file that cannot be examined gets an empty date, and the caller still lists it.
    if (stat(path.c_str(), &st) != 0)
        return {};
    const double seconds = static_cast<double>(st.st_mtim.tv_sec) + st.st_mtim.tv_nsec / 1e9;
    // The zone and the space before it take 6 characters, so 25 become 19. The length is tested
    // before the subtraction because size() - 6 would wrap round for a shorter text.
    const std::string text = pf::ToUTF8(pf::CDate(seconds).Description());
    // "yyyy-MM-dd HH:mm:ss +0000" without its zone.
    return text.size() > 5 ? text.substr(0, text.size() - 6) : std::string();
}

void WifiTransferViewController::loadFileList()
{
    // Cleared before the folder is read, so a folder that cannot be listed gives an empty list and
    // not the old one.
    m_fileList.clear();
    std::vector<std::string> names;
    if (pf::CFileManager::List(m_strDocDir, names) != 0)
        return;
    // Sorting by bytes gives the indexes of fileNameAtIndex a fixed order for the same files.
    // Capitals come before small letters, so "Z.txt" stands ahead of "a.txt".
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string extension = LowerExtension(name);
        if (std::find(m_arrayExtension.begin(), m_arrayExtension.end(), extension) == m_arrayExtension.end())
            continue;
        // Only the folder's own files: no folder, and no link, which the
        // interface would not serve.
        const std::string path = m_strDocDir + "/" + name;
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        m_fileList.push_back(
            std::make_shared<WebFileInfo>(name, modificationText(path), sizeText(static_cast<uint64_t>(st.st_size))));
    }
}

WebFileInfoPtr WifiTransferViewController::fileNameAtIndex(int index)
{
    // Null is the answer for an index outside the list. An index is good just until the next
    // loadFileList, since an added or deleted file shifts those behind it.
    if (index < 0 || static_cast<size_t>(index) >= m_fileList.size())
        return nullptr;
    return m_fileList[static_cast<size_t>(index)];
}

std::string WifiTransferViewController::filePathForFileName(const std::string& name)
{
    return m_strDocDir + "/" + name;
}

// Describes the upload in progress, or returns null when there is none: UploadingStarted sets the
// name, and UploadingFinished and UploadRefused clear it. The name must also have an accepted
// extension.
WebFileInfoPtr WifiTransferViewController::getCurUploadFileInfo()
{
    const std::string extension = LowerExtension(_curUploadFilename);
    if (m_arrayExtension.empty() || _curUploadFilename.empty() ||
        std::find(m_arrayExtension.begin(), m_arrayExtension.end(), extension) == m_arrayExtension.end())
        return nullptr;
    auto info = std::make_shared<WebFileInfo>();
    info->strFileName = _curUploadFilename;
    const std::string path = filePathForFileName(_curUploadFilename);
    // A date is filled in just when a file of this name is already in the folder, and it is then
    // that file's date.
    if (pf::CFileManager::Exists(path))
        info->strModification = modificationText(path);
    // The size is the length announced for the whole request, not a count of stored bytes. It is
    // held signed, so a negative value is raised to 0 before the cast would make it huge.
    info->strFileSize = sizeText(static_cast<uint64_t>(std::max<int64_t>(0, _curUploadFilesize)));
    return info;
}

// Decides what becomes of a received file: wrong type, name taken by something other than a plain
// file, failed move, or taken. The tests run in that order and the first that applies ends the
// chain, so the move is tried after both checks have passed. A refused file is left at
// temporaryPath by this method.
EWebUploadResult WifiTransferViewController::newFileDidUpload(const std::string& name, const std::string& temporaryPath)
{
    if (name.empty() || temporaryPath.empty())
        return EWebUploadResult::kIgnored;
    EWebUploadResult result = EWebUploadResult::kTaken;
    const std::string extension = LowerExtension(name);
    const std::string target = filePathForFileName(name);
    // lstat looks at the name itself, so a link is seen as a link and not as its target. If lstat
    // fails, the usual case being that the name is free, the chain goes on to the move.
    struct stat st {};
    if (std::find(m_arrayExtension.begin(), m_arrayExtension.end(), extension) == m_arrayExtension.end()) {
        // Archives and every other type stay out: the library would take
        // no such file, and a font is no book.
        result = EWebUploadResult::kNotAccepted;
        UploadRefused(name, "not one of the types taken here");
    } else if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        // A folder or a link of that name stays as it is.
        result = EWebUploadResult::kBadName;
        UploadRefused(name, "a folder or link has that name");
    } else if (std::rename(temporaryPath.c_str(), target.c_str()) != 0) {
        // An existing file of the name stays whole until the new one
        // replaces it in one step.
        const std::string why = std::strerror(errno);
        // The text in why was taken from errno right after the failed rename, since later calls
        // may overwrite errno.
        pf::Log(pf::ELogLevel::kError, "can not move " + temporaryPath + " to " + target + " because: " + why);
        result = EWebUploadResult::kNotMoved;
        UploadRefused(name, "it could not be stored: " + why);
    } else {
        // Told on the next turn of the main loop, once the browser has its
        // answer: the library taking the book in (its record and cover)
        // does not hold up the answer, as with a server of its own thread.
        const auto self = std::static_pointer_cast<WifiTransferViewController>(shared_from_this());
        // The lambda owns a strong reference, so the screen named as the sender still exists when
        // the notification goes out.
        pf::PostToMain([self, name] {
            pf::CNotificationCenter::Default().Post(
                {kUploadingFinishedNotification, self.get(), pf::CValue::TextUTF8(name), pf::CValue()});
        });
    }
    // Done for refused files as well, so the list matches the folder whatever the outcome.
    loadFileList();
    return result;
}

void WifiTransferViewController::fileShouldDelete(const std::string& name)
{
    const std::string path = filePathForFileName(name);
    // unlink removes files and links but no folders. A failure is logged and adds no row; success
    // reaches FileDeleted through the notification, which adds the row and tells the library.
    if (unlink(path.c_str()) == 0) {
        pf::CNotificationCenter::Default().Post(
            {kFileDeletedNotification, this, pf::CValue::TextUTF8(name), pf::CValue()});
    } else {
        pf::Log(pf::ELogLevel::kError, path + " can not be removed because:" + std::strerror(errno));
    }
    loadFileList();
}

// ---- opening ----

void WifiTransferViewController::ViewDidLoad()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool modern = device.coreFoundationVersion > 793;
    if (modern && device.IsTablet()) {
        View()->SetCornerRadius(6);
        View()->SetClipsToBounds(true);
    }
    loadFileList();
    // The row count and both text arrays are reset together, because the lower table takes its
    // length from the one and its texts from the others.
    m_strInfo.clear();
    _rowNum = 0;
    _arrayForStrInfo.clear();
    _arrayForStrStatus.clear();
    // The labels come before StartServer, which writes the result into them. Observe also comes
    // before it, so that no event of the new server is missed, and BuildViews after it, because
    // its texts and layout depend on _initSuccess.
    m_statusLabel = pf::CLabel::Create();
    m_urlLabel = pf::CLabel::Create();
    Observe();
    StartServer();
    BuildViews();
    // Keeps the device awake while the screen exists, since sleep would break a transfer. The
    // destructor turns this off again, not doingDone.
    pf::CApplication::Shared().SetIdleTimerDisabled(true);
}

// Brings up the server or leaves a reason in the status label. Each way out sets _initSuccess,
// which BuildViews and TopCell use to choose texts and pictures, and on failure the screen still
// opens.
void WifiTransferViewController::StartServer()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool english = !device.languages.empty() && device.languages.front() == "en";
    m_statusLabel->SetFont(pf::CFont::BoldSystemFont(device.IsTablet() && english ? 18 : 14));
    // Zero lines means no limit, so the longer failure messages can wrap.
    m_statusLabel->SetNumberOfLines(0);
    m_statusLabel->SetBackgroundColor(pf::ClearColor());

    // Taken once as a copy, so address and port belong to the same setting even if setListening is
    // called meanwhile. A fixed address goes before a search of the interfaces.
    const WifiTransferListening where = listening();
    const std::string address =
        where.address.empty() ? pf::AddressOfInterfaces(where.interfaces, where.provider) : where.address;
    pf::CRunLoop* loop = pf::MainRunLoop();
    if (address.empty() || !loop) {
        // No network to serve: nothing listens anywhere.
        m_statusLabel->SetText(TransferText(u"STRING_WIFITRANSFER_CREATEFAILED"));
        m_statusLabel->SetTextColor(kFailureText);
        _initSuccess = false;
        return;
    }
    const std::string home = ORGloble::containerHome();
    const std::string temporary = home + "/tmp";
    pf::CFileManager::MakeFolder(temporary, true);
    // The bundle's pages are served through a link in the container,
    // made again at every opening (the bundle moves with each install).
    const std::string root = temporary + "/Web";
    // symlink fails if the name already exists, so the link of an earlier opening has to go first.
    unlink(root.c_str());
    const std::string pages = pf::CBundle::Main().PathForResource("Web", "");
    if (!pages.empty() && symlink(pages.c_str(), root.c_str()) != 0)
        pf::Log(pf::ELogLevel::kError, "the web pages cannot be linked at " + root);

    pf::CHttpServerConfig config;
    config.address = address;
    config.port = where.port;
    config.documentRoot = root;
    config.defaultPage = m_strServerfile;
    // Uploads are collected here and newFileDidUpload moves them with rename, which works just
    // within one file system. This folder must therefore be on the same volume as m_strDocDir.
    config.temporaryFolder = temporary;
    config.maxBody = m_maxUpload;
    config.minFreeBytes = kMinFreeBytes;
    m_httpServer = std::make_unique<pf::CHttpServer>(*loop, config);
    // The handler gets a weak reference to the screen, since the screen owns the handler.
    // shared_from_this requires that a shared_ptr already holds the screen.
    m_handler = std::make_shared<FileResourceHandler>(std::weak_ptr<WebFileResourceDelegate>(
        std::static_pointer_cast<WifiTransferViewController>(shared_from_this())));
    m_httpServer->AddHandler(m_handler);
    pf::CHttpServerHooks hooks;
    // The hooks that follow carry no sender and do not touch the screen; they go through the
    // notification centre to the handlers set up in Observe.
    hooks.headersComplete = [](const pf::CHttpRequestHead& head) {
        if (head.hasContentLength)
            pf::CNotificationCenter::Default().Post(
                {kFileLengthNotification, nullptr, pf::CValue::Unsigned(head.contentLength), pf::CValue()});
    };
    hooks.uploadStarted = [](const std::string& name) {
        pf::CNotificationCenter::Default().Post(
            {kUploadingStartedNotification, nullptr, pf::CValue::TextUTF8(name), pf::CValue()});
    };
    hooks.bodyRead = [](uint64_t read, uint64_t length) {
        // A length of 0 gives the fraction 0, which avoids the division and leaves the bar where
        // it is. Otherwise 256 of 1024 bytes gives 0.25.
        const double fraction = length ? static_cast<double>(read) / static_cast<double>(length) : 0;
        pf::CNotificationCenter::Default().Post(
            {kUploadingProgressNotification, nullptr, pf::CValue::Real(fraction), pf::CValue()});
    };
    // The screen owns the server and the server keeps the hooks, so a strong reference here would
    // stop the screen from ever being destroyed.
    std::weak_ptr<pf::CViewController> weak = weak_from_this();
    hooks.uploadAbandoned = [weak](const std::string& name, int status) {
        const auto self = weak.lock();
        if (!self)
            return;
        auto& screen = static_cast<WifiTransferViewController&>(*self);
        // The status picks the reason: 507 is the HTTP code for insufficient storage and 400 the
        // one for a bad request; other values are told as a lost connection.
        screen.UploadRefused(name, status == 507   ? "the disk is full"
                                   : status == 400 ? "the upload was cut or malformed"
                                                   : "the connection was lost");
    };
    m_httpServer->SetHooks(std::move(hooks));
    const int started = m_httpServer->Start();
    if (started != 0) {
        const std::string why =
            started == pf::kNetAddressInUse
                ? "the port " + std::to_string(where.port) + " is in use on " + address
                : "the server cannot listen on " + address + " (code " + std::to_string(started) + ")";
        pf::Log(pf::ELogLevel::kError, "Error starting HTTP Server: " + why);
        m_statusLabel->SetText(pf::FromUTF8(why));
        m_statusLabel->SetTextColor(kFailureText);
        // With the server reset, the null checks in doingDone and the destructor skip stopping it.
        m_httpServer.reset();
        _initSuccess = false;
        return;
    }
    // Published after Start has succeeded, so nothing is announced that does not answer. The
    // announcement and the shown URL both take the port from the server, not from the
    // configuration.
    m_publisher.Publish(kServiceType, kServiceName, m_httpServer->Port());
    m_serverURL = "http://" + address + ":" + std::to_string(m_httpServer->Port());
    m_statusLabel->SetText(TransferText(u"STRING_WIFITRANSFER_ENABLED"));
    m_statusLabel->SetTextColor(kDarkText);
    m_urlLabel->SetText(pf::FromUTF8(m_serverURL));
    _initSuccess = true;
}

// Lays the screen out from top to bottom, with y as the running edge: upper table, three labels,
// separator, lower table, and the progress bar along the bottom. The labels' texts, fonts and
// alignment depend on whether the server started.
void WifiTransferViewController::BuildViews()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    const bool modern = device.coreFoundationVersion > 793;
    const std::string language = device.languages.empty() ? "en" : device.languages.front();
    const pf::ViewPtr& view = View();
    const double width = view->Bounds().size.width;
    const double height = view->Bounds().size.height;
    // Leaves room for the title strip, which on modern phones reaches down to 64.
    double y = tablet ? 44 : (modern ? 64 : 44);

    m_tables = std::make_shared<CTables>(*this);
    // The sum of both row heights and the grouped insets. On a phone that is 50 + 95 = 145 plus
    // the two insets.
    const double topHeight = kTopRowHeight + (tablet ? 125 : 95) + 2 * pf::CTableView::kGroupedInset;
    _topTableView = pf::CTableView::Create(pf::MakeRect(0, y, width, topHeight), pf::ETableViewStyle::kGrouped);
    _topTableView->scrollEnabled = false;
    _topTableView->allowsSelection = false;
    if (modern)
        _topTableView->SetBackgroundColor(pf::ClearColor());
    _topTableView->SetDataSource(m_tables);
    _topTableView->SetTableDelegate(m_tables);
    view->AddSubview(_topTableView);
    y += topHeight;

    m_tip1 = pf::CLabel::Create();
    m_tip2 = pf::CLabel::Create();
    const double labelHeight = tablet ? 30 : 36;
    const double shift = tablet && modern ? 45 : 0;
    const bool chinese = language == "zh-Hans" || language == "zh-Hant";
    for (const auto& label : {m_tip1, m_urlLabel, m_tip2}) {
        label->SetBackgroundColor(pf::ClearColor());
        label->SetTextAlignment(pf::ETextAlignment::kCenter);
        label->SetTextColor(kDarkText);
    }
    if (_initSuccess) {
        m_tip1->SetText(
            TransferText(tablet ? u"STRING_WIFITRANSFER_TIP_URL_IPAD" : u"STRING_WIFITRANSFER_TIP_URL_IPHONE"));
        m_tip2->SetText(TransferText(uploadTipKey()));
        if (tablet) {
            m_tip1->SetFont(pf::CFont::BoldSystemFont(20));
            m_urlLabel->SetFont(pf::CFont::BoldSystemFont(20));
            m_tip2->SetFont(pf::CFont::BoldSystemFont(language == "ja" ? 18 : 19));
        } else {
            for (const auto& label : {m_tip1, m_tip2}) {
                label->SetFont(pf::CFont::BoldSystemFont(14));
                // On phones, texts in languages other than Chinese are set left and may wrap. The
                // margin of 2 in left, further down, goes with this alignment and uses the same
                // conditions.
                if (!chinese) {
                    label->SetTextAlignment(pf::ETextAlignment::kLeft);
                    label->SetNumberOfLines(0);
                }
            }
            m_urlLabel->SetFont(pf::CFont::BoldSystemFont(14));
        }
    } else {
        m_tip1->SetText(TransferText(u"STRING_WIFITRANSFER_TIP_CHECKWIFI"));
        m_tip2->SetText(TransferText(u"STRING_WIFITRANSFER_TIP_TRYLATER"));
        if (!tablet) {
            m_tip1->SetFont(pf::CFont::BoldSystemFont(20));
            m_tip2->SetFont(pf::CFont::BoldSystemFont(14));
            m_tip2->SetNumberOfLines(0);
        }
    }
    const double left = !tablet && !chinese && _initSuccess ? 2 : 0;
    m_tip1->SetFrame(pf::MakeRect(left, y + shift, width - left, labelHeight));
    m_urlLabel->SetFrame(pf::MakeRect(0, y + shift + labelHeight, width, labelHeight));
    m_tip2->SetFrame(pf::MakeRect(left, y + shift + 2 * labelHeight, width - left, labelHeight));
    for (const auto& label : {m_tip1, m_urlLabel, m_tip2})
        view->AddSubview(label);
    // Passes the three labels and a gap of 4: on a phone that is 3 * 36 + 4 = 112.
    y += shift + 3 * labelHeight + 4;

    auto separator = pf::CView::Create(pf::MakeRect(0, y, width, 1));
    separator->SetBackgroundColor(pf::MakeColor(0, 0, 0, 0.1));
    view->AddSubview(separator);
    y += 1;

    const double barHeight = 11;
    // The lower table takes what is left above the progress bar. On a view too low for the layout
    // the rest would be negative, so it is held at 0.
    _bottomTableView = pf::CTableView::Create(pf::MakeRect(0, y, width, std::max(0.0, height - y - barHeight)),
                                              pf::ETableViewStyle::kPlain);
    _bottomTableView->allowsSelection = false;
    _bottomTableView->SetBackgroundColor(pf::ClearColor());
    _bottomTableView->SetDataSource(m_tables);
    _bottomTableView->SetTableDelegate(m_tables);
    view->AddSubview(_bottomTableView);

    _progressView = std::make_shared<pf::CProgressView>(
        modern ? pf::EProgressViewStyle::kDefault : pf::EProgressViewStyle::kBar,
        pf::MakeRect(10, std::max(0.0, height - barHeight), std::max(0.0, width - 20), barHeight));
    if (modern)
        _progressView->SetProgressTintColor(pf::MakeColor255(255, 128, 0));
    // Hidden until UploadingStarted shows it; ShowLastRow hides it again.
    _progressView->SetHidden(true);
    view->AddSubview(_progressView);
}

// ---- events ----

void WifiTransferViewController::Observe()
{
    // The notification centre gets a weak reference, so a registration does not keep the screen
    // alive, and each handler runs just if the screen can still be locked. The registrations are
    // kept in m_observers, and clearing that ends them.
    std::weak_ptr<pf::CViewController> weak = weak_from_this();
    auto on = [this, weak](const char16_t* name,
                           std::function<void(WifiTransferViewController&, const pf::CValue&)> fn) {
        m_observers.push_back(pf::CNotificationCenter::Default().Observe(
            name, nullptr,
            [weak, fn](const pf::CNotification& note) {
                if (const auto self = weak.lock())
                    fn(static_cast<WifiTransferViewController&>(*self), note.object);
            },
            weak));
    };
    on(kUploadingStartedNotification,
       [](WifiTransferViewController& s, const pf::CValue& o) { s.UploadingStarted(o.AsUTF8()); });
    on(kUploadingProgressNotification,
       [](WifiTransferViewController& s, const pf::CValue& o) { s.UploadingProgress(o.AsReal()); });
    on(kFileLengthNotification,
       [](WifiTransferViewController& s, const pf::CValue& o) { s._curUploadFilesize = o.AsInteger(); });
    on(kUploadingFinishedNotification,
       [](WifiTransferViewController& s, const pf::CValue& o) { s.UploadingFinished(o.AsUTF8()); });
    on(kFileDeletedNotification, [](WifiTransferViewController& s, const pf::CValue& o) { s.FileDeleted(o.AsUTF8()); });
}

// The place where rows are added: both arrays and _rowNum grow together here. info is copied to
// m_strInfo before it is moved into the array, as it is empty or unspecified afterwards.
void WifiTransferViewController::AddRow(std::u16string info, std::u16string status)
{
    m_strInfo = info;
    _arrayForStrInfo.push_back(std::move(info));
    _arrayForStrStatus.push_back(std::move(status));
    ++_rowNum;
    if (_bottomTableView) {
        // The newest row comes into view (a fixed step down would scroll
        // past the rows while the list is still shorter than the table).
        _bottomTableView->ReloadData();
        // Rows count from 0, so the newest is _rowNum - 1. The reload must come first, because the
        // table does not know the new row before it.
        _bottomTableView->ScrollToRow({0, _rowNum - 1}, pf::ETableViewScrollPosition::kBottom, false);
    }
}

void WifiTransferViewController::ShowLastRow(std::u16string status)
{
    // Rewrites the status of the newest row. With no rows yet, as when a file is refused before
    // any upload was shown, nothing is written.
    if (!_arrayForStrStatus.empty())
        _arrayForStrStatus.back() = std::move(status);
    if (_progressView) {
        _progressView->SetHidden(true);
        // Back to 0 for the next upload, because UploadingProgress accepts just values above the
        // one shown.
        _progressView->SetProgress(0);
    }
    if (_bottomTableView)
        _bottomTableView->ReloadData();
}

void WifiTransferViewController::UploadingStarted(const std::string& name)
{
    // The name makes getCurUploadFileInfo answer for this upload until it is finished or refused.
    _curUploadFilename = name;
    const bool tablet = pf::CurrentDevice().IsTablet();
    std::u16string info = NowText(tablet ? u"yyyy/MM/dd  HH:mm" : u"HH:mm") + u"  " + pf::FromUTF8(name) + u" ";
    if (_progressView)
        _progressView->SetHidden(false);
    AddRow(std::move(info), TransferText(u"STRING_WIFITRANSFER_UPLOADEDING"));
}

void WifiTransferViewController::UploadingProgress(double fraction)
{
    // The bar only moves forward.
    const double shown = _progressView ? _progressView->Progress() : _progressPercent;
    // Steps of up to 0.001 are dropped to spare redraws: from 0.5, a fraction of 0.5005 changes
    // nothing and 0.502 moves the bar. _progressPercent stands in for the shown value while no bar
    // exists.
    if (fraction > shown + 0.001) {
        if (_progressView)
            _progressView->SetProgress(fraction);
        _progressPercent = static_cast<float>(fraction);
    }
}

void WifiTransferViewController::UploadingFinished(const std::string& name)
{
    _curUploadFilename.clear();
    _progressPercent = 0;
    ShowLastRow(TransferText(u"STRING_WIFITRANSFER_UPLOADED"));
    // Passes the stored file on under the name for added books, with this screen as the sender. It
    // is sent for each kind of file the screen takes, fonts included.
    pf::CNotificationCenter::Default().Post({kAddBookNotification, this, pf::CValue::TextUTF8(name), pf::CValue()});
}

void WifiTransferViewController::FileDeleted(const std::string& name)
{
    // A deletion gets a row of its own and leaves the progress bar alone.
    AddRow(NowText(u"yyyy/MM/dd  HH:mm") + u" " + pf::FromUTF8(name) + u" ",
           TransferText(u"STRING_WIFITRANSFER_DELETED"));
    pf::CNotificationCenter::Default().Post({kDeleteBookNotification, this, pf::CValue::TextUTF8(name), pf::CValue()});
}

// Common end of a failed upload, whether newFileDidUpload turned the file down or the server's
// abandoned hook reported it. The row shows one general text; the exact reason goes to the
// listener, if there is one.
void WifiTransferViewController::UploadRefused(const std::string& name, const std::string& reason)
{
    _curUploadFilename.clear();
    _progressPercent = 0;
    ShowLastRow(TransferText(u"STRING_WIFITRANSFER_UPLOADFAILED"));
    if (m_refusalListener)
        m_refusalListener(name, reason);
}

// ---- closing ----

void WifiTransferViewController::doingDone()
{
    if (m_closed)
        return;
    // Set before willClose, so a call that comes back here from a delegate or a second tap on the
    // close button returns at once.
    m_closed = true;
    // Held while it closes: the presenter lets go of the stack on the way.
    const auto keep = shared_from_this();
    willClose();
    // The observers go before the server stops, so notifications sent during the stop add no more
    // rows. The handler then loses its delegate, so a connection still open cannot reach the
    // folder through this screen.
    m_observers.clear();
    if (m_handler)
        m_handler->setDelegate({});
    if (m_httpServer)
        m_httpServer->Stop();
    m_publisher.Unpublish();
    // A screen that nobody presented skips the dismissal but still closes its server. When there
    // is a navigation controller it is the one dismissed, since it holds this screen.
    if (PresentingViewController() || (NavigationController() && NavigationController()->PresentingViewController())) {
        if (pf::CNavigationController* navigation = NavigationController())
            navigation->DismissViewController(true);
        else
            DismissViewController(true);
    }
    // Called last, with the server stopped and the dismissal already requested.
    didClose();
}
