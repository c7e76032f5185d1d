// Makes the application's template library database from its SQL text:
// orvia_template_database SQL OUT. The file is written beside OUT and
// renamed into place, in the rollback journal mode so that it is one file.
#include "Classes/Store/StoreConnection.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace {

// The database at path from the SQL text: kOk, or the store's code with
// SQLite's words for it in *error.
int Write(const std::string& path, const std::string& sql, std::string* error)
{
    std::unique_ptr<CStoreConnection> connection;
    int result = CStoreConnection::Open(path, &connection);
    if (result != StoreResult::kOk) {
        *error = std::string(StoreOpenFailureText(result)) + " (code " + std::to_string(result) + ")";
        return result;
    }
    CStoreSession session(*connection);
    // The store opens every file with a log of changes beside it.
    result = session.Exec("PRAGMA journal_mode=DELETE");
    if (result == StoreResult::kOk)
        result = session.Exec("BEGIN;" + sql + ";COMMIT;");
    if (result != StoreResult::kOk)
        *error = session.ErrorText();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SQL OUT\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    const std::string out = argv[2];
    const std::string temporary = out + ".new";
    std::remove(temporary.c_str());
    std::string error;
    const int result = Write(temporary, text.str(), &error);
    if (result != StoreResult::kOk)
        std::fprintf(stderr, "%s: %s\n", argv[0], error.c_str());
    if (result != StoreResult::kOk || std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
