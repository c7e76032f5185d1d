// The library the library-screen pairs work on: a container of their own
// under /tmp (Documents, Library/Caches) holding a copy of the bundle's
// template database and an open connection to it, the books written by the
// pair before its runs; the container is removed with the library. Both
// sides of a pair read the same file.
#pragma once

#include "Classes/BookManager/Library/BookDatabase.h"

#include <sqlite3.h>

#include <functional>
#include <memory>
#include <string>

class CBenchLibrary {
public:
    // /tmp/orvia-<name>-bench-<pid>, made afresh and made the container.
    explicit CBenchLibrary(const std::string& name);
    ~CBenchLibrary();
    CBenchLibrary(const CBenchLibrary&) = delete;
    CBenchLibrary& operator=(const CBenchLibrary&) = delete;

    // The writes run in one transaction, as a library of thousands of books
    // is written in seconds only so; whether it was committed.
    bool Write(const std::function<void()>& writes);
    // The library screen's start on this library: no last book to reopen
    // (group 1 shown), the first launch over, no kit to let go on leaving.
    bool PrepareScreen();

    const std::string home;
    std::string file; // the database file
    std::shared_ptr<BookDatabase> database;
};

// A reference side's connection to a library file, set as the library sets
// its own (write-ahead log, five seconds' wait for a lock); null when the
// file does not open.
inline sqlite3* BenchOpenLibraryFile(const std::string& file)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return nullptr;
    }
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(db, 5000);
    return db;
}
