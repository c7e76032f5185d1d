// The application's container and library database for one `orvia read`:
// the kit keeps its caches in the container and, in the library database,
// the working table of the open book's annotations. A VELM book's
// annotations are copied into that table when it opens and written back
// into the book when it closes, so without the database nothing made in a
// reading is kept, and a reopen lists nothing.
//
// The table is one for the whole container: opening a VELM book drops and
// makes it anew. Two readings at once on one container would empty each
// other's table and write the wrong annotations back (or none) into their
// books, so a reading holds the container's reading lock from before the
// open until it is let go; a second reading waits for it.
#pragma once

#include "tools/common/ReadingLock.h"

#include <cstdio>
#include <memory>
#include <string>

class BookDatabase;

class CReadLibrary {
public:
    CReadLibrary();
    ~CReadLibrary();
    CReadLibrary(const CReadLibrary&) = delete;
    CReadLibrary& operator=(const CReadLibrary&) = delete;

    // The container at home (empty: ORVIA_HOME, else the default place, as
    // `orvia library` finds it) made and made the process's container, so
    // that the kit finds it too. False with the reason when it cannot be
    // made.
    bool OpenContainer(const std::string& home, std::string& why);
    // Takes the reading lock (waiting for another reading to end), opens
    // the library database (made from the application's template when the
    // container has none, as the application's launch makes it) and hands
    // it to the kit. A database that cannot be had is a warning on err:
    // the book still reads, its annotations are not kept.
    void HandToKit(std::FILE* err);

private:
    std::string m_home;
    CReadingLock m_lock;
    std::unique_ptr<BookDatabase> m_database;
};
