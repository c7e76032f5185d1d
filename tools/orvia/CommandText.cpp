/*
 * Converts text between the command line's encoding, wide strings and UTF-8, and formats the lines
 * of info; a conversion that fails gives an empty string.
 */
#include "tools/orvia/CommandText.h"

#include <memory>

#include "Engine/Base/Charset.h"

namespace {

// Field names of info are padded to this width, as pdfinfo does.
constexpr int kInfoNameWidth = 16;

} // namespace

std::wstring WidenArgument(const std::string& text)
{
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(text.c_str(), kCodePageLocale));
    return wide ? std::wstring(wide.get()) : std::wstring();
}

std::string ToUTF8(std::wstring_view text)
{
    char* utf8 = nullptr;
    const int length = WideToUTF8Alloc(&utf8, text.data(), static_cast<int>(text.size()));
    // Takes the buffer before the result is judged, so it is freed on the failing path too.
    std::unique_ptr<char[]> owned(utf8);
    return length >= 0 && utf8 != nullptr ? std::string(utf8, static_cast<size_t>(length)) : std::string();
}

void PrintInfoLine(std::FILE* out, const char* name, const std::string& value)
{
    // The colon counts in the 16 columns: "Title:" fills 6 and gets 10 spaces, then the separating
    // space. A longer name pushes its value right.
    std::fprintf(out, "%-*s %s\n", kInfoNameWidth, (std::string(name) + ":").c_str(), value.c_str());
}

std::string InfoNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}
