// A file written once for a benchmark under /tmp and removed when the
// process ends; `ok` tells whether all of it was written.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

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
