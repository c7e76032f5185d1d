/*
 * Maps numeric filter ids to new codec objects and destroys them again. The caller owns what a
 * Create function returns and must be ready for null, which stands for an unknown id and for a
 * failed construction alike. Decoder and encoder ids are separate sets, so an id from one gives
 * null in the other.
 */
#include "Engine/Filter/CodecFactory.h"

#include <new>

#include "Engine/Filter/Ascii85Codec.h"
#include "Engine/Filter/AsciiHexCodec.h"
#include "Engine/Filter/DctCodec.h"
#include "Engine/Filter/FaxCodec.h"
#include "Engine/Filter/FlateCodec.h"
#include "Engine/Filter/Jbig2Codec.h"
#include "Engine/Filter/JpxCodec.h"
#include "Engine/Filter/LzwCodec.h"
#include "Engine/Filter/RunLengthCodec.h"

namespace {

CDecoder* MakeDecoder(int id)
{
    switch (id) {
    case 1:
        return new (std::nothrow) CDctFilter(4096);
    case 101:
        return new (std::nothrow) CDctFilter(1);
    case 3:
        // The same class also serves as an encoder under id 2; the cast picks its decoder side,
        // and a null from a failed allocation stays null through it.
        return static_cast<CMixDecoderPart*>(new (std::nothrow) CFaxFilter);
    case 5:
        return new (std::nothrow) CFlateDe;
    case 7:
        return static_cast<CMixDecoderPart*>(new (std::nothrow) CLzwFilter);
    case 9:
        return static_cast<CMixDecoderPart*>(new (std::nothrow) CRunFilter);
    case 11:
        return new (std::nothrow) C85De;
    case 13:
        return new (std::nothrow) CHexDe;
    case 15:
        return new (std::nothrow) JBig2De;
    case 20:
        return new (std::nothrow) CJpxDe;
    default:
        return nullptr;
    }
}

CEncoder* MakeEncoder(int id)
{
    switch (id) {
    case 2:
        return static_cast<CMixEncoderPart*>(new (std::nothrow) CFaxFilter);
    case 4:
        return new (std::nothrow) CFlateEn;
    case 6:
        return static_cast<CMixEncoderPart*>(new (std::nothrow) CLzwFilter);
    case 8:
        return static_cast<CMixEncoderPart*>(new (std::nothrow) CRunFilter);
    case 10:
        return new (std::nothrow) C85En;
    case 12:
        return new (std::nothrow) CHexEn;
    default:
        return nullptr;
    }
}

} // namespace

// A codec whose construction runs out of memory is reported as unsupported;
// no exception leaves the factories.
CDecoder* CreateDecoder(int id)
{
    // The nothrow form of new covers only the object's own storage; a constructor that allocates
    // may still throw, and that is caught here.
    try {
        return MakeDecoder(id);
    } catch (...) {
        return nullptr;
    }
}

CEncoder* CreateEncoder(int id)
{
    try {
        return MakeEncoder(id);
    } catch (...) {
        return nullptr;
    }
}

void ReleaseDecoder(CDecoder*& decoder)
{
    // Deletes through the base pointer, which relies on a virtual destructor. Clearing the
    // caller's pointer makes a second release a no-op, but other copies of it are left dangling.
    delete decoder;
    decoder = nullptr;
}

void ReleaseEncoder(CEncoder*& encoder)
{
    delete encoder;
    encoder = nullptr;
}
