// The library model's database file: where it lies and the first start's
// copy of the template from the application's bundle.
#include "Classes/BookManager/Library/BookSrcData.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Copies the file's bytes into a new file and makes them durable before
// the rename; 0 or errno.
int CopyDurably(const std::string& from, const std::string& to)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return errno;
    // O_EXCL makes this fail with EEXIST when the target exists, so the caller must unlink a
    // leftover first.
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (out < 0) {
        // Saved at once, because close may change errno.
        const int error = errno;
        ::close(in);
        return error;
    }
    char buffer[1 << 16];
    int error = 0;
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        // A signal interrupted the read before any data came; try again.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        // write may take only part of the buffer: with 65536 bytes read and 40000 written, the
        // next turn writes the remaining 25536 from offset 40000.
        for (ssize_t done = 0; done < got && error == 0;) {
            const ssize_t put = ::write(out, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR)
                continue;
            // A write of zero bytes sets no errno, so it counts as EIO; otherwise the loop could
            // spin forever.
            if (put <= 0)
                error = put < 0 ? errno : EIO;
            else
                done += put;
        }
        if (error != 0)
            break;
    }
    // Flushed before the caller renames, so that the final name doesn't come to stand for data
    // still unwritten.
    if (error == 0 && ::fsync(out) != 0)
        error = errno;
    // close can report a late write error; the first error found is the one kept.
    if (::close(out) != 0 && error == 0)
        error = errno;
    ::close(in);
    return error;
}

} // namespace

// Creates the folder as a side effect. If that fails, the path is returned all the same, and the
// failure shows when the file is opened or copied.
std::u16string BookSrcData::getDatabasePath()
{
    const std::string folder = ORGloble::getUserDataPath() + "/" + BookDatabase::kDatabaseFolder;
    if (!pf::CFileManager::Exists(folder)) {
        std::string error;
        // Checked again after a failure, as another caller may have made the folder in the
        // meantime; only a folder still absent is logged.
        if (pf::CFileManager::MakeFolder(folder, true, &error) != 0 && !pf::CFileManager::Exists(folder))
            pf::Log(pf::ELogLevel::kError, "Error:" + error);
    }
    return pf::FromUTF8(folder + "/" + BookDatabase::kDatabaseFileName);
}

std::string BookSrcData::templatePath()
{
    return pf::CBundle::Main().PathForResource("BookDatabase_v1_0", "sqlite", BookDatabase::kDatabaseFolder);
}

bool BookSrcData::copyDatabaseToDocument() { return copyDatabaseToDocument(templatePath()); }

bool BookSrcData::copyDatabaseToDocument(const std::string& templateFile)
{
    const std::string target = pf::ToUTF8(getDatabasePath());
    // Tested before anything is written, so an existing library is never replaced by the
    // empty-handed template; false therefore doesn't by itself mean an error.
    if (pf::CFileManager::Exists(target))
        return false;
    if (templateFile.empty()) {
        pf::Log(pf::ELogLevel::kError, "Error:the application's bundle holds no template database");
        return false;
    }
    // A copy cut off by a kill stays a temporary file beside the database,
    // which the next start overwrites.
    const std::string temporary = target + ".copying";
    ::unlink(temporary.c_str());
    int error = CopyDurably(templateFile, temporary);
    // Both names lie in one folder, hence on one file system, where rename swaps the whole file in
    // as a single step.
    if (error == 0 && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temporary.c_str());
        pf::Log(pf::ELogLevel::kError, "Error:" + std::string(std::strerror(error)) + " (" + templateFile + ")");
        return false;
    }
    return true;
}
