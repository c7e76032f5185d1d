// What the chapter tests share: books of one chapter (its XHTML and any
// further members) written by the EPUB book builder, opened and parsed, and
// a short text form of the chapter's items so tables of chapters compare
// against one line each.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../EpubFixture.h"
#include "../Style/StyleFixture.h"
#include "Engine/EPUB/Style/ContentRecords.h"

namespace ChapterText {

// Every item of a chapter as one line: its fields, its text, picture or
// link, and its style record (id, the ids it was made from, usage and
// every group), so two readings of a chapter compare item by item.
inline std::vector<std::string> ItemLines(const CEPKPackage& package, int chapter = 1)
{
    std::vector<std::string> lines;
    const EPKChapterContent* content = package.ChapterContent(chapter);
    if (content == nullptr)
        return lines;
    for (const auto& item : content->items) {
        std::string line = std::to_string(item->position) + " type=" + std::to_string(item->type) +
                           " tag=" + std::to_string(item->tagId) + " flags=" + std::to_string(item->flags) +
                           " paragraph=" + std::to_string(item->paragraph);
        if (item->type == EPKItemType::kTextRun || item->type == EPKItemType::kPicture) {
            const auto& data = static_cast<const EPKTextData&>(*item->data);
            line += " \"" + StyleText::Narrow(data.text) + "\"";
            if (data.picture)
                line += " img(" + StyleText::Narrow(data.picture->path) + ")";
            if (data.link)
                line += " link(" + StyleText::Narrow(data.link->target) + ")";
        }
        const CEPKStyle* style = item->style;
        if (style == nullptr) {
            line += " style=(null)";
        } else {
            line += " style=" + std::to_string(style->Id) + " key=";
            for (int id : style->Key)
                line += std::to_string(id) + ",";
            line += " usage=" + std::to_string(style->Usage) + " " + StyleText::Describe(style);
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The item lines without the ids of their style records, for readings that
// hand out ids differently but must make the same records.
inline std::vector<std::string> WithoutIds(std::vector<std::string> lines)
{
    for (std::string& line : lines) {
        const size_t style = line.find(" style=");
        const size_t usage = line.find(" usage=", style == std::string::npos ? 0 : style);
        if (style != std::string::npos && usage != std::string::npos)
            line.erase(style + 7, usage - style - 7);
    }
    return lines;
}

// Expects two readings' item lines to agree, naming the first item that
// differs.
inline void ExpectSameItems(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                            const std::string& what)
{
    EXPECT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size() && i < actual.size(); ++i) {
        if (actual[i] != expected[i]) {
            ADD_FAILURE() << what << ", item " << i << ":\n  expected " << expected[i] << "\n  actual   " << actual[i];
            return;
        }
    }
}

} // namespace ChapterText

class ChapterTest : public EpubBookTest {
protected:
    // A book whose first chapter is the given XHTML (OEBPS/text/ch1.xhtml),
    // with the further members set; the package opened and chapter 1 parsed
    // (its status in parsed).
    std::unique_ptr<CEPKPackage> Parse(const std::string& xhtml,
                                       const std::vector<std::pair<std::string, std::string>>& members = {})
    {
        CEpubBookBuilder book = CEpubBookBuilder::SmallBook();
        book.Set("OEBPS/text/ch1.xhtml", xhtml);
        for (const auto& [path, content] : members)
            book.Set(path, content);
        int status = -1;
        auto package = Open(book, &status);
        EXPECT_EQ(status, 0);
        parsed = package->EnsureChapterParsed(1);
        return package;
    }
    // A chapter of that head and body, in XHTML.
    static std::string Page(const std::string& body, const std::string& head = "")
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<html xmlns=\"http://www.w3.org/1999/xhtml\"><head>" +
               head + "</head><body>" + body + "</body></html>\n";
    }

    // The items of chapter 1: a text run as its text in quotes, a picture
    // as img(path), an SVG picture as svg(shapes), a marker as its type.
    static std::string Items(const CEPKPackage& package, int chapter = 1)
    {
        const EPKChapterContent* content = package.ChapterContent(chapter);
        if (content == nullptr)
            return "(none)";
        std::string out;
        for (const auto& item : content->items) {
            if (!out.empty())
                out += ' ';
            switch (item->type) {
            case EPKItemType::kTextRun:
                out += "\"" + StyleText::Narrow(static_cast<const EPKTextData&>(*item->data).text) + "\"";
                break;
            case EPKItemType::kPicture: {
                const auto& data = static_cast<const EPKTextData&>(*item->data);
                out += "img(" + (data.picture ? StyleText::Narrow(data.picture->path) : std::string("?")) + ")";
                break;
            }
            case EPKItemType::kSvgPicture:
                out += "svg(" + std::to_string(static_cast<const EPKSvgPicture&>(*item->data).shapes.size()) + ")";
                break;
            default:
                out += std::to_string(item->type);
                break;
            }
        }
        return out;
    }
    // The first text run of the chapter holding that text, or null.
    static const EPKContentItem* Run(const CEPKPackage& package, const std::wstring& text, int chapter = 1)
    {
        const EPKChapterContent* content = package.ChapterContent(chapter);
        if (content == nullptr)
            return nullptr;
        for (const auto& item : content->items) {
            if (item->type == EPKItemType::kTextRun &&
                static_cast<const EPKTextData&>(*item->data).text == text.c_str())
                return item.get();
        }
        return nullptr;
    }

    int parsed = -1;
};
