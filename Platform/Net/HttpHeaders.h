// Header lists and the ASCII text rules of HTTP that the client and the
// server share: names compared without case, values trimmed of blanks.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pf {

using HttpHeaders = std::vector<std::pair<std::string, std::string>>;

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b);
std::string LowerAscii(std::string_view text);
// Without leading and trailing spaces, tabs and line ends.
std::string_view TrimHttpSpace(std::string_view text);
// The first header of the name (case ignored), or empty.
std::string FindHeader(const HttpHeaders& headers, std::string_view name);

} // namespace pf
