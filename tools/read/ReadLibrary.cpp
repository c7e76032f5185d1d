/*
 * Gives one reading its container and, once the container's lock is held, its library database.
 * OpenContainer has to succeed first, because HandToKit locks and searches the home it stores. A
 * container that cannot be made is an error for the caller, while a missing lock or database is a
 * warning that leaves m_database empty.
 */
#include "tools/read/ReadLibrary.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/AppContainer.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"

#include <cstdlib>

CReadLibrary::CReadLibrary() = default;

CReadLibrary::~CReadLibrary()
{
    // The kit lets go of the connection before the lock goes.
    m_database.reset();
}

bool CReadLibrary::OpenContainer(const std::string& home, std::string& why)
{
    pf::CAppContainer container;
    std::string error;
    if (container.Open(home, &error) != 0) {
        why = "the container " + pf::CAppContainer::ResolveHome(home) + " cannot be made: " + error;
        return false;
    }
    m_home = container.Home();
    // The kit asks the environment for the container (its caches, its
    // temporary and user-data folders): both must name the same one.
    ::setenv("ORVIA_HOME", m_home.c_str(), 1);
    ORGloble::setContainerHome(m_home);
    return true;
}

void CReadLibrary::HandToKit(std::FILE* err)
{
    std::string why;
    if (!m_lock.Take(m_home, "orvia read", err, why)) {
        std::fprintf(err, "orvia read: %s: annotations are not kept\n", why.c_str());
        return;
    }
    const std::string file = pf::ToUTF8(BookSrcData::getDatabasePath());
    // The template is copied in when the database is absent, so an existing library is never
    // overwritten.
    if (!pf::CFileManager::Exists(file))
        BookSrcData::copyDatabaseToDocument();
    // A failed copy shows here, as its result is not looked at.
    if (!pf::CFileManager::Exists(file)) {
        std::fprintf(err, "orvia read: %s cannot be made: annotations are not kept\n", file.c_str());
        return;
    }
    auto database = std::make_unique<BookDatabase>(file);
    if (database->openResult() != 0) {
        std::fprintf(err, "orvia read: %s: annotations are not kept\n", database->openError().c_str());
        return;
    }
    database->handToKit();
    // Moving the pointer leaves the database at the address it was handed over from.
    m_database = std::move(database);
}
