#include "Classes/Kit/Core/DocEngineBuilder.h"

#include "Platform/Foundation/Text.h"

std::u16string CMKDocEngineBuilder::WCharArrayToNSString(const wchar_t* text)
{
    if (text == nullptr)
        return {};
    return pf::FromWide(std::wstring_view(text));
}

std::u16string CMKDocEngineBuilder::getFileNameByExt(std::u16string_view path)
{
    const size_t slash = path.rfind(u'/');
    if (slash == std::u16string_view::npos)
        return std::u16string(path);
    return std::u16string(path.substr(slash + 1));
}
