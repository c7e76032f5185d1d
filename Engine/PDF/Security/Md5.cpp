#include "Engine/PDF/Security/Md5.h"

#include "Engine/Base/MD5.h"

bool DPKMd5(const uint8_t* data, int64_t length, uint8_t* out)
{
    static const uint8_t kEmpty = 0;
    if (out == nullptr || length < 0 || (data == nullptr && length > 0))
        return false;
    // The engine's MD5 reads all input before it writes the digest, so out
    // may overlap data.
    return MD5Digest(data != nullptr ? data : &kEmpty, length, out) == 1;
}
