#include "Engine/VELM/Document/PageListScan.h"

#include <array>
#include <cstddef>

namespace {

// Nested sets deeper than this are read by the binder, which knows its own
// limit.
constexpr int kPlainSetDepth = 32;
// Attributes a plain tag may carry (the binder ignores names it does not
// know, but so many are no writer's).
constexpr size_t kPlainAttributes = 8;
// Beyond this the count would not fit the document's page numbers.
constexpr uint64_t kPlainMostPages = 0x7fffffff;

bool IsPlainSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }

bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

// A byte an attribute value may hold in the plain form: printable ASCII or
// a space character, never markup or the start of a reference.
bool IsPlainValueByte(char c)
{
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u < 0x7f && c != '<' && c != '&') || c == '\t' || c == '\r' || c == '\n';
}

class CPlainPageScan {
public:
    explicit CPlainPageScan(std::string_view text) : m_text(text) {}

    bool Run(uint32_t* pages)
    {
        int depth = 0;
        uint64_t count = 0;
        while (m_at < m_text.size()) {
            if (IsPlainSpace(m_text[m_at])) {
                ++m_at;
                continue;
            }
            if (Take("</PageSet")) {
                SkipSpace();
                if (!Take(">") || depth == 0)
                    return false;
                --depth;
            } else if (TakeName("<PageSet")) {
                bool empty = false;
                if (!Attributes({"Count", nullptr}, &empty))
                    return false;
                if (!empty && ++depth > kPlainSetDepth)
                    return false;
            } else if (TakeName("<Page")) {
                bool empty = false;
                if (!Attributes({"ID", "BaseLoc"}, &empty))
                    return false;
                if (!empty) {
                    SkipSpace();
                    if (!Take("</Page"))
                        return false;
                    SkipSpace();
                    if (!Take(">"))
                        return false;
                }
                if (++count > kPlainMostPages)
                    return false;
            } else {
                return false;
            }
        }
        if (depth != 0)
            return false;
        *pages = static_cast<uint32_t>(count);
        return true;
    }

private:
    bool Take(std::string_view text)
    {
        if (m_text.substr(m_at, text.size()) != text)
            return false;
        m_at += text.size();
        return true;
    }

    // The tag's name, then what may follow a name.
    bool TakeName(std::string_view tag)
    {
        if (m_text.substr(m_at, tag.size()) != tag || m_at + tag.size() >= m_text.size())
            return false;
        const char next = m_text[m_at + tag.size()];
        if (!IsPlainSpace(next) && next != '/' && next != '>')
            return false;
        m_at += tag.size();
        return true;
    }

    size_t SkipSpace()
    {
        const size_t from = m_at;
        while (m_at < m_text.size() && IsPlainSpace(m_text[m_at]))
            ++m_at;
        return m_at - from;
    }

    // The attributes through the tag's end; every required name present
    // once. *empty: the tag closed itself.
    bool Attributes(std::array<const char*, 2> required, bool* empty)
    {
        std::array<std::string_view, kPlainAttributes> seen{};
        size_t count = 0;
        for (;;) {
            const size_t space = SkipSpace();
            if (Take("/>")) {
                *empty = true;
                break;
            }
            if (Take(">")) {
                *empty = false;
                break;
            }
            if (space == 0 || m_at >= m_text.size() || !IsNameStart(m_text[m_at]) || count == kPlainAttributes)
                return false;
            const size_t start = m_at;
            while (m_at < m_text.size() && IsNameChar(m_text[m_at]))
                ++m_at;
            const std::string_view name = m_text.substr(start, m_at - start);
            for (size_t n = 0; n < count; ++n) {
                if (seen[n] == name)
                    return false;
            }
            seen[count++] = name;
            SkipSpace();
            if (!Take("="))
                return false;
            SkipSpace();
            if (m_at >= m_text.size() || (m_text[m_at] != '\'' && m_text[m_at] != '"'))
                return false;
            const char quote = m_text[m_at++];
            while (m_at < m_text.size() && m_text[m_at] != quote) {
                if (!IsPlainValueByte(m_text[m_at]))
                    return false;
                ++m_at;
            }
            if (!Take(std::string_view(&quote, 1)))
                return false;
        }
        for (const char* name : required) {
            bool found = name == nullptr;
            for (size_t n = 0; n < count && !found; ++n)
                found = seen[n] == name;
            if (!found)
                return false;
        }
        return true;
    }

    std::string_view m_text;
    size_t m_at = 0;
};

} // namespace

bool XEKCountPlainPages(std::string_view content, uint32_t* pages)
{
    *pages = 0;
    return CPlainPageScan(content).Run(pages);
}
