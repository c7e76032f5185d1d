// Codec objects by numeric filter id.
#pragma once

#include "Engine/Filter/Decoder.h"
#include "Engine/Filter/Encoder.h"

// Decoders: 1 and 101 DCT (101 never reads past the end of the JPEG data),
// 3 fax, 5 Flate, 7 LZW, 9 RunLength, 11 ASCII85, 13 ASCIIHex, 15 JBIG2,
// 20 JPX. Any other id gives null.
CDecoder* CreateDecoder(int id);

// Encoders: 2 fax, 4 Flate, 6 LZW, 8 RunLength, 10 ASCII85, 12 ASCIIHex.
// Any other id gives null.
CEncoder* CreateEncoder(int id);

void ReleaseDecoder(CDecoder*& decoder);
void ReleaseEncoder(CEncoder*& encoder);
