// What an image without ColorSpace or BitsPerComponent takes from its JPEG
// 2000 data: the component count and bit depth of the image header box,
// read from the undecoded data before the codec runs.
#pragma once

#include <cstdint>

class CDPKByteStream;

// Reads the header of the undecoded JPX data (rewound first). A bare
// codestream (FF 4F) reports 3 components and leaves bits alone; a JP2 file
// reports the "ihdr" box of its "jp2h" box. False when the boxes cannot be
// walked to a well-formed "ihdr".
bool DPKReadJPXHeader(CDPKByteStream* data, int32_t* components, int32_t* bits);
