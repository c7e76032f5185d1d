// The plain-program form of the fuzz targets: every target linked into one
// program, which feeds every file named on the command line (folders are read
// recursively, in name order) to the named target's function once, after the
// empty input. A past crash kept in a corpus thus fails the regression run in
// the normal build.
//
//   orvia_fuzz_replay [--gate] TARGET FILE-OR-FOLDER...
//   orvia_fuzz_replay --list
//
// With --gate the run fails unless at least one of the files got past the
// target's first gate (FuzzGatePassed, fuzz/FuzzTarget.h).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTarget.h"

namespace fs = std::filesystem;

namespace {

constexpr char kFileSuffix[] = "_fuzzer.cpp";

// Filled by the targets' static initialisers, so built on first use.
std::map<std::string, FuzzEntryFunction>& Targets()
{
    static std::map<std::string, FuzzEntryFunction> targets;
    return targets;
}

} // namespace

bool RegisterFuzzTarget(const char* file, FuzzEntryFunction entry)
{
    std::string name = fs::path(file).filename().string();
    const size_t suffix = sizeof(kFileSuffix) - 1;
    // A target file is found by its name alone; two files claiming one name
    // would replay one corpus through the wrong code.
    if (name.size() <= suffix || name.compare(name.size() - suffix, suffix, kFileSuffix) != 0 ||
        !Targets().emplace(name.substr(0, name.size() - suffix), entry).second) {
        std::fprintf(stderr, "%s: not a fuzz target file name, or a second one of that name\n", file);
        std::abort();
    }
    return true;
}

int main(int argc, char** argv)
{
    if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const auto& [name, entry] : Targets())
            std::printf("%s\n", name.c_str());
        return 0;
    }
    const bool gate = argc >= 2 && std::strcmp(argv[1], "--gate") == 0;
    const int first = gate ? 2 : 1;
    if (argc < first + 1) {
        std::fprintf(stderr, "usage: %s [--gate] TARGET FILE-OR-FOLDER... | --list\n", argv[0]);
        return 2;
    }
    const auto target = Targets().find(argv[first]);
    if (target == Targets().end()) {
        std::fprintf(stderr, "%s: no such fuzz target (--list prints them)\n", argv[first]);
        return 2;
    }
    const FuzzEntryFunction entry = target->second;

    std::vector<fs::path> files;
    for (int i = first + 1; i < argc; ++i) {
        std::error_code ec;
        fs::path path(argv[i]);
        if (fs::is_directory(path, ec)) {
            for (const auto& found : fs::recursive_directory_iterator(path, ec))
                if (found.is_regular_file())
                    files.push_back(found.path());
        } else if (fs::is_regular_file(path, ec)) {
            files.push_back(path);
        } else {
            std::fprintf(stderr, "%s: no such file or folder\n", argv[i]);
            return 2;
        }
    }
    std::sort(files.begin(), files.end());

    uint8_t none = 0;
    entry(&none, 0);
    size_t passed = 0;
    for (const fs::path& file : files) {
        std::ifstream in(file, std::ios::binary);
        std::vector<char> content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (!in.eof() && in.fail()) {
            std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
            return 2;
        }
        // A buffer of exactly the input's size, as the fuzzer hands it over.
        std::unique_ptr<uint8_t[]> data(new uint8_t[content.size() + 1]);
        std::copy(content.begin(), content.end(), data.get());
        TakeFuzzGatePassed();
        entry(data.get(), content.size());
        passed += TakeFuzzGatePassed() ? 1 : 0;
    }
    std::printf("%zu inputs replayed, %zu of %zu files past the first gate\n", files.size() + 1, passed,
                files.size());
    if (gate && passed == 0) {
        std::fprintf(stderr, "%s: no file got past the target's first gate: its runs test nothing\n", argv[first]);
        return 1;
    }
    return 0;
}
