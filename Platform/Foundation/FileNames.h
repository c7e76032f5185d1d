// Names of files made from a book's name (covers, page breaks, lists): a
// book's own name may already take most of the 255 bytes a file name can
// hold, so what is added to it can push the result past the limit.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pf {

// The longest file name the file systems take, in bytes.
constexpr size_t kMaxFileNameBytes = 255;

// name cut on a character boundary, "-", the MD5 of key in hex and suffix,
// within kMaxFileNameBytes: one key gives one name, two keys two names.
std::string ShortenedFileName(const std::string& name, std::string_view suffix, const std::string& key);

// name + suffix when that fits, else the shortened name keyed by name.
std::string FitFileName(const std::string& name, std::string_view suffix);

// text cut to at most limit bytes without splitting a UTF-8 character.
std::string CutUTF8(const std::string& text, size_t limit);

} // namespace pf
