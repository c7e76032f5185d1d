// Font resources: a font with its description, an optional embedded font
// program (a part named directly, or one entry of an embedded font
// cluster), an optional width table and descriptor; and the clusters of
// embedded font files themselves.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Engine/Base/BracketList.h"
#include "Engine/Base/EFCIndexFile.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Fonts/CodeRangeMap.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/FileCluster.h"

class CXEKFontCache;
class CXEKFontFile;
class CXEKFont;
class CXMLWriter;
class IFontRegistry;

// A font program handed to a caller: its file type ("ttf" for programs made
// from a cluster entry), the byte count and the bytes (new[]).
struct XEKFontProgram {
    static constexpr int kTypeCapacity = 32;
    wchar_t fileType[kTypeCapacity] = {};
    int32_t size = 0;
    uint8_t* data = nullptr;
};

// The font an embedded program stands for, and where the program is.
struct XEKFontNameRecord {
    struct Base {
        CWideString fontName;
        CWideString familyName;
        int32_t italic = 0;
        int32_t weight = 0;
    };
    struct FileEx {
        int32_t baseRef = 0;
        int32_t index = 0;
    };
    Base base;
    CWideString fontFile;
    FileEx fontFileEx;
    // Resolved after loading: the cluster BaseRef names (null for a program
    // named by FontFile) and the font that owns the record.
    CXEKFontFile* cluster = nullptr;
    CXEKFont* owner = nullptr;
    // The program, read from its part on first use and kept.
    std::unique_ptr<uint8_t[]> programData;
    int32_t programSize = 0;
    // The program was replaced in memory; the resource part's save writes
    // it into its part.
    bool programDirty = false;
};

struct XEKFontDescriptorRecord {
    bool fixedPitch = false;
    bool serif = false;
    bool italic = false;
};

// Style bits of a font request.
constexpr int kXEKStyleBold = 0x01;
constexpr int kXEKStyleItalic = 0x02;
constexpr int kXEKStyleHeavy = 0x10;
constexpr int kXEKStyleNumeric = 0x20;

// What a font is realised, measured and drawn with.
struct XEKFontRequest {
    int key = 0;
    const wchar_t* name = nullptr;
    const wchar_t* family = nullptr;
    // On return from Realize only the bits still to be simulated remain.
    int style = 0;
    int italicAngle = 0;
    int weight = 400;
    double size = 0;
    bool hasEmbeddedFont = false;
    bool hasFontFile = true;
    int encoding = 1;
};

// The character-to-glyph pairs and the program of one font of a cluster.
// The pairs are ascending by character code.
struct XEKCodeMapView {
    std::vector<EFCPair> pairs;
    const uint8_t* program = nullptr;
    uint32_t programSize = 0;
};

// The glyph of a code, 0 when the view has none.
uint32_t XEKCodeMapFind(const XEKCodeMapView* view, uint32_t code);
uint32_t XEKCodeMapCount(const XEKCodeMapView* view);
// The code of the pair at an index; 0 outside.
uint32_t XEKCodeMapCodeAt(const XEKCodeMapView* view, uint32_t index);

// Vertical metrics of one code, in thousandths of the font size.
struct XEKVerticalMetric {
    int32_t advance = 0;
    int32_t originX = 0;
    int32_t originY = 0;
    bool operator==(const XEKVerticalMetric&) const = default;
};

class CXEKWidthTable final : public CXEKNode {
public:
    static constexpr int kBadSize = 1053;
    // Codes beyond the last Unicode character are no characters of a text.
    static constexpr uint32_t kMaxCode = 0x10FFFF;

    ~CXEKWidthTable() override;
    int GetTypeCode() const override { return 26; }
    // End hook: 1053 when DefaultWidth or the default vertical advance is
    // below 1; takes the default vertical metrics from their list.
    int FinishLoad();

    // Width of a code times size / 1000.
    double GetWidth(uint32_t code, double size);
    void GetVMetrics(uint32_t code, double size, double* advance, double* originX, double* originY);
    // Moves the entries of a code to another; true when one moved.
    bool RecodeEntry(uint32_t oldCode, uint32_t newCode);
    // Writes the attributes and children of the open "WidthTable" element.
    int Save(CXMLWriter* writer, int32_t profile, int32_t version);

    // The run texts Save writes: "[10 11 500 12 [600] ]".
    void FormatWidths(CWideString& out);
    void FormatVMetrics(CWideString& out);
    void ParseWidths();
    void ParseVMetrics();

    // Bound from the element.
    int32_t defaultWidth = 1000;
    CBracketList* defaultVMetrics = nullptr;
    CWideString* widths = nullptr;
    CWideString* vMetrics = nullptr;

    int32_t defaultVAdvance = 1000;
    int32_t defaultOriginX = 500;
    int32_t defaultOriginY = -880;
    // The element gave DefaultVMetrics; a save writes them back.
    bool hasDefaultVMetrics = false;

    const CXEKCodeRangeMap<int32_t>* GetWidthMap() const { return m_widths.get(); }
    const CXEKCodeRangeMap<XEKVerticalMetric>* GetVMetricsMap() const { return m_vMetrics.get(); }

private:
    std::unique_ptr<CXEKCodeRangeMap<int32_t>> m_widths;
    std::unique_ptr<CXEKCodeRangeMap<XEKVerticalMetric>> m_vMetrics;
    bool m_widthsParsed = false;
    bool m_vMetricsParsed = false;
};

// The companion of a font resource.
class CXEKFontElement final : public CXEKIdObjectElement {
public:
    using CXEKIdObjectElement::CXEKIdObjectElement;
    static constexpr int kNoName = 1054;

    // The attributes and children of the open "Font" element.
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;
    // Replaces the embedded program by a copy of the caller's; a font
    // without a program part yet gets a new part name in its resource
    // folder. 5 without a context or data, 8, or a status code.
    int SetProgram(const XEKFontProgram* program);
    // Asks the document save to embed a subset of the system font used;
    // ignored for a font with an embedded program. Answers 1.
    int SetEmbedOnSave(bool embed);
    // Renames the font (its "FontName"); 5 for an empty name.
    int SetFontName(const wchar_t* name);
    // The cluster glyph, width and vertical metrics of oldCode move to
    // newCode.
    int RecodeCharacter(uint32_t oldCode, uint32_t newCode);
    // The font moves into another document: its program part is copied into
    // the copy folder and the font joins the new document's font cache. A
    // part that did not arrive keeps the path it still has, unless the
    // program was replaced in memory (the save writes it under the new
    // path); the copy's code is kept in lastCopyResult.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    int lastCopyResult = 0;
};

class CXEKFont final : public CXEKIdObject {
public:
    ~CXEKFont() override;
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKFontElement* EnsureElement() { return EnsureCompanion<CXEKFontElement>(); }
    int GetResourceKind() const override { return kXEKKindFont; }
    // End hook: 1054 without a name; 1052 when the embedded program names a
    // cluster this part does not hold; then the font joins the document's
    // font cache and its ID is registered.
    int FinishLoad(CXEKResourceCluster* collection);

    // Fills a request from the font (key, names, style, encoding).
    void GetInfo(XEKFontRequest* request) const;
    // 0 when the request can be drawn with some face, its own or a default;
    // 1 when not even a default face opens. The caller holds the cache's
    // lock for writing. The font is found by the request's key, so a
    // description made from a name realizes too.
    static int Realize(CXEKFontCache* cache, XEKFontRequest* request);
    // The embedded program, read on first use and then kept.
    int LoadFontProgram(const uint8_t** data, int32_t* size);
    // The codes of the font's cluster entry: with null codes the count only,
    // else at most *count codes and *count lowered to those copied.
    int GetClusterCodes(uint32_t* codes, int32_t* count);
    // The font program into the caller's record (a cluster entry becomes a
    // TrueType subset of its pairs); FreeProgram releases it.
    int GetProgram(XEKFontProgram* program);
    static int FreeProgram(XEKFontProgram* program);
    // Appends the program part's path, when there is one.
    void ListPartNames(std::vector<CWideString>& names) const;
    // The registry's name of a system font (or of its substitute); "SimSun"
    // when neither is installed. A null registry means the engine's. file,
    // when given, receives the face's file ("" when none was found).
    static void FindSystemFont(const wchar_t* name, CWideString& out, IFontRegistry* registry = nullptr,
                               CWideString* file = nullptr);
    // A TrueType subset of a cluster font holding the glyphs of its pairs,
    // made through temporary "~FONT" files.
    static int MakeSubsetProgram(const XEKCodeMapView* view, XEKFontProgram* out);
    // The glyph index of a character in the cache's current face.
    static uint32_t GetGlyphIndex(CXEKFontCache* cache, int character, bool vertical, bool* substituted);

    // A character as a 24-bit bottom-up device-independent bitmap: a 48-byte
    // block beginning with the 40-byte header, and the rows (BGR, each padded
    // to four bytes). Colours are {r, g, b}. Free with FreeCharBitmap.
    int RenderCharBitmap(double size, const int* foreground, const int* background, int character, bool antialias,
                         uint8_t** header, uint8_t** bits);
    int RenderCharBitmapOnWhite(double size, const int* foreground, int character, bool antialias, uint8_t** header,
                                uint8_t** bits);
    static void FreeCharBitmap(uint8_t* header, uint8_t* bits);

    CWideString fontName;
    CWideString familyName;
    int32_t italic = 0;
    int32_t weight = 0;
    bool unicodeText = true;
    int32_t encoding = 1;
    XEKFontNameRecord* embeddedFont = nullptr;
    CXEKWidthTable* widthTable = nullptr;
    XEKFontDescriptorRecord* fontDescriptor = nullptr;
    // Set through the companion: the document save embeds a subset of the
    // system font used.
    bool embedOnSave = false;

    // The folder of the resource part that holds the font ("" outside one).
    CWideString GetResourceFolder() const;
};

// The companion of an embedded font cluster: writes "ID" and "BaseLoc" and
// carries the cluster's part into another package.
class CXEKFontFileElement final : public CXEKIdObjectElement {
public:
    using CXEKIdObjectElement::CXEKIdObjectElement;
    int WriteContent(CXMLWriter* writer, int32_t profile, int32_t version) override;
    // The cluster part is written into the target package beside its new
    // path; the code of that write is kept in lastCopyResult.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;

    int lastCopyResult = 0;
};

// An "EmbeddedFontCluster": one "!EFC" part holding several font programs,
// each with its character-to-glyph pairs.
class CXEKFontFile final : public CXEKFileCluster {
public:
    static constexpr int kInvalidFileName = 1050;
    static constexpr int kBadEntry = 1051;

    ~CXEKFontFile() override;
    int GetResourceKind() const override { return kXEKKindFontFile; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKFontFileElement* EnsureElement() { return EnsureCompanion<CXEKFontFileElement>(); }
    // End hook: the path is made absolute against the resource part's
    // folder; a context that loads at once reads the cluster now.
    int FinishLoad(CXEKResourceCluster* collection);
    // Appends BaseLoc when it is not empty.
    void CollectPartNames(std::vector<CWideString>& names) const;
    // Writes the cluster, with its renamed codes, into its part.
    int SavePart();

    // Reads the cluster part once, whatever the outcome: 0, 1050 (no part),
    // 20500111 (not a cluster) or 8.
    int Load();
    // Reads an index file the caller already has; the cluster takes it.
    int LoadIndexFile(std::unique_ptr<CEFCIndexFile> file);
    // The view of font number (from 1); null outside 1..count or for an
    // unusable font.
    const XEKCodeMapView* GetCodeMap(int number);
    int GetCodes(int number, uint32_t* codes, int32_t* count);
    // Gives the glyph of oldCode to newCode; a pair that had newCode before
    // goes, so each code keeps one pair.
    int RemapCode(int number, uint32_t oldCode, uint32_t newCode);

    uint32_t GetFontCount() const { return m_fontCount; }
    // The index file with the codes as they are now; null before loading.
    CEFCIndexFile* SyncIndexFile();
    bool IsLoaded() const { return m_loaded; }
    bool IsModified() const { return m_modified; }

    int32_t keySegment = 0;
    // Made by a save's font subsetting and not written yet: the part's own
    // writers neither store a placeholder for it nor copy its part.
    bool pendingSubset = false;

private:
    std::unique_ptr<CEFCIndexFile> m_indexFile;
    std::vector<std::unique_ptr<XEKCodeMapView>> m_fonts;
    uint32_t m_fontCount = 0;
    bool m_loaded = false;
    bool m_modified = false;
};
