/*
 * Maps a method name to a newly allocated handler that the caller must delete.
 */
#include "Engine/Base/Crypto/SecurityFactory.h"

#include "Engine/Base/Crypto/DigestHandler.h"
#include "Engine/Base/Crypto/StdCipherHandler.h"
#include "Engine/Base/Crypto/StdKeyDerivation.h"
#include "Engine/Base/Crypto/StdKeyValue.h"
#include "Engine/Base/WideString.h"

#include <new>

namespace {
constexpr const wchar_t* kStandard = L"Standard";
}

IKeyDerivation* CreateKeyDerivation(const CWideString& name)
{
    return name == kStandard ? new (std::nothrow) CStdKeyDerivation() : nullptr;
}

ICipherHandler* CreateCipherHandler(const CWideString& name)
{
    return name == kStandard ? new (std::nothrow) CStdCipherHandler() : nullptr;
}

IKeyProvider* CreateKeyProvider(const CWideString& name)
{
    return name == kStandard ? new (std::nothrow) CStdKeyValue() : nullptr;
}

// Allocation does not throw, so null can mean either an unknown name or exhausted memory, and
// callers cannot tell the two apart. The comparison is exact: "SHA1" without the hyphen gives
// null.
IDigestHandler* CreateDigestHandler(const CWideString& name)
{
    if (name == L"SHA-1")
        return new (std::nothrow) CSHA1DigestHandler();
    if (name == L"MD5")
        return new (std::nothrow) CMD5DigestHandler();
    if (name == L"SHA-256")
        return new (std::nothrow) CSHA256DigestHandler();
    return nullptr;
}
