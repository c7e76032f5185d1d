/*
 * Keeps one text and one change count in file-level variables behind a single mutex, so every
 * CPasteboard object shares them.
 */
#include "Platform/Views/Pasteboard.h"

#include <mutex>

namespace pf {

namespace {
std::mutex g_mutex;
std::optional<std::u32string> g_text;
long g_changes = 0;
} // namespace

CPasteboard& CPasteboard::General()
{
    static CPasteboard board;
    return board;
}

void CPasteboard::SetString(std::u32string text)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    g_text = std::move(text);
    // Setting the same text again counts as a change too.
    ++g_changes;
}

std::optional<std::u32string> CPasteboard::String() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_text;
}

long CPasteboard::ChangeCount() const
{
    std::lock_guard<std::mutex> lock(g_mutex);
    return g_changes;
}

} // namespace pf
