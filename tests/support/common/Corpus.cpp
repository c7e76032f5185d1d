/*
 * Looks up corpus documents by name and turns a missing one into an empty path.
 */
#include "support/common/Corpus.h"

#include <cstdlib>
#include <filesystem>

std::string CorpusFolder()
{
    // A variable set to nothing counts as unset.
    if (const char* dir = std::getenv("ORVIA_CORPUS_DIR"); dir != nullptr && *dir != '\0')
        return std::string(dir) + "/docs";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : "") + "/.cache/orvia-corpus/docs";
}

std::string CorpusDocument(const std::string& name)
{
    std::error_code error;
    // With the error code, a failed lookup gives false instead of an exception.
    std::filesystem::path path = std::filesystem::path(CorpusFolder()) / name;
    // A link whose package went away does not count.
    if (!std::filesystem::is_regular_file(path, error))
        return {};
    return path.string();
}
