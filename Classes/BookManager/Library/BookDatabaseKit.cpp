// The library database's hand-over to the reading kit, and the shared
// database the application uses, which makes it. Compiled apart from the
// rest of the database, so that a program that never hands the file to the
// kit does not link the kit.
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Kit/Scene/OrviaKitSetting.h"
#include "Platform/Foundation/Text.h"

#include <mutex>

namespace {

// The database whose connection the kit's annotation store runs on.
std::mutex g_kitOwnerMutex;
const BookDatabase* g_kitOwner = nullptr;

std::mutex g_sharedMutex;
// The shared database lives to the end of the process and is never
// destroyed with the statics: closing it hands the kit's annotation store
// its release, and the store may already be gone by then.
std::shared_ptr<BookDatabase>& g_shared = *new std::shared_ptr<BookDatabase>();

void ReleaseKit(const BookDatabase* database)
{
    std::lock_guard<std::mutex> guard(g_kitOwnerMutex);
    if (g_kitOwner == database) {
        // The kit must not keep a connection that closes now.
        OrviaKitSetting::setDataBase(nullptr, nullptr);
        g_kitOwner = nullptr;
    }
}

} // namespace

void BookDatabase::handToKit()
{
    std::lock_guard<std::mutex> guard(g_kitOwnerMutex);
    OrviaKitSetting::setDataBase(m_connection->handle(), m_connection->lock());
    g_kitOwner = this;
    m_releaseKit = &ReleaseKit;
}

std::shared_ptr<BookDatabase> BookDatabase::database()
{
    std::lock_guard<std::mutex> guard(g_sharedMutex);
    if (!g_shared) {
        g_shared = std::make_shared<BookDatabase>(pf::ToUTF8(BookSrcData::getDatabasePath()));
        g_shared->handToKit();
    }
    return g_shared;
}
