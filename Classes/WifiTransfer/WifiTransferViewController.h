// The wifi transfer screen: while it is open the device serves the transfer
// web interface on the local network (its address shown on the screen),
// keeps a running list of uploads and deletions with a progress bar, moves
// each upload into its folder and tells the library ("AddBook",
// "DeleteBook"). The books and fonts screens are its two variants; they set
// the folder, the accepted types, the web page and the size limit.
//
// The server faces the network: it listens only on the address the screen
// shows (the first interface of the configured list), never on every
// interface; without one it does not listen. Uploads land in the
// container's temporary folder, on the folder's file system, so taking one
// is a rename; only the screen's types are taken. Main thread only.
#pragma once

#include "Classes/WifiTransfer/FileResource.h"
#include "Classes/WifiTransfer/StatusCell.h"
#include "Classes/WifiTransfer/WebFileResourceDelegate.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/HttpServer.h"
#include "Platform/Net/NetResult.h"
#include "Platform/Net/ServicePublisher.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Where the transfer server listens. Process-wide; the defaults are the
// device's: port 8080 on the IPv4 address of the first wireless or wired
// interface.
struct WifiTransferListening {
    // Interface names in order of preference; "wlan*" matches by prefix.
    std::vector<std::string> interfaces = {"wlan*", "wlp*", "eth*"};
    // When set, this address instead of an interface's (the tools and tests
    // bind 127.0.0.1).
    std::string address;
    uint16_t port = 8080; // 0: any free port
    pf::InterfaceAddressProvider provider = pf::SystemInterfaceAddresses;
};

class WifiTransferViewController : public pf::CViewController, public WebFileResourceDelegate {
public:
    static constexpr uint16_t kPort = 8080;
    static constexpr const char* kServiceType = "_http._tcp.";
    static constexpr const char* kServiceDomain = "local.";
    static constexpr const char* kServiceName = "WifiTransfer";
    // An upload must leave this much free beside it.
    static constexpr uint64_t kMinFreeBytes = uint64_t(64) << 20;

    static constexpr const char16_t* kFileLengthNotification = u"FileLength";
    static constexpr const char16_t* kUploadingStartedNotification = u"UploadingStarted";
    static constexpr const char16_t* kUploadingProgressNotification = u"UploadingProgress";
    static constexpr const char16_t* kUploadingFinishedNotification = u"UploadingFinished";
    static constexpr const char16_t* kFileDeletedNotification = u"FileDeleted";
    static constexpr const char16_t* kAddBookNotification = u"AddBook";
    static constexpr const char16_t* kDeleteBookNotification = u"DeleteBook";

    static void setListening(WifiTransferListening listening);
    static WifiTransferListening listening();

    WifiTransferViewController(std::string nibName, std::vector<std::string> extensions, std::string folder,
                               std::string serverFile, uint64_t maxUpload);
    ~WifiTransferViewController() override;

    const std::string& nibName() const { return m_nibName; }
    const std::vector<std::string>& arrayExtension() const { return m_arrayExtension; }
    const std::string& strDocDir() const { return m_strDocDir; }
    const std::string& strServerfile() const { return m_strServerfile; }

    // Closes the screen: the variant's delegate first, then the server
    // stops, the notifications are no longer observed, the presentation is
    // dismissed and the library's wifi flag goes off. Only the first call
    // acts.
    virtual void doingDone();

    // ---- WebFileResourceDelegate ----
    int numberOfFiles() override { return static_cast<int>(m_fileList.size()); }
    WebFileInfoPtr fileNameAtIndex(int index) override;
    std::string filePathForFileName(const std::string& name) override;
    float getProgressFloat() override { return _progressPercent; }
    WebFileInfoPtr getCurUploadFileInfo() override;
    EWebUploadResult newFileDidUpload(const std::string& name, const std::string& temporaryPath) override;
    void fileShouldDelete(const std::string& name) override;

    // The folder's own regular files of the accepted types, by name.
    void loadFileList();
    const std::vector<WebFileInfoPtr>& fileList() const { return m_fileList; }

    // "%0.2fGB", "%0.2fMB", "%0.2fKB" above 2^30, 2^20, 2^10 bytes, else
    // "%lldByte".
    static std::string sizeText(uint64_t bytes);
    // The standard text of a file's modification time without its zone
    // ("yyyy-MM-dd HH:mm:ss", UTC); empty when it cannot be read.
    static std::string modificationText(const std::string& path);

    // ---- state ----
    bool initSuccess() const { return _initSuccess; }
    // The address the browser types: "http://ADDRESS:PORT", empty when the
    // server does not run.
    const std::string& serverURL() const { return m_serverURL; }
    pf::CHttpServer* httpServer() const { return m_httpServer.get(); }
    pf::CLabel* urlLabel() const { return m_urlLabel.get(); }
    pf::CLabel* statusLabel() const { return m_statusLabel.get(); }
    pf::CLabel* tipLabel(int index) const { return index == 0 ? m_tip1.get() : m_tip2.get(); }
    pf::CTableView* topTableView() const { return _topTableView.get(); }
    pf::CTableView* bottomTableView() const { return _bottomTableView.get(); }
    pf::CProgressView* progressView() const { return _progressView.get(); }
    int rowNum() const { return _rowNum; }
    const std::vector<std::u16string>& infoTexts() const { return _arrayForStrInfo; }
    const std::vector<std::u16string>& statusTexts() const { return _arrayForStrStatus; }
    const std::string& curUploadFilename() const { return _curUploadFilename; }
    int64_t curUploadFilesize() const { return _curUploadFilesize; }
    bool isClosed() const { return m_closed; }

    // Told of every upload that was refused or lost (name, reason), after
    // its row was marked failed.
    void setRefusalListener(std::function<void(const std::string&, const std::string&)> listener)
    {
        m_refusalListener = std::move(listener);
    }

    const char* ClassName() const override { return "WifiTransferViewController"; }

protected:
    void ViewDidLoad() override;
    // The second tip's key, by variant.
    virtual const char16_t* uploadTipKey() const = 0;
    // The variant's delegate's part of closing: before the server stops,
    // and after the screen is dismissed.
    virtual void willClose() {}
    virtual void didClose() {}

private:
    class CTables;
    friend class CTables;

    void StartServer();
    void BuildViews();
    void Observe();
    void UploadingStarted(const std::string& name);
    void UploadingProgress(double fraction);
    void UploadingFinished(const std::string& name);
    void FileDeleted(const std::string& name);
    void UploadRefused(const std::string& name, const std::string& reason);
    void AddRow(std::u16string info, std::u16string status);
    void ShowLastRow(std::u16string status);

    std::string m_nibName;
    std::vector<std::string> m_arrayExtension;
    std::string m_strDocDir;
    std::string m_strServerfile;
    uint64_t m_maxUpload;

    std::shared_ptr<pf::CLabel> m_urlLabel;
    std::shared_ptr<pf::CLabel> m_statusLabel;
    std::shared_ptr<pf::CLabel> m_tip1;
    std::shared_ptr<pf::CLabel> m_tip2;
    std::unique_ptr<pf::CHttpServer> m_httpServer;
    std::shared_ptr<FileResourceHandler> m_handler;
    pf::CLoggingPublisher m_publisher;
    std::vector<WebFileInfoPtr> m_fileList;
    std::u16string m_strInfo;
    std::shared_ptr<pf::CTableView> _topTableView;
    std::shared_ptr<pf::CTableView> _bottomTableView;
    std::shared_ptr<CTables> m_tables;
    bool _initSuccess = false;
    int _rowNum = 0;
    std::vector<std::u16string> _arrayForStrInfo;
    std::vector<std::u16string> _arrayForStrStatus;
    std::shared_ptr<pf::CProgressView> _progressView;
    float _progressPercent = 0;
    std::string _curUploadFilename;
    int64_t _curUploadFilesize = 0;
    std::string m_serverURL;
    std::vector<pf::CObserverToken> m_observers;
    std::function<void(const std::string&, const std::string&)> m_refusalListener;
    bool m_closed = false;
};
