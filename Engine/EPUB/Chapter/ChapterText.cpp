/*
 * Gathers a chapter's text in one pass over its content items. Text runs add to a pending line, so
 * a line split over several runs comes out whole; a newline inside a run, or an item that ends a
 * line, moves the pending line to the result and clears it. Items of other types, pictures among
 * them, leave no trace and do not break the line.
 */
#include "Engine/EPUB/Chapter/ChapterText.h"

#include "Engine/EPUB/Style/ContentRecords.h"

namespace {

// Whether an item ends the line of text before it: the edges of blocks,
// list items, table parts, floats and line breaks.
bool EndsLine(int type)
{
    switch (type) {
    case EPKItemType::kBreak:
    case EPKItemType::kBody:
    case EPKItemType::kBlockStart:
    case EPKItemType::kBlockEnd:
    case EPKItemType::kListStart:
    case EPKItemType::kListEnd:
    case EPKItemType::kListItemStart:
    case EPKItemType::kListItemEnd:
    case EPKItemType::kTableStart:
    case EPKItemType::kTableEnd:
    case EPKItemType::kTablePartStart:
    case EPKItemType::kTablePartEnd:
    case EPKItemType::kFloatStart:
    case EPKItemType::kFloatEnd:
        return true;
    default:
        return false;
    }
}

} // namespace

std::wstring EPKChapterText(const EPKChapterContent& content)
{
    std::wstring out;
    std::wstring line;
    auto endLine = [&] {
        // A line of spaces alone finds no first character and adds nothing; "  a b " adds "a b"
        // and a newline.
        const size_t first = line.find_first_not_of(L' ');
        if (first != std::wstring::npos) {
            const size_t last = line.find_last_not_of(L' ');
            out.append(line, first, last - first + 1);
            out += L'\n';
        }
        line.clear();
    };
    for (const auto& item : content.items) {
        if (item->type == EPKItemType::kTextRun && item->data) {
            const CWideString& text = static_cast<const EPKTextData&>(*item->data).text;
            for (int i = 0; i < text.GetLength(); ++i) {
                const wchar_t c = text[static_cast<uint32_t>(i)];
                if (c == L'\n')
                    endLine();
                else if (c != L'\r')
                    line += c == L'\t' ? L' ' : c;
            }
        } else if (EndsLine(item->type)) {
            endLine();
        }
    }
    // The last line may have no item after it to end it.
    endLine();
    return out;
}
