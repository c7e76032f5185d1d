/*
 * Loads, draws, exports, edits and writes a page unit showing one picture, taken either from a
 * file part or from a block in a shared cluster paired with a colour space. For a unit read from a
 * document, FinishLoad links the source to its resources, and drawing and exporting rely on those
 * links. Block pictures pass through GetBitmap, which checks the block and supplies a header;
 * BuildBmpFile turns the result into a BMP for export or for a newer format. The editor companion
 * changes the unit's own fields, so a new picture must also drop the stream and pixels Draw keeps.
 */
#include "Engine/VELM/PageContent/Units/ImageUnit.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <cstring>
#include <memory>
#include <new>

#include "Engine/Base/ByteReader.h"
#include "Engine/Base/DoubleRect.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Render/Device/IDrawDevice.h"
#include "Engine/Render/Image/DrawBitmap.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Diag/IXEKDiagLog.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/ColorSpace.h"
#include "Engine/VELM/PageContent/Resources/FileCluster.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/PageContent/Units/DecodedImageCache.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

// Unit sizes this close to 1 count as 1 when the unit is written, so 1.00005 produces no
// attribute.
constexpr double kUnitTolerance = 0.0001;
// The BMP info header takes 40 bytes and the file header before it 14; the palette and the rows
// are placed by these two sizes.
constexpr size_t kInfoHeaderSize = 40;
constexpr size_t kFileHeaderSize = 14;

// The longest value, -2147483648, needs 11 characters and the terminating zero, so 16 are enough.
CWideString IdText(int32_t id)
{
    wchar_t text[16];
    std::swprintf(text, 16, L"%d", id);
    return CWideString(text);
}

} // namespace

// Bytes of one bitmap row, rounded up to a multiple of four as BMP rows require, or -1 for a width
// or depth out of range. Ten pixels of 24 bits are 240 bits: (240 + 31) / 32 is 8 words, so 32
// bytes for 30 bytes of pixels.
int64_t XEKBitmapRowBytes(int64_t width, int bitCount)
{
    // 32-bit pixels of the widest row a 32-bit header can name stay far
    // inside 64 bits.
    if (width < 1 || bitCount < 1 || bitCount > 32 || width > INT32_MAX)
        return -1;
    // The multiplication comes first and in 64 bits, so partial bytes count too: 33 pixels of 1
    // bit give 64 / 32 = 2 words, or 8 bytes.
    return (width * bitCount + 31) / 32 * 4;
}

int CXEKImageFile::Attach(CXEKResourcePart* part, CXEKImageUnit* unit)
{
    // A picture read from an element must name its part; one made while
    // editing (no resource part yet) is named when its file is given.
    if (part != nullptr && path.GetPath().IsEmpty())
        return kEmptyPath;
    // The path is written relative in the document; from here on it is held resolved against the
    // folder of the resource part.
    if (part != nullptr)
        path.ResolvePath(part->GetPartFolder());
    if (unit != nullptr)
        path.SetParent(unit);
    return EngineResult::kOk;
}

// Both references are looked up before either is judged, so when both fail the missing cluster is
// the one reported. An id that names a resource of another class ends up null through the cast and
// is treated like a missing one.
int CXEKImageRecord::Attach(CXEKResourcePart* part, CXEKImageUnit*)
{
    if (baseRef != 0)
        cluster = dynamic_cast<CXEKImageFileCluster*>(FindResourceInChain(part, baseRef, kXEKKindImageFile));
    if (colorSpace != 0)
        colorSpaceObject = dynamic_cast<const CXEKColorSpace*>(FindResourceInChain(part, colorSpace, kXEKKindColorSpace));
    if (cluster == nullptr)
        return kNoCluster;
    return colorSpaceObject != nullptr ? EngineResult::kOk : kNoColorSpace;
}

// Gives a header and the pixel rows without copying the rows: the header lies in m_bitmapInfo and
// the rows are those GetBlock handed out, so the caller frees neither. Both outputs are set only
// on success.
int CXEKImageRecord::GetBitmap(const DIBInfoHeader** header, const uint8_t** bits)
{
    if (header == nullptr || bits == nullptr)
        return EngineResult::kInvalidArgument;
    if (colorSpaceObject == nullptr)
        return kNoColorSpace;
    if (cluster == nullptr)
        return kNoCluster;
    const uint8_t* rows = nullptr;
    uint32_t count = 0;
    int blockWidth = 0;
    int blockHeight = 0;
    // The block's size comes from the cluster, not from the unit's Width and Height, which play no
    // part in decoding.
    if (const int result = cluster->GetBlock(index, &rows, &count, &blockWidth, &blockHeight);
        result != EngineResult::kOk)
        return Propagate(result, kBlockFailed);
    // A space of a type that takes no depth, or one made by an editor and
    // never read, may have none: its pictures are 8 bits as they always were.
    const int bitCount = colorSpaceObject->bitsPerComponent != 0 ? colorSpaceObject->bitsPerComponent : 8;
    // These are the depths the header below can describe: grey palettes for 1 and 8 bits, direct
    // colour for 24 and 32.
    if (bitCount != 1 && bitCount != 8 && bitCount != 24 && bitCount != 32)
        return kBadDepth;
    if (blockWidth < 1 || blockHeight < 1)
        return kBadBlockSize;
    // Sizes multiply in 64 bits: a row of a wide picture times its height
    // is beyond an int long before it is beyond the block.
    if (int64_t(blockWidth) * blockHeight > kMaxPixels)
        return EngineResult::kOutOfMemory;
    // The block must hold exactly the padded rows. At 24 bits, 101 x 50 pixels need 304 bytes a
    // row and 15200 in all; any other count is refused, because BuildBmpFile later copies that
    // many bytes from the block.
    const int64_t rowBytes = XEKBitmapRowBytes(blockWidth, bitCount);
    if (rowBytes < 0 || int64_t(blockHeight) * rowBytes != int64_t(count))
        return kSizeMismatch;
    // The header is built on the first call that gets this far and kept in the record, so the
    // pointer handed out outlives the call.
    if (m_bitmapInfo.empty()) {
        // 1 bit gives 2 palette entries and 8 bits give 256; deeper pixels carry their own colour
        // and get none.
        const size_t entries = bitCount <= 8 ? size_t(1) << bitCount : 0;
        try {
            // Filling with zeros settles the header fields not set below: no compression, and a
            // used-colour count of 0, which in a BMP means the full palette for the depth.
            m_bitmapInfo.assign(kInfoHeaderSize + 4 * entries, 0);
        } catch (const std::bad_alloc&) {
            return EngineResult::kOutOfMemory;
        }
        uint8_t* out = m_bitmapInfo.data();
        PutLE(out, kInfoHeaderSize, 4);
        PutLE(out + 4, static_cast<uint32_t>(blockWidth), 4);
        // A positive height tells readers of the header that the rows run from the bottom up.
        PutLE(out + 8, static_cast<uint32_t>(blockHeight), 4);
        // The number of planes, which the BMP format fixes at 1.
        PutLE(out + 12, 1, 2);
        PutLE(out + 14, static_cast<uint32_t>(bitCount), 2);
        for (size_t i = 0; i < entries; ++i) {
            // Spreads the entries evenly from black to white: for 1 bit they are 0 and 255, for 8
            // bits entry i is simply i. There are at least 2 entries whenever the loop runs, so
            // the divisor is never 0.
            const uint32_t grey = std::min<uint32_t>(255, static_cast<uint32_t>(i * 255 / (entries - 1)));
            PutLE(out + kInfoHeaderSize + 4 * i, (255u << 24) | (grey << 16) | (grey << 8) | grey, 4);
        }
    }
    *header = reinterpret_cast<const DIBInfoHeader*>(m_bitmapInfo.data());
    *bits = rows;
    return EngineResult::kOk;
}

// Lays out a complete BMP in one new buffer: file header, info header, palette, rows. On success
// the caller owns the buffer and frees it with delete[]; on failure neither output is touched.
int CXEKImageRecord::BuildBmpFile(uint8_t** bytes, int64_t* length)
{
    if (bytes == nullptr || length == nullptr)
        return EngineResult::kInvalidArgument;
    const DIBInfoHeader* header = nullptr;
    const uint8_t* rows = nullptr;
    if (const int result = GetBitmap(&header, &rows); result != EngineResult::kOk)
        return result;
    const int bitCount = header->bitCount;
    // A used-colour count of 0 stands for the full palette: 4 << 8 is 1024 bytes for 8 bits, 4 <<
    // 1 is 8 bytes for 1 bit, and 24 or 32 bits have none.
    const int64_t paletteBytes =
        header->colorsUsed != 0 ? 4 * int64_t(header->colorsUsed) : (bitCount <= 23 ? int64_t(4) << bitCount : 0);
    // Where the rows start, as the file header must state it: 14 + 40 + 1024 = 1078 for an 8-bit
    // picture.
    const int64_t offset = int64_t(kFileHeaderSize + kInfoHeaderSize) + paletteBytes;
    const int64_t rowBytes = XEKBitmapRowBytes(header->width, bitCount);
    // A BMP height may be negative to mark rows stored from the top, so its size is taken without
    // the sign.
    const int64_t imageBytes = int64_t(std::abs(header->height)) * rowBytes;
    const int64_t total = offset + imageBytes;
    // The size field of the file header has 32 bits. GetImageData relies on this limit too when it
    // narrows the length.
    if (total > UINT32_MAX)
        return EngineResult::kOutOfMemory;
    std::unique_ptr<uint8_t[]> file(new (std::nothrow) uint8_t[static_cast<size_t>(total)]);
    if (file == nullptr)
        return EngineResult::kOutOfMemory;
    uint8_t* out = file.get();
    out[0] = 'B';
    out[1] = 'M';
    PutLE(out + 2, static_cast<uint64_t>(total), 4);
    // The two reserved 16-bit fields, written as one zero.
    PutLE(out + 6, 0, 4);
    PutLE(out + 10, static_cast<uint64_t>(offset), 4);
    // The palette directly follows the header in m_bitmapInfo, so one copy takes both.
    std::memcpy(out + kFileHeaderSize, m_bitmapInfo.data(), kInfoHeaderSize + static_cast<size_t>(paletteBytes));
    // GetBitmap has already matched this byte count against the block, so the copy stays within
    // it.
    std::memcpy(out + offset, rows, static_cast<size_t>(imageBytes));
    *bytes = file.release();
    *length = total;
    return EngineResult::kOk;
}

CXEKImageUnit::~CXEKImageUnit()
{
    // Decoded pixels are filed in the shared cache under this unit's address, which another object
    // may get once the unit is gone, so the entry has to go first.
    ForgetDrawnPicture();
    delete substitution;
}

void CXEKImageUnit::ReleaseCachedStream() { ReleaseStream(&cachedStream); }

// Drops both things kept between draws, the compressed stream and the decoded pixels. Dropping
// just one would let Draw go on showing the old picture from the other.
void CXEKImageUnit::ForgetDrawnPicture()
{
    ReleaseCachedStream();
    CXEKDecodedImageCache::Instance().Forget(this);
}

void CXEKImageUnit::CollectFilePaths(std::vector<CWideString>& paths) const
{
    if (substitution != nullptr && !substitution->GetPath().IsEmpty())
        paths.push_back(substitution->GetPath());
    // A picture held in a cluster has no path of its own and adds nothing here; the cast yields
    // null for it.
    if (const auto* file = dynamic_cast<const CXEKImageFile*>(data.file); file != nullptr && !file->path.GetPath().IsEmpty())
        paths.push_back(file->path.GetPath());
}

void CXEKImageUnit::CollectStrings(std::vector<CWideString>& strings) const
{
    CollectAnnotText(strings);
    CollectFilePaths(strings);
}

// The box starts at the origin and spans the unit sizes, not the pixel sizes. A caller that passes
// null for the box still gets true.
bool CXEKImageUnit::ComputeBounds(const CXEKDrawParam*, double* out)
{
    if (out != nullptr) {
        out[0] = 0;
        out[1] = 0;
        out[2] = unitWidth;
        out[3] = unitHeight;
    }
    return true;
}

// Checks what was read and ties it to the resource part. Negative pixel sizes or an unusable
// source end the load, while bad unit sizes are reported as a warning and mended.
int CXEKImageUnit::FinishLoad(CXEKResourceCluster* collection)
{
    if (collection == nullptr || collection->GetResourcePart() == nullptr)
        return EngineResult::kInvalidArgument;
    // Set before the source is attached, since attaching resolves paths and ids through this part.
    resourcePart = collection->GetResourcePart();
    if (width < 0 || height < 0) {
        XEKReportModelError(this, kBadSize, nullptr, id, kXEKDiagError);
        return kBadSize;
    }
    // Written as a negated comparison so that NaN is caught along with zero and negative sizes;
    // each bad size becomes 1 on its own and the other is kept.
    if (!(unitWidth > 0) || !(unitHeight > 0)) {
        XEKReportModelError(this, kBadUnitSize, nullptr, id, kXEKDiagWarning);
        if (!(unitWidth > 0))
            unitWidth = 1.0;
        if (!(unitHeight > 0))
            unitHeight = 1.0;
    }
    CXEKImageSource* source = GetSource();
    // The reason Attach gives, such as a missing cluster or colour space, is replaced here by one
    // code for bad data.
    if (source == nullptr || source->Attach(resourcePart, this) != EngineResult::kOk) {
        XEKReportModelError(this, kBadData, nullptr, id, kXEKDiagError);
        return kBadData;
    }
    if (substitution != nullptr) {
        substitution->SetParent(this);
        substitution->ResolvePath(resourcePart->GetPartFolder());
    }
    // The id is registered last, so a unit that failed one of the checks above is not entered
    // under it.
    return Propagate(RegisterId(this, collection), kRegisterFailed);
}

// Returns an open stream that the caller must release or keep, or null on failure. The flag tells
// a copy in memory, which may be kept between draws, from a stream still reading the package.
IEosStream* CXEKImageUnit::OpenPartPicture(CXEKImageFile* file, bool* copied)
{
    *copied = false;
    CXEKDocContext* context = GetContext();
    const CWideString& path = file->path.GetPath();
    if (context == nullptr || path.IsEmpty())
        return nullptr;
    IEosStream* stored = nullptr;
    if (context->OpenPartStream(path.GetString(), context->GetPartKey(partSegment, path.GetString(), partSegment),
                                &stored, false) != EngineResult::kOk ||
        stored == nullptr)
        return nullptr;
    // The package keeps its own stream of the part: the unit reads a clone
    // with a position of its own.
    IEosStream* stream = stored->Clone();
    if (stream == nullptr)
        return nullptr;
    if (stream->Open(kEosOpenRead) != EngineResult::kOk) {
        ReleaseStream(&stream);
        return nullptr;
    }
    const int64_t size = stream->GetSize();
    // A large picture that can be sought in is read in place. A small one is copied so that it can
    // be kept, and one without random access is copied whatever its size, because Draw has to
    // return to the first byte.
    if (stream->IsRandomAccess() && !(size > 0 && size <= kCachedStreamLimit))
        return stream;
    IEosStream* copy = CopyToMemoryStream(stream);
    ReleaseStream(&stream);
    if (copy == nullptr)
        return nullptr;
    if (copy->Open(kEosOpenRead) != EngineResult::kOk) {
        ReleaseStream(&copy);
        return nullptr;
    }
    *copied = true;
    return copy;
}

// Tries the cheapest origin first: a file on disk, decoded pixels, the kept stream, then the part
// itself; a block picture is built from its cluster. When no bitmap comes out, nothing is drawn.
void CXEKImageUnit::Draw(IDrawDevice* device, const CFloatMatrix& matrix, const CXEKDrawParam*)
{
    CXEKImageSource* source = GetSource();
    if (device == nullptr || invisible || source == nullptr)
        return;
    CDrawBitmap* bitmap = nullptr;
    // The file given by the editor is looked up only while neither a path nor a stream is
    // remembered. Once found it stays in filePath, so later draws go straight to it.
    if (source->GetKind() == CXEKImageSource::kKindFile && filePath.IsEmpty() && cachedStream == nullptr) {
        auto* file = static_cast<CXEKImageFile*>(source);
        // A picture given from a file and not stored yet is drawn from
        // that file.
        if (const auto* edited = static_cast<const CXEKPartRefData*>(file->path.GetExistingElement()))
            filePath = edited->GetSourcePath();
    }
    if (!filePath.IsEmpty()) {
        bitmap = device->LoadBitmapFromFile(filePath.GetString());
    } else if (source->GetKind() == CXEKImageSource::kKindFile) {
        // A small picture decoded before is drawn from its pixels.
        if (std::unique_ptr<CDrawBitmap> kept = CXEKDecodedImageCache::Instance().Find(this, source)) {
            const CDoubleRect rect(0.0, 0.0, unitWidth, unitHeight);
            // The kept bitmap is held by the unique_ptr and goes with it, so it is not handed to
            // ReleaseObject as the device's own bitmaps are below.
            device->DrawBitmap(kept.get(), &rect, alpha, &matrix);
            return;
        }
        IEosStream* stream = cachedStream;
        bool copied = false;
        if (stream == nullptr)
            stream = OpenPartPicture(static_cast<CXEKImageFile*>(source), &copied);
        if (stream == nullptr)
            return;
        // A stream decoded before was closed by that decode, or stands where
        // it stopped: every decode starts from the first byte.
        if ((stream->IsOpen() || stream->Open(kEosOpenRead) == EngineResult::kOk) &&
            stream->SeekToBegin() == EngineResult::kOk)
            bitmap = device->LoadBitmapFromStream(stream);
        // Only a successful decode is kept, so a picture that failed is tried again at the next
        // draw.
        if (bitmap != nullptr)
            CXEKDecodedImageCache::Instance().Keep(this, source, *bitmap);
        // A stream that is not the cached one was opened by this call, which must either hand it
        // to cachedStream or release it.
        if (stream != cachedStream) {
            const int64_t size = stream->GetSize();
            // Small pictures stay in memory; large ones are read from the
            // package again at each draw rather than held.
            if (copied && bitmap != nullptr && size > 0 && size <= kCachedStreamLimit)
                cachedStream = stream;
            else
                ReleaseStream(&stream);
        }
    } else if (source->GetKind() == CXEKImageSource::kKindRecord) {
        const DIBInfoHeader* header = nullptr;
        const uint8_t* bits = nullptr;
        if (static_cast<CXEKImageRecord*>(source)->GetBitmap(&header, &bits) != EngineResult::kOk)
            return;
        bitmap = device->CreateBitmapFromDIB(header, bits);
    }
    if (bitmap == nullptr)
        return;
    // Whatever its pixel size, the picture is stretched over the unit's box, and the matrix
    // carries that box to the device.
    const CDoubleRect rect(0.0, 0.0, unitWidth, unitHeight);
    device->DrawBitmap(bitmap, &rect, alpha, &matrix);
    device->ReleaseObject(bitmap);
}

// Hands out the picture as a file in memory: a block picture as a new BMP, a picture just given by
// an editor from its source file, any other from its package part. The result goes back through
// FreeFileData.
int CXEKImageUnit::GetImageData(XEKFileData* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKImageSource* source = GetSource();
    if (source == nullptr)
        return kNoSource;
    // Cleared before the picture is read, so that the early returns below leave an empty record
    // and not what the caller had in it.
    out->fileType[0] = 0;
    out->size = 0;
    out->data = nullptr;
    if (source->GetKind() == CXEKImageSource::kKindRecord) {
        uint8_t* bytes = nullptr;
        int64_t length = 0;
        const int result = source->BuildBmpFile(&bytes, &length);
        if (result != EngineResult::kOk)
            return result;
        if (bytes == nullptr || length < 1) {
            delete[] bytes;
            return kNoBitmapFile;
        }
        // The buffer changes owner here without a copy; releasing the record frees it.
        out->data = bytes;
        // The cast loses nothing, since BuildBmpFile refuses totals beyond 32 bits.
        out->size = static_cast<uint32_t>(length);
        std::wcscpy(out->fileType, L"bmp");
        return EngineResult::kOk;
    }
    if (source->GetKind() != CXEKImageSource::kKindFile)
        return kUnknownSource;
    CXEKPartRef& part = static_cast<CXEKImageFile*>(source)->path;
    // Until the package is saved, the bytes of an edited picture exist only in the file it was
    // given from, so that file comes before the part name.
    const auto* edited = static_cast<const CXEKPartRefData*>(part.GetExistingElement());
    if (edited != nullptr && !edited->GetSourcePath().IsEmpty())
        return Propagate(LoadExternalFileData(edited->GetSourcePath().GetString(), out), kReadFailed);
    if (part.GetPath().IsEmpty())
        return kEmptyPath;
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kReadFailed;
    return Propagate(LoadPartFileData(context, part.GetPath().GetString(),
                                      context->GetPartKey(partSegment, part.GetPath().GetString(), partSegment), out),
                     kReadFailed);
}

// Reads the replacement picture's part. Without a document context it is read with a default key.
int CXEKImageUnit::GetSubstitutionData(XEKFileData* out)
{
    if (out == nullptr)
        return EngineResult::kInvalidArgument;
    if (substitution == nullptr)
        return kNoSubstitution;
    CXEKDocContext* context = GetContext();
    const CWideString& path = substitution->GetPath();
    const CXEKPartKey key = context != nullptr ? context->GetPartKey(partSegment, path.GetString(), partSegment)
                                               : CXEKPartKey();
    const int result = substitution->ReadPart(key, out);
    // Reading may leave the type empty; it is then taken from the part's name, so the caller still
    // learns the format.
    if (result == EngineResult::kOk && out->fileType[0] == 0)
        out->SetFileTypeFromPath(path);
    return Propagate(result, kSubstitutionRead);
}

// Needs no unit, so the interface can call it without its owner. Null is accepted and also answers
// success.
int CXEKImageUnit::FreeFileData(XEKFileData* data)
{
    if (data != nullptr)
        data->Release();
    return EngineResult::kOk;
}

// The casts matter: a caller turns the void pointer back into the interface type it asked for, and
// a base class can lie at another address than the whole object.
void* CXEKImageUnit::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case IXEKImage::kInterfaceId:
        return static_cast<IXEKImage*>(&m_imageInterface);
    case kXEKUnitInterfaceId:
        return static_cast<CXEKGraphicUnit*>(this);
    case IXEKImageEditor::kInterfaceId: {
        // Asking for the editor creates the companion when there is none yet, so a null answer
        // means it could not be made.
        CXEKImageUnitElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKImageEditor*>(element) : nullptr;
    }
    default:
        return CXEKGraphicUnit::QueryInterface(interfaceId);
    }
}

// This and the calls below ask the owning unit each time and keep no values of their own, so a
// size changed by the editor shows at once.
int CXEKImageInterface::GetWidth() const { return m_owner.GetWidth(); }

int CXEKImageInterface::GetHeight() const { return m_owner.GetHeight(); }

double CXEKImageInterface::GetUnitWidth() const { return m_owner.GetUnitWidth(); }

double CXEKImageInterface::GetUnitHeight() const { return m_owner.GetUnitHeight(); }

int CXEKImageInterface::GetImageData(XEKFileData* out) { return m_owner.GetImageData(out); }

int CXEKImageInterface::FreeFileData(XEKFileData* data) { return CXEKImageUnit::FreeFileData(data); }

int CXEKImageInterface::GetSubstitutionData(XEKFileData* out) { return m_owner.GetSubstitutionData(out); }

CXEKImageUnitElement::CXEKImageUnitElement(CXEKNode* owner) : CXEKGraphicUnitElement(owner) {}

void* CXEKImageUnitElement::QueryInterface(int interfaceId)
{
    switch (interfaceId) {
    case IXEKImage::kInterfaceId:
        // Passed on to the unit, so that asking the unit or its companion yields the same reading
        // interface.
        return Image().QueryInterface(interfaceId);
    case kXEKUnitElementInterfaceId:
        return static_cast<CXEKGraphicUnitElement*>(this);
    case IXEKImageEditor::kInterfaceId:
        return static_cast<IXEKImageEditor*>(this);
    default:
        return CXEKGraphicUnitElement::QueryInterface(interfaceId);
    }
}

// The converted picture is made by WriteConverted and belongs to the companion, not to the unit;
// deleting null is harmless when none was made.
CXEKImageUnitElement::~CXEKImageUnitElement() { delete convertedFile; }

// The cast is unchecked: this companion must be created with an image unit as its owner.
CXEKImageUnit& CXEKImageUnitElement::Image() const { return *static_cast<CXEKImageUnit*>(m_owner); }

namespace {

// Decides whether a unit size is worth writing. 2.5 is; 1 is not, and neither is 0 or a negative
// value, which FinishLoad would replace with 1 anyway.
bool DiffersFromOne(double value) { return std::fabs(value - 1) > kUnitTolerance && value > 0; }

int WritePathElement(CXMLWriter* writer, const wchar_t* name, const CWideString& path)
{
    // MakeRelative changes the string it is given, so it works on a copy and the unit keeps its
    // resolved path.
    CWideString relative = path;
    writer->MakeRelative(relative);
    return WriteTextElement(*writer, name, relative);
}

// The folder new parts of the unit go into.
CWideString FolderOf(CXEKImageUnit& unit, const CWideString& fallback)
{
    // A unit made while editing has no resource part yet; its companion's own folder is used
    // instead.
    CXEKResourcePart* part = unit.GetResourcePart();
    return part != nullptr ? part->GetPartFolder() : fallback;
}

} // namespace

// Attributes are written before the children because they belong to the start tag, which must be
// complete before its content. The picture source comes last, inside Data.
int CXEKImageUnitElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKImageUnit& unit = Image();
    if (const int result = WriteCommonAttributes(writer, profile, version); result != EngineResult::kOk)
        return result;
    // A pixel size of 0 means unknown and is left out.
    if (unit.width > 0 && WriteIntAttribute(*writer, L"Width", unit.width) != EngineResult::kOk)
        return kWriteWidth;
    if (unit.height > 0 && WriteIntAttribute(*writer, L"Height", unit.height) != EngineResult::kOk)
        return kWriteHeight;
    if (DiffersFromOne(unit.unitWidth) && WriteRealAttribute(*writer, L"UnitWidth", unit.unitWidth) != EngineResult::kOk)
        return kWriteUnitWidth;
    if (DiffersFromOne(unit.unitHeight) &&
        WriteRealAttribute(*writer, L"UnitHeight", unit.unitHeight) != EngineResult::kOk)
        return kWriteUnitHeight;
    if (const int result = WriteCommonChildren(writer, profile, version); result != EngineResult::kOk)
        return result;
    if (unit.substitution != nullptr && !unit.substitution->GetPath().IsEmpty() &&
        WritePathElement(writer, L"Substitution", unit.substitution->GetPath()) != EngineResult::kOk)
        return kWriteSubstitution;
    CXEKImageSource* source = unit.GetSource();
    const CXEKDocContext* context = unit.GetContext();
    // True when a block picture of a document older than format 1.2 is written as 1.2 or later; it
    // then goes out as a BMP part and not as a reference into a cluster.
    const bool convert = source != nullptr && source->GetKind() == CXEKImageSource::kKindRecord &&
                         version >= kXEKFormat12 && context != nullptr && context->GetFormatVersion() < kXEKFormat12;
    if (writer->StartElement(L"Data") != EngineResult::kOk)
        return kWriteDataStart;
    if (convert) {
        if (const int result = WriteConverted(writer); result != EngineResult::kOk)
            return result;
    } else if (source == nullptr) {
        return kNoSource;
    } else if (source->GetKind() == CXEKImageSource::kKindFile) {
        const CWideString& path = static_cast<CXEKImageFile*>(source)->path.GetPath();
        if (path.IsEmpty())
            return kEmptyPath;
        if (WritePathElement(writer, L"ImageFile", path) != EngineResult::kOk)
            return kWriteFile;
    } else if (source->GetKind() == CXEKImageSource::kKindRecord) {
        const auto* record = static_cast<CXEKImageRecord*>(source);
        // Both references must be set, and blocks are counted from 1, so an index of 0 marks an
        // incomplete record.
        if (record->baseRef == 0 || record->colorSpace == 0 || record->index < 1)
            return kBadRecord;
        if (writer->StartElement(L"ImageFileEx") != EngineResult::kOk ||
            WriteIntAttribute(*writer, L"BaseRef", record->baseRef) != EngineResult::kOk ||
            WriteIntAttribute(*writer, L"Index", record->index) != EngineResult::kOk ||
            WriteIntAttribute(*writer, L"ColorSpace", record->colorSpace) != EngineResult::kOk ||
            writer->EndElement(L"ImageFileEx") != EngineResult::kOk)
            return kWriteRecord;
    } else {
        return kUnknownSource;
    }
    return writer->EndElement(L"Data") == EngineResult::kOk ? EngineResult::kOk : kWriteDataEnd;
}

// Stores a block picture as a BMP part and writes the element naming it. WriteContent has already
// made sure that there is a context and that the source is a record.
int CXEKImageUnitElement::WriteConverted(CXMLWriter* writer)
{
    CXEKImageUnit& unit = Image();
    CXEKDocContext* context = unit.GetContext();
    // The part name is chosen once and kept, so writing the unit again stores the picture under
    // the same name instead of adding another part.
    if (convertedFile == nullptr) {
        std::unique_ptr<CXEKImageFile> made(new (std::nothrow) CXEKImageFile());
        if (made == nullptr)
            return EngineResult::kOutOfMemory;
        CXEKPartNamer* namer = context->GetPartNamer();
        CWideString name;
        const CWideString folderName = FolderOf(unit, folder);
        if (namer != nullptr) {
            if (namer->NewImagePartName(folderName, L"bmp", IdText(unit.id), CWideString(), name) !=
                EngineResult::kOk)
                return kConvertName;
        } else {
            // Without a namer the unit's id keeps names apart within the folder: unit 12 becomes
            // Image_12.bmp.
            name = folderName + L"Image_" + IdText(unit.id) + L".bmp";
        }
        made->path.SetPath(name.GetString());
        convertedFile = made.release();
    }
    const CWideString& path = convertedFile->path.GetPath();
    if (path.IsEmpty())
        return kEmptyPath;
    // The picture goes into the package beside the element naming it.
    uint8_t* bytes = nullptr;
    int64_t length = 0;
    if (const int result = unit.GetSource()->BuildBmpFile(&bytes, &length); result != EngineResult::kOk)
        return Propagate(result, kConvertBitmap);
    // Takes ownership at once, so the buffer is freed whether storing succeeds or fails.
    std::unique_ptr<uint8_t[]> owned(bytes);
    if (context->WritePartFromBuffer(path.GetString(), owned.get(), length,
                                     context->GetPartKeyIfActive(unit.partSegment, path.GetString(), unit.partSegment),
                                     kXEKFilterDeflate) != EngineResult::kOk)
        return kConvertStore;
    return WritePathElement(writer, L"ImageFile", path) == EngineResult::kOk ? EngineResult::kOk : kWriteFile;
}

// Called when the unit joins a document: the companions of the picture and of the substitution
// follow it, and resource ids are translated to those of the new document.
void CXEKImageUnitElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKImageUnit& unit = Image();
    if (CXEKImageSource* source = unit.GetSource()) {
        if (source->GetKind() == CXEKImageSource::kKindFile) {
            if (CXEKElement* element = static_cast<CXEKImageFile*>(source)->path.GetElement())
                element->SetContext(context, copy);
        } else if (auto* record = static_cast<CXEKImageRecord*>(source); context != nullptr) {
            // The ids are replaced in the record itself, since the same numbers may name other
            // resources in the new document. Unset references of 0 stay 0.
            if (CXEKIDMap* map = context->GetIDMap()) {
                if (record->baseRef > 0)
                    record->baseRef = map->Translate(record->baseRef);
                if (record->colorSpace > 0)
                    record->colorSpace = map->Translate(record->colorSpace);
            }
        }
    }
    if (unit.substitution != nullptr)
        if (CXEKElement* element = unit.substitution->GetElement())
            element->SetContext(context, copy);
    CXEKGraphicUnitElement::SetContext(context, copy);
}

// Gives a unit without a source an empty file source; a source that is already there is left as it
// is.
int CXEKImageUnitElement::EnsureImageFile()
{
    CXEKImageUnit& unit = Image();
    if (unit.data.file != nullptr)
        return EngineResult::kOk;
    auto* file = new (std::nothrow) CXEKImageFile();
    if (file == nullptr)
        return EngineResult::kOutOfMemory;
    unit.data.file = file;
    // There is no resource part to resolve against yet, so this call just sets the parent and its
    // result needs no check.
    file->Attach(nullptr, &unit);
    return EngineResult::kOk;
}

void CXEKImageUnitElement::SetImageFilePath(const wchar_t* path)
{
    CXEKImageUnit& unit = Image();
    auto* file = dynamic_cast<CXEKImageFile*>(unit.GetSource());
    if (file == nullptr || path == nullptr)
        return;
    // A name is chosen only for a picture that has none; a later file goes under the name already
    // given.
    if (file->path.GetPath().IsEmpty()) {
        CWideString extension;
        GetFileExtension(CWideString(path), extension);
        CWideString name;
        CXEKDocContext* context = unit.GetContext();
        CXEKPartNamer* namer = context != nullptr ? context->GetPartNamer() : nullptr;
        const CWideString folderName = FolderOf(unit, folder);
        // When there is no namer or it fails, the name is built here: unit 7 given cat.png becomes
        // Image_7.png, and a file without an extension gives Image_7 with no dot.
        if (namer == nullptr ||
            namer->NewImagePartName(folderName, extension, IdText(unit.id), CWideString(), name) != EngineResult::kOk)
            name = folderName + L"Image_" + IdText(unit.id) + (extension.IsEmpty() ? CWideString() : L"." + extension);
        file->path.SetPath(name.GetString());
    }
    // Just the location of the file is noted. Until the package is saved, Draw and GetImageData
    // read the picture from there.
    if (CXEKPartRefData* data = file->path.EnsureElement())
        data->SetPathW(path);
    // The picture is now the file's: what was drawn before is forgotten.
    unit.filePath = CWideString();
    // Draw looks for the new file only while filePath is empty and no stream is cached, so
    // clearing one without the other would keep the old picture on the page.
    unit.ForgetDrawnPicture();
    SetModified();
}

int CXEKImageUnitElement::SetImage(const wchar_t* path, float unitWidth, float unitHeight)
{
    if (EnsureImageFile() != EngineResult::kOk)
        return EngineResult::kOutOfMemory;
    // The sizes go through their setters so that the bounds follow the new picture.
    SetImageFilePath(path);
    SetUnitWidth(unitWidth);
    SetUnitHeight(unitHeight);
    return EngineResult::kOk;
}

int CXEKImageUnitElement::SetImageFile(const wchar_t* path)
{
    if (EnsureImageFile() != EngineResult::kOk)
        return EngineResult::kOutOfMemory;
    SetImageFilePath(path);
    return EngineResult::kOk;
}

// Changes the pixel width only; the bounds depend on the unit sizes and need no update.
void CXEKImageUnitElement::SetWidth(int32_t value)
{
    Image().width = value;
    SetModified();
}

void CXEKImageUnitElement::SetHeight(int32_t value)
{
    Image().height = value;
    SetModified();
}

// ComputeBounds uses this value, so the bounds are refreshed after it is stored, not before.
void CXEKImageUnitElement::SetUnitWidth(double value)
{
    Image().unitWidth = value;
    SetModified();
    UpdateBounds();
}

void CXEKImageUnitElement::SetUnitHeight(double value)
{
    Image().unitHeight = value;
    SetModified();
    UpdateBounds();
}

// Unlike the main picture, which is noted by path, a substitution is given as bytes and stored in
// the package at once. That is why a document context is required here.
int CXEKImageUnitElement::SetSubstitution(const XEKFileData* record)
{
    CXEKImageUnit& unit = Image();
    CXEKDocContext* context = unit.GetContext();
    if (context == nullptr || record == nullptr || record->size == 0 || record->data == nullptr)
        return kSubstitutionBad;
    if (unit.substitution == nullptr) {
        unit.substitution = new (std::nothrow) CXEKPartRef();
        if (unit.substitution == nullptr)
            return EngineResult::kOutOfMemory;
        unit.substitution->SetParent(&unit);
    }
    // A replacement gets a new name, possibly with another extension, so the part stored under the
    // old one is removed from the target package first.
    if (!unit.substitution->GetPath().IsEmpty())
        if (CVPKPackage* target = context->GetTargetPackage())
            target->RemovePart(unit.substitution->GetPath());
    CWideString name;
    CXEKPartNamer* namer = context->GetPartNamer();
    const CWideString folderName = FolderOf(unit, folder);
    // No name is made up here when the namer is absent or fails, as is done for the main picture;
    // the call ends with an error.
    if (namer == nullptr || namer->NewImagePartName(folderName, CWideString(record->fileType), IdText(unit.id),
                                                    L"Substitution", name) != EngineResult::kOk)
        return kSubstitutionName;
    unit.substitution->SetPath(name.GetString());
    if (context->WritePartFromBuffer(name.GetString(), record->data, record->size,
                                     context->GetPartKeyIfActive(unit.partSegment, name.GetString(), unit.partSegment),
                                     kXEKFilterDeflate) != EngineResult::kOk)
        return kSubstitutionStore;
    SetModified();
    return EngineResult::kOk;
}
