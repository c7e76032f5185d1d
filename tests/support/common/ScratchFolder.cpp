/*
 * Creates uniquely named folders and files for tests and deletes them in the destructors. Both
 * classes build their name from the same pattern and let the system fill it in, so tests running
 * side by side do not collide. A constructor that cannot create its entry throws, so an existing
 * object began with a real path.
 */
#include "support/common/ScratchFolder.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>

namespace {

std::wstring WidenPath(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A fresh name under $TMPDIR (or /tmp) made from the template's X's, as
// mkdtemp and mkstemps want it.
std::vector<char> TempPattern(const std::string& suffix)
{
    const char* dir = std::getenv("TMPDIR");
    const std::string pattern =
        std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/orvia-test-XXXXXX" + suffix;
    // mkdtemp and mkstemps overwrite the X's in place, hence a writable, NUL-terminated buffer
    // instead of a string constant.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    return buffer;
}

} // namespace

ScratchFolder::ScratchFolder()
{
    std::vector<char> pattern = TempPattern("");
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    m_path = pattern.data();
}

ScratchFolder::~ScratchFolder()
{
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

std::wstring ScratchFolder::WideJoin(const std::string& name) const { return WidenPath(Join(name)); }

std::wstring ScratchFolder::WidePath() const { return WidenPath(m_path); }

std::string ScratchFolder::WriteFile(const std::string& name, const std::string& content) const
{
    const std::string path = Join(name);
    // Leaving the function closes the stream, which flushes the content before the caller uses the
    // path.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
}

std::string ScratchFolder::WriteFile(const std::string& name, const std::vector<uint8_t>& content) const
{
    return WriteFile(name, std::string(content.begin(), content.end()));
}

std::string ScratchFolder::ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return "<missing>";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

ScratchFile::ScratchFile(const std::string& suffix)
{
    std::vector<char> buffer = TempPattern(suffix);
    // The call needs the suffix length to find the X's: 4 for ".ttf". It also creates the file,
    // which keeps the name taken after the descriptor is closed.
    const int fd = mkstemps(buffer.data(), static_cast<int>(suffix.size()));
    if (fd < 0)
        throw std::runtime_error("cannot create a scratch file");
    close(fd);
    m_path = buffer.data();
}

ScratchFile::~ScratchFile() { std::remove(m_path.c_str()); }

std::wstring ScratchFile::WidePath() const { return WidenPath(m_path); }

bool ScratchFile::Write(const std::vector<uint8_t>& bytes) const
{
    std::FILE* f = std::fopen(m_path.c_str(), "wb");
    if (f == nullptr)
        return false;
    // Opening with "wb" has already emptied the file, so no bytes means nothing left to write.
    const bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first so that it runs even after a short write; buffered data may also fail
    // only here.
    return std::fclose(f) == 0 && ok;
}

bool ScratchFile::Write(const std::string& text) const { return Write(std::vector<uint8_t>(text.begin(), text.end())); }
