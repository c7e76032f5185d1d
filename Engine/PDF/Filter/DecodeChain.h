// The filter chain of a stream: Filter names to filter ids, and the chain of
// decode stages built from a stream's Filter and DecodeParms entries, which
// this layer installs as the stream objects' decoder source
// (Object/IDPKDecoderSource.h) and callers reach as
// CDPKStream::CreateDecodeChain.
#pragma once

#include <cstdint>

class CDPKParser;

// Filter ids: 1 ASCIIHexDecode (AHx), 2 ASCII85Decode (A85), 3 LZWDecode
// (LZW), 4 FlateDecode (Fl), 5 RunLengthDecode (RL), 6 CCITTFaxDecode (CCF),
// 7 JBIG2Decode, 8 DCTDecode (DCT), 9 JPXDecode (JPX), 10 Crypt, 11
// DjVuDecode, 12 WaveletDecode (Wavelet); -1 any other name. These are the
// PDF's filters, not the codec ids of CreateDecoder nor the stream types of
// GetStreamType.
constexpr int32_t kDPKFilterASCIIHex = 1;
constexpr int32_t kDPKFilterASCII85 = 2;
constexpr int32_t kDPKFilterLZW = 3;
constexpr int32_t kDPKFilterFlate = 4;
constexpr int32_t kDPKFilterRunLength = 5;
constexpr int32_t kDPKFilterCCITTFax = 6;
constexpr int32_t kDPKFilterJBIG2 = 7;
constexpr int32_t kDPKFilterDCT = 8;
constexpr int32_t kDPKFilterJPX = 9;
constexpr int32_t kDPKFilterCrypt = 10;
constexpr int32_t kDPKFilterDjVu = 11;
constexpr int32_t kDPKFilterWavelet = 12;
constexpr int32_t kDPKFilterUnknown = -1;

// The filter id of name (exact text); ids 1-9 go through the parser's
// filter-id table when a parser is given.
int32_t DPKFilterIdFromName(CDPKParser* parser, const char* name);
