// The library model's handling of the database file: where it lies and
// the first start's copy of the template from the application's bundle.
#pragma once

#include <string>

class BookSrcData {
public:
    // Library/UserData/Database/BookDatabase_v1_0.sqlite; the folder is made
    // when missing.
    static std::u16string getDatabasePath();
    // Copies the bundle's template "Database/BookDatabase_v1_0.sqlite" to
    // the database path when nothing is there: YES when this run made the
    // file (a first start), NO when a file or folder was there or the copy
    // failed (logged). The copy is written beside the target and renamed
    // into place, so a cut-off copy never stands as the database.
    static bool copyDatabaseToDocument();
    // The same from a given template file (the bundle's by default).
    static bool copyDatabaseToDocument(const std::string& templateFile);
    // The bundle's template, empty when the bundle has none.
    static std::string templatePath();
};
