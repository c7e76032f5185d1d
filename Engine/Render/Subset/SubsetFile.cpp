#include "Engine/Render/Subset/SubsetFile.h"

#include "Engine/Base/LockedFile.h"

int CSubsetFile::Write(const wchar_t* path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = OpenLockedFile(path, kLockedFileReadWrite, true);
    if (!f)
        return 1;
    // A short write (a full disk) would leave a damaged font that the caller
    // embeds as if it were whole.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    CloseLockedFile(f, true);
    return ok ? 0 : 1;
}
