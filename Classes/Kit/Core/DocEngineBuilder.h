// What the kit's engine builder offers the stores: engine text back to
// platform text, and a book's file name from its path.
#pragma once

#include <string>

class CMKDocEngineBuilder {
public:
    // The text of a zero-terminated UTF-32 string; empty for null.
    static std::u16string WCharArrayToNSString(const wchar_t* text);
    // The part after the last "/", or the path itself when it has none.
    static std::u16string getFileNameByExt(std::u16string_view path);
};
