// A file written once for a benchmark under /tmp and removed when the
// process ends; `ok` tells whether all of it was written.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// Removes the file when the process ends. The list outlives every static
// object, so a fixture held in a function-local static may register its
// files while it is being made (its own destructor would run before a
// handler that reads it).
inline void RemoveAtExit(const std::string& path)
{
    static std::mutex* lock = new std::mutex;
    static std::vector<std::string>* paths = [] {
        auto* list = new std::vector<std::string>;
        std::atexit([] {
            for (const std::string& p : *paths)
                std::remove(p.c_str());
        });
        return list;
    }();
    std::lock_guard<std::mutex> hold(*lock);
    paths->push_back(path);
}

struct BenchFile {
    BenchFile(const std::string& name, const std::vector<unsigned char>& bytes)
        : path("/tmp/orvia-" + name + "-bench-" + std::to_string(getpid()) + ".bin")
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (f != nullptr) {
            ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
            ok = std::fclose(f) == 0 && ok;
        }
        wide.assign(path.begin(), path.end());
    }
    ~BenchFile() { std::remove(path.c_str()); }
    BenchFile(const BenchFile&) = delete;
    BenchFile& operator=(const BenchFile&) = delete;

    std::string path;
    std::wstring wide;
    bool ok = false;
};
