/*
 * Gives fuzz targets a private place on disk and the helpers to fill it. FuzzScratchFolder creates
 * the folder on demand, and the path helper and the layout root build on it, so callers need no
 * set-up call.
 */
#include "fuzz/FuzzFiles.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "Engine/Layout/LayoutEngine.h"
#include "fuzz/FuzzTarget.h"

namespace {

std::string g_folder;

void RemoveFolder()
{
    // With an error code, a file system error is dropped instead of being thrown out of an exit
    // handler.
    std::error_code ec;
    std::filesystem::remove_all(g_folder, ec);
}

} // namespace

const std::string& FuzzScratchFolder()
{
    if (g_folder.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvia-fuzz-XXXXXX";
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real folder name afterwards.
        FUZZ_CHECK(mkdtemp(pattern.data()) != nullptr);
        g_folder = pattern;
        std::atexit(RemoveFolder);
    }
    return g_folder;
}

std::string FuzzScratchPath(const std::string& name) { return FuzzScratchFolder() + "/" + name; }

std::wstring WidePath(const std::string& path) { return std::wstring(path.begin(), path.end()); }

bool WriteFuzzFile(const std::string& path, const uint8_t* data, size_t size)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose comes first so that the file is closed even after a short write; its own result
    // counts because buffered bytes may fail only then.
    return std::fclose(f) == 0 && ok;
}

std::vector<uint8_t> ReadFuzzFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> LayoutResourceBytes(const uint8_t* data, size_t size, bool latin1)
{
    std::vector<uint8_t> out{0xEF, 0xBB, 0xBF};
    for (size_t i = 0; i < size; ++i) {
        uint8_t b = data[i];
        if (!latin1 || b < 0x80) {
            out.push_back(b);
        } else {
            // Two-byte UTF-8: 0xE9 becomes 0xC3 0xA9.
            out.push_back(uint8_t(0xC0 | (b >> 6)));
            out.push_back(uint8_t(0x80 | (b & 0x3F)));
        }
    }
    return out;
}

const std::string& LayoutResourceRoot()
{
    static const std::string root = [] {
        std::string r = FuzzScratchPath("layout");
        std::filesystem::create_directories(r + "/Resource/Hyphen");
        std::filesystem::create_directories(r + "/Resource/GuessLanguage");
        FUZZ_CHECK(InitLayoutEngine(WidePath(r).c_str()) == 1);
        return r;
    }();
    return root;
}
