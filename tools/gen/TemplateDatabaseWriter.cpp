// Makes the application's template library database from its SQL text:
// orvia_template_database SQL OUT. The file is written beside OUT and
// renamed into place, in the rollback journal mode so that it is one file.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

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
    sqlite3* db = nullptr;
    char* error = nullptr;
    int result = sqlite3_open(temporary.c_str(), &db);
    if (result == SQLITE_OK)
        result = sqlite3_exec(db, ("BEGIN;" + text.str() + ";COMMIT;").c_str(), nullptr, nullptr, &error);
    if (result != SQLITE_OK)
        std::fprintf(stderr, "%s: %s\n", argv[0], error ? error : sqlite3_errmsg(db));
    sqlite3_free(error);
    sqlite3_close(db);
    if (result != SQLITE_OK || std::rename(temporary.c_str(), out.c_str()) != 0) {
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}
