// Any bytes as the saved download queue: read back as the library screen
// reads it at launch, every session resumed, the queue saved. No crash, no
// transfer writing outside the store's book folders, the file written again
// as a list of exactly the saved keys, the queue empty once the sessions go.
// Transfers may only reach loopback (the client refuses anything else) and
// are stopped before they get far: the run loop never turns.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Classes/BookStore/Clients/BookStoreBaseProtocol.h"
#include "Classes/BookStore/DRMParse.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Net/HttpClient.h"
#include "Platform/Views/Alert.h"
#include "fuzz/FuzzTarget.h"

#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

const std::string& QueueFuzzHome()
{
    static const std::string home = "/tmp/orvia-download-queue-fuzz-" + std::to_string(getpid());
    return home;
}

// Set up on the first input: the platform's statics are made by then.
bool SetUpQueueFuzz()
{
    pf::SetLogSink([](pf::ELogLevel, std::string_view) {});
    pf::CHttpClientConfig config;
    config.loopbackOnly = true;
    pf::CHttpClient::SetSharedConfig(config);
    ORGloble::setContainerHome(QueueFuzzHome());
    std::atexit([] { pf::CFileManager::Remove(QueueFuzzHome()); });
    return true;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    [[maybe_unused]] static const bool ready = SetUpQueueFuzz();
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    const std::string file = BookStoreDownloadingSessions::getDownloadingStateFile();
    if (pf::WriteFileAtomically(file, std::string(reinterpret_cast<const char*>(data), size)) != 0)
        return 0;
    queue.readDownloadingStateList();
    const auto restored = queue.arrayNoStartSessions();
    if (!restored.empty())
        FuzzGatePassed();
    for (const auto& session : restored)
        queue.startDownloadingFormFile(session->strIdentifier, nullptr);
    for (const auto& session : queue.arrayStartedSessions()) {
        const auto& client = session->visitProtocol();
        FUZZ_CHECK(client && client->drmParse());
        const DRMParse& handler = *client->drmParse();
        // A transfer runs only into a store folder.
        if (handler.netSession() && handler.netSession()->loading())
            FUZZ_CHECK(DRMParse::IsStoreBookPath(handler.path()));
    }
    queue.saveDownloadingStateList();
    const pf::CValue saved = pf::ReadPlistFile(file);
    FUZZ_CHECK(saved.Kind() == pf::EValueKind::kArray);
    for (size_t i = 0; i < saved.Count(); ++i)
        FUZZ_CHECK(saved.At(i).Count() == 5);
    queue.clearAll();
    FUZZ_CHECK(queue.startedIdentifiers().empty() && queue.notStartedIdentifiers().empty());
    for (const auto& alert : pf::CAlertView::VisibleAlerts())
        alert->Dismiss(0);
    return 0;
}

} // namespace ORVIA_UNITY_ID
