#include "Engine/Filter/CodecFactory.h"

#include <new>

#include "Engine/Filter/Ascii85Codec.h"
#include "Engine/Filter/AsciiHexCodec.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/FlateCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "Engine/Filter/RunLengthCodec.h"

CDecoder* CreateDecoder(int id)
{
    switch (id) {
    case 3: return static_cast<CMixDecoderPart*>(new (std::nothrow) CFaxFilter);
    case 5: return new (std::nothrow) CFlateDe;
    case 7: return static_cast<CMixDecoderPart*>(new (std::nothrow) CLzwFilter);
    case 9: return static_cast<CMixDecoderPart*>(new (std::nothrow) CRunFilter);
    case 11: return new (std::nothrow) C85De;
    case 13: return new (std::nothrow) CHexDe;
    default: return nullptr;
    }
}

CEncoder* CreateEncoder(int id)
{
    switch (id) {
    case 2: return static_cast<CMixEncoderPart*>(new (std::nothrow) CFaxFilter);
    case 4: return new (std::nothrow) CFlateEn;
    case 6: return static_cast<CMixEncoderPart*>(new (std::nothrow) CLzwFilter);
    case 8: return static_cast<CMixEncoderPart*>(new (std::nothrow) CRunFilter);
    case 10: return new (std::nothrow) C85En;
    case 12: return new (std::nothrow) CHexEn;
    default: return nullptr;
    }
}

void ReleaseDecoder(CDecoder*& decoder)
{
    delete decoder;
    decoder = nullptr;
}

void ReleaseEncoder(CEncoder*& encoder)
{
    delete encoder;
    encoder = nullptr;
}
