// The readers of the values several annotation kinds share: colours,
// line endings, points, quadrilaterals, border style and effect, ink lists,
// text strings and file dictionaries. No reader fails: a value that is
// rejected leaves the field empty (or untouched, where said), and the rest
// of the annotation is still read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Engine/PDF/Annot/IDPKAnnotation.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKArray;
class CDPKObject;
class CDPKObjectOwner;

// LE: start and end style (0 None ... 9 Slash). Only a pair is read; an
// element that is no known name takes the style before it (None first).
void DPKReadLineEndings(const CDPKArray& array, int& start, int& end);
// The index of a line-ending name; -1 for another name.
int DPKLineEndingOfName(const char* name);
// The line-ending name of a style; null outside 0-9.
const char* DPKLineEndingName(int style);

// 1, 3 or 4 numbers, each held to 0-1; else empty.
std::vector<double> DPKReadColorArray(const CDPKArray& array);
// Exactly four numbers (x1 y1 x2 y2); false (line untouched) for another
// count, true with line emptied for a non-number.
bool DPKReadLinePoints(const CDPKArray& array, std::vector<double>& line);
// Numbers not below 0; empty for a negative number or another kind.
std::vector<double> DPKReadNumberArray(const CDPKArray& array);
// Pairs of numbers (an odd last element ignored); empty for a non-number.
std::vector<double> DPKReadVertices(const CDPKArray& array);
// Groups of eight numbers whose every point lies in rectangle (bounds
// included); empty for any other count, a non-number or a point outside.
std::vector<double> DPKReadQuadPoints(const CDPKArray& array, const DPKRect& rectangle);
// Four or six numbers: two or three points; false (untouched) for another
// count, true with points emptied for a non-number.
bool DPKReadCalloutLine(const CDPKArray& array, std::vector<double>& points);
// BS: W into width when a number; with S /D an array D into dashes
// (DPKReadNumberArray), dashes untouched when D is no array; any other
// style empties dashes.
void DPKReadBorderStyle(const CDPKDict& bs, double& width, std::vector<double>& dashes);
// BE: cloudy when S is /C; I into intensity when a number; intensity then
// held to 0-2.
void DPKReadBorderEffect(const CDPKDict& be, bool& cloudy, double& intensity);
// FixedPrint: the first six numbers of Matrix (an array of at least six;
// none for a non-number among them), H and V when numbers.
void DPKReadFixedPrint(const CDPKDict& fixedPrint, std::vector<double>& matrix, double& h, double& v);
// InkList: each element an array of number pairs (odd last ignored). A
// stroke with a non-number is dropped; an element that is no array drops
// every stroke and ends the reading.
void DPKReadInkList(const CDPKArray& array, std::vector<std::vector<double>>& strokes);
// A PDF text string into zero-terminated wide text; null for no bytes.
std::unique_ptr<wchar_t[]> DPKTextToWide(const uint8_t* bytes, int length);
// A name's characters as wide text; null for another kind.
std::unique_ptr<wchar_t[]> DPKNameToWide(const CDPKValue& name);
// The index of name in names (count entries); -1 for another name or kind.
int DPKNameIndex(const CDPKValue& name, const char* const* names, int count);
// The name under key as its index in names; code untouched for another
// name or kind.
template <size_t N>
void DPKReadNameCode(const CDPKDict& dict, const char* key, const char* const (&names)[N], int& code)
{
    CDPKValue value;
    dict.Get(value, key);
    const int index = DPKNameIndex(value, names, static_cast<int>(N));
    if (index >= 0)
        code = index;
}
// The string under key as wide text; null when absent, of another kind or
// empty.
std::unique_ptr<wchar_t[]> DPKReadTextEntry(const CDPKDict& dict, const char* key);

// The writers put fields back into an annotation dictionary as new direct
// values of owner (the document's object owner); numbers become reals.

// A direct real, written with at most three decimals.
void DPKMakeReal(CDPKValue& out, double value);
// A new direct array of the numbers as reals.
void DPKMakeRealArray(CDPKValue& out, CDPKObjectOwner* owner, const double* values, size_t count);
// IC (interior) or C: 1, 3 or 4 components; another count or no colour
// leaves the dictionary alone.
void DPKWriteColorArray(CDPKObjectOwner* owner, CDPKDict& dict, const double* color, int count, bool interior);
// QuadPoints: eight numbers per quadrilateral (an empty array for count 0);
// nothing for null quadrilaterals.
void DPKWriteQuadPoints(CDPKObjectOwner* owner, CDPKDict& dict, const double* quads, int count);
// LE: both None removes it; a style outside 0-9 adds no element.
void DPKWriteLineEndings(CDPKObjectOwner* owner, CDPKDict& dict, int start, int end);
// BE << /S /C /I intensity >> when cloudy; removed otherwise.
void DPKWriteBorderEffect(CDPKObjectOwner* owner, CDPKDict& dict, bool cloudy, double intensity);

// A text string of wide text: FE FF and UTF-16BE, characters above U+FFFF
// as surrogate pairs; empty text gives an empty string.
void DPKWideToTextString(CDPKValue& out, CDPKObjectOwner* owner, const wchar_t* text);
// A date string: the text in the locale's code set; false when it cannot
// be converted.
bool DPKWideToDateString(CDPKValue& out, CDPKObjectOwner* owner, const wchar_t* text);

// The embedded files of one annotation list: the decoded bytes of each file
// stream, decoded once however many annotations name it, and the list's
// budget. Together a list's files decode at most kMaxBytes; a file that
// would pass the budget (or that cannot be decoded) has no data, so a small
// hostile file cannot make the reader hold gigabytes.
class CDPKAttachmentStore {
public:
    static constexpr int64_t kMaxBytes = int64_t(256) << 20;

    explicit CDPKAttachmentStore(int64_t budget = kMaxBytes) : m_left(budget) {}

    // The decoded data of stream; null when there are none.
    std::shared_ptr<const std::vector<uint8_t>> Decode(const CDPKValue& stream, int64_t sizeHint);
    int64_t Left() const { return m_left; }

private:
    int64_t m_left;
    // By object number and generation: a stream read again through its
    // reference is a new object each time. Unnumbered streams by address.
    struct Key {
        const CDPKObject* object;
        int number;
        int generation;
        bool operator<(const Key& other) const;
    };
    std::map<Key, std::shared_ptr<const std::vector<uint8_t>>> m_decoded;
};

// A file dictionary (/FS) read: names, and for an
// embedded file its MIME type, Params (size, dates, checksum) and data.
// The data are decoded on the first GetData, not while the page loads.
class CDPKFileSpec {
public:
    const wchar_t* GetFileName() const { return m_fileName.get(); }
    const wchar_t* GetUnicodeFileName() const { return m_unicodeFileName.get(); }
    const wchar_t* GetMimeType() const { return m_mimeType.get(); }
    const wchar_t* GetCreationDate() const { return m_creationDate.get(); }
    const wchar_t* GetModDate() const { return m_modDate.get(); }
    const unsigned char* GetCheckSum() const { return m_checkSum.empty() ? nullptr : m_checkSum.data(); }
    int GetCheckSumLength() const { return static_cast<int>(m_checkSum.size()); }
    bool IsEmbedded() const { return m_embedded; }
    // Params Size as stated: a hint, never trusted for memory.
    int GetSize() const { return m_size; }
    void GetData(__DPK_FILEDATA* data);
    // The store the data are decoded through (the list's); without one the
    // record makes a store of its own.
    void SetStore(CDPKAttachmentStore* store) { m_store = store; }

private:
    friend void DPKReadFileSpec(const CDPKDict& spec, CDPKFileSpec& record);
    friend void DPKClearFileSpec(CDPKFileSpec& record);

    std::unique_ptr<wchar_t[]> m_fileName;
    std::unique_ptr<wchar_t[]> m_unicodeFileName;
    std::unique_ptr<wchar_t[]> m_mimeType;
    std::unique_ptr<wchar_t[]> m_creationDate;
    std::unique_ptr<wchar_t[]> m_modDate;
    std::vector<unsigned char> m_checkSum;
    bool m_embedded = false;
    int m_size = 0;
    CDPKValue m_stream; // the embedded file stream
    bool m_decoded = false;
    std::shared_ptr<const std::vector<uint8_t>> m_data;
    CDPKAttachmentStore* m_store = nullptr; // not owned
    std::unique_ptr<CDPKAttachmentStore> m_ownStore;
};

// F and UF; an EF F stream makes the record embedded with its Subtype and
// Params.
void DPKReadFileSpec(const CDPKDict& spec, CDPKFileSpec& record);
// Frees the texts, checksum and data; embedded and size stay.
void DPKClearFileSpec(CDPKFileSpec& record);
