#include "Engine/Render/Subset/SubsetFile.h"

#include "Engine/Base/Charset.h"

#include <cstdio>
#include <memory>

int CSubsetFile::Write(const wchar_t* path, const std::vector<uint8_t>& bytes)
{
    if (!path || !*path)
        return 1;
    std::unique_ptr<char[]> narrow(WideToNarrowPath(path, kCodePageLocale));
    if (!narrow || narrow[0] == 0)
        return 1;
    std::FILE* f = std::fopen(narrow.get(), "w+b");
    if (!f)
        return 1;
    if (!bytes.empty())
        std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return 0;
}
