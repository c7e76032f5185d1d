// The relative book path of the annotation store, which the library
// database stores too. In a file of its own, so that the library links it
// without the store and its annotation objects.
#include "Classes/Annotation/DataBase.h"

std::optional<std::u16string> CMKDataBase::getPathRelative(const std::optional<std::u16string>& path)
{
    if (!path)
        return std::nullopt;
    for (std::u16string_view folder : {std::u16string_view(u"/Documents/"), std::u16string_view(u"/Caches/")}) {
        const size_t at = path->rfind(folder);
        if (at == std::u16string::npos)
            continue;
        const size_t rest = at + folder.size();
        if (rest >= path->size())
            return path;
        return path->substr(rest);
    }
    return path;
}
