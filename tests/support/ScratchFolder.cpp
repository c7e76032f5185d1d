/*
 * Owns a uniquely named folder under /tmp from construction to destruction, and writes and reads
 * whole files as raw bytes. WriteFile takes a name inside the folder, while ReadFile takes a full
 * path.
 */
#include "ScratchFolder.h" // the support library does not see its own include path

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

ScratchFolder::ScratchFolder()
{
    // mkdtemp replaces the X characters in place, so this must be a writable array.
    char pattern[] = "/tmp/orvia-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot create a scratch folder");
    m_path = pattern;
}

ScratchFolder::~ScratchFolder()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

namespace {

std::wstring Widen(const std::string& text)
{
    // Bytes are widened one by one without decoding, so only ASCII text keeps its meaning.
    return std::wstring(text.begin(), text.end());
}

} // namespace

std::wstring ScratchFolder::WideJoin(const std::string& name) const
{
    return Widen(Join(name));
}

std::wstring ScratchFolder::WidePath() const
{
    return Widen(m_path);
}

std::string ScratchFolder::WriteFile(const std::string& name, const std::string& content) const
{
    const std::string path = Join(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return path;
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
