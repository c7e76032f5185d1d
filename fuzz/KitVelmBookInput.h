// The input of the whole-book targets cut into the parts of a small VELM
// book, as the book builder packs them: at each "\n@@\n" the texts of
// "/__main.xml", "/Doc_0/Sec.xml", "/Doc_0/Document.xml", a page and its
// resource part, a template page and its resource part, one binary part
// beside the page's resources and a story. Empty texts are left out.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "tools/gen/books/VelmBook.h"

inline std::vector<uint8_t> KitVelmBookBytes(const std::string& input, int version = 0x102)
{
    static const char kCut[] = "\n@@\n";
    static const wchar_t* const kPaths[] = {L"/__main.xml", L"/Doc_0/Sec.xml", L"/Doc_0/Document.xml",
                                            L"/Doc_0/Pages/Page_0/Content.xml", L"/Doc_0/Pages/Page_0/Res.xml",
                                            L"/Doc_0/Tpls/Tpl_0/Content.xml", L"/Doc_0/Tpls/Tpl_0/Res.xml",
                                            L"/Doc_0/Pages/Page_0/Res/mask.bin", L"/Doc_0/Story.xml"};
    std::vector<VelmRawPart> parts;
    size_t at = 0;
    for (const wchar_t* path : kPaths) {
        if (at > input.size())
            break;
        const size_t cut = input.find(kCut, at);
        const size_t end = cut == std::string::npos ? input.size() : cut;
        if (end > at)
            parts.push_back({path, input.substr(at, end - at)});
        at = cut == std::string::npos ? input.size() + 1 : cut + std::strlen(kCut);
    }
    std::vector<uint8_t> bytes;
    if (PackVelmParts(parts, version, bytes) != 0)
        bytes.clear();
    return bytes;
}
