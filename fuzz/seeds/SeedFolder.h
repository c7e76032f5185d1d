// What the seed writer's makers share: the folder a target's seeds go into,
// the sample data they are made from, and one maker per fuzz target (the
// files of this folder, one per format).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

using Bytes = std::vector<uint8_t>;

class SeedFolder {
public:
    explicit SeedFolder(std::filesystem::path folder) : m_folder(std::move(folder)) {}

    void Add(const std::string& label, const Bytes& content)
    {
        std::ofstream out(m_folder / ("seed-" + label), std::ios::binary);
        out.write(reinterpret_cast<const char*>(content.data()), std::streamsize(content.size()));
        ++m_count;
    }
    int Count() const { return m_count; }

private:
    std::filesystem::path m_folder;
    int m_count = 0;
};

// The bytes of a string.
Bytes Text(const std::string& s);
// Mixed content: runs, text and a ramp, so every coding path has work.
Bytes Sample(size_t n);
// The payload behind a codec target's drive byte.
Bytes WithDrive(uint8_t drive, const Bytes& payload);
// Drives worth starting from: large pieces, byte by byte, and odd sizes.
extern const uint8_t kDrives[3];

// CodecSeeds.cpp
void Ascii85Seeds(SeedFolder& seeds);
void PlistSeeds(SeedFolder& seeds);
void AsciiHexSeeds(SeedFolder& seeds);
void FlateSeeds(SeedFolder& seeds);
void RunLengthSeeds(SeedFolder& seeds);
void FlatePredictorSeeds(SeedFolder& seeds);
void LzwSeeds(SeedFolder& seeds, bool withPredictor);
void FaxSeeds(SeedFolder& seeds);
void DctSeeds(SeedFolder& seeds);
void JpxSeeds(SeedFolder& seeds);
void Jbig2Seeds(SeedFolder& seeds);

// BaseSeeds.cpp
void NumberTextSeeds(SeedFolder& seeds);
void CharsetSeeds(SeedFolder& seeds);
void DeflateStreamSeeds(SeedFolder& seeds);
void PartCipherSeeds(SeedFolder& seeds);
void ZipSeeds(SeedFolder& seeds);
void BracketListSeeds(SeedFolder& seeds);
void ColorValueSeeds(SeedFolder& seeds);
void EfcIndexSeeds(SeedFolder& seeds);
void IfcBlockSeeds(SeedFolder& seeds);

// ImageSeeds.cpp
void ImageSeeds(SeedFolder& seeds, const char* format);
void BitmapTransformSeeds(SeedFolder& seeds);

// FontSeeds.cpp
void GsubSeeds(SeedFolder& seeds);
void EmbeddedFontSeeds(SeedFolder& seeds);
void SubsetSeeds(SeedFolder& seeds);
void ZFontNameTableSeeds(SeedFolder& seeds);

// LayoutSeeds.cpp
void HyphenSeeds(SeedFolder& seeds);
void LanguageDataSeeds(SeedFolder& seeds);

// EpubSeeds.cpp
void CssSeeds(SeedFolder& seeds);
void EpubChapterSeeds(SeedFolder& seeds);
void EpubPackageSeeds(SeedFolder& seeds);

// VelmSeeds.cpp
void VpkPackageSeeds(SeedFolder& seeds);
void XmlDomSeeds(SeedFolder& seeds);
void VelmBindSeeds(SeedFolder& seeds);
void VelmPartSeeds(SeedFolder& seeds);
void VelmPageDrawSeeds(SeedFolder& seeds);
void VelmSecuritySeeds(SeedFolder& seeds);

// VelmTextSeeds.cpp
void VelmTextUnitSeeds(SeedFolder& seeds);

// VelmReflowSeeds.cpp
void VelmReflowItemsSeeds(SeedFolder& seeds);

// VelmStorySeeds.cpp
void VelmStorySeeds(SeedFolder& seeds);

// VelmAnimationSeeds.cpp
void VelmAnimationSeeds(SeedFolder& seeds);

// VelmFontSeeds.cpp
void VelmFontDataSeeds(SeedFolder& seeds);
void VelmBookSeeds(SeedFolder& seeds);
void SxcSchemaSeeds(SeedFolder& seeds);
void SxcDecodeSeeds(SeedFolder& seeds);
void SxcEncodeSeeds(SeedFolder& seeds);
void SxcStreamSeeds(SeedFolder& seeds);

// KitPdfSeeds.cpp
void KitPdfBookSeeds(SeedFolder& seeds);

// PdfSeeds.cpp
void PdfSecuritySeeds(SeedFolder& seeds);
void PdfByteStreamSeeds(SeedFolder& seeds);
void PdfTextStringSeeds(SeedFolder& seeds);
void PdfLexerSeeds(SeedFolder& seeds);
void PdfObjectSeeds(SeedFolder& seeds);
void PdfFilterChainSeeds(SeedFolder& seeds);
void PdfFileSeeds(SeedFolder& seeds);
void PdfRenderSeeds(SeedFolder& seeds);
void PdfNavigationSeeds(SeedFolder& seeds);
void PdfDocumentSeeds(SeedFolder& seeds);

// PdfGraphicsSeeds.cpp
void PdfImageSeeds(SeedFolder& seeds);
void PdfFunctionSeeds(SeedFolder& seeds);
void PdfShadingSeeds(SeedFolder& seeds);
void PdfColorSpaceSeeds(SeedFolder& seeds);
void PdfCMapSeeds(SeedFolder& seeds);
void PdfToUnicodeSeeds(SeedFolder& seeds);
void PdfFontSeeds(SeedFolder& seeds);
void PdfContentSeeds(SeedFolder& seeds);
void PdfPathSeeds(SeedFolder& seeds);

// PdfAnnotSeeds.cpp
void PdfAnnotationSeeds(SeedFolder& seeds);
void PdfAnnotEditSeeds(SeedFolder& seeds);

// TxtSeeds.cpp
void TxtRenderSeeds(SeedFolder& seeds);

// SettingsSeeds.cpp
void SettingsFileSeeds(SeedFolder& seeds);
