// A fresh folder under /tmp for one test, removed with everything in it when
// the object goes away. Tests that touch the file system work inside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // The folder itself, without a trailing '/'.
    const std::string& Path() const { return m_path; }
    // The folder joined with a relative name, narrow and wide. The wide forms
    // widen byte by byte: use them for ASCII names only.
    std::string Join(const std::string& name) const { return m_path + "/" + name; }
    std::wstring WideJoin(const std::string& name) const;
    std::wstring WidePath() const;

    // Writes (replacing) a file below the folder; returns its full path.
    std::string WriteFile(const std::string& name, const std::string& content) const;
    std::string WriteFile(const std::string& name, const std::vector<uint8_t>& content) const;
    // The whole content of a file, or "<missing>" when it cannot be read.
    static std::string ReadFile(const std::string& path);

private:
    std::string m_path;
};

// One temporary file (the name ends in the suffix) removed when the object
// goes away, for code under test that takes a single path.
class ScratchFile {
public:
    explicit ScratchFile(const std::string& suffix = ".ttf");
    ~ScratchFile();
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;

    const std::string& Path() const { return m_path; }
    std::wstring WidePath() const;
    // Replaces the file's content; false when it cannot be written.
    bool Write(const std::vector<uint8_t>& bytes) const;
    bool Write(const std::string& text) const;

private:
    std::string m_path;
};
