// The part loader and the part writers of the document context.
#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FileSystem.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/ReadAheadStream.h"
#include "Engine/VELM/Binding/BinaryPartParser.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/ElementSkipStream.h"
#include "Engine/VELM/Binding/ExpatPartParser.h"
#include "Engine/VELM/Package/VPKFormat.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/SXC/XEKStreamWrapper.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Each failing step gets its own location number, so the status a caller receives can tell which
// step stopped: the parse and its schema use the numbers from 100, ReadPartData those from 110. A
// new step needs a number not yet taken under this file identity, or two failures could no longer
// be told apart.
constexpr int kDocContextPartsFile = EngineResult::LocationFile::kXEKDocContext;
constexpr int kParseOpenFailed = Location(kDocContextPartsFile, 100);
constexpr int kParseNoStream = Location(kDocContextPartsFile, 101);
constexpr int kParseStreamOpenFailed = Location(kDocContextPartsFile, 102);
constexpr int kParseFailed = Location(kDocContextPartsFile, 103);
constexpr int kParseSchemaNoStream = Location(kDocContextPartsFile, 105);
constexpr int kParseSchemaOpenFailed = Location(kDocContextPartsFile, 106);

// A part parsed while it is read ahead hands over pieces this large (the
// parser starts on the first), at most this many waiting.
constexpr size_t kReadAheadBand = 8192;
// At most 16 * 8192 = 131072 bytes of scanned text wait for the parser at once.
constexpr size_t kReadAheadBands = 16;

// The identifier of a binary schema.
constexpr size_t kXEKSchemaRecordSize = 16;
constexpr int kReadNoPackage = Location(kDocContextPartsFile, 110);
constexpr int kReadOpenFailed = Location(kDocContextPartsFile, 111);
constexpr int kReadStreamOpenFailed = Location(kDocContextPartsFile, 112);
constexpr int kDocContextPartsReadFailed = Location(kDocContextPartsFile, 113);
constexpr int kReadTooLarge = Location(kDocContextPartsFile, 114);
constexpr int kReadSizeFailed = Location(kDocContextPartsFile, 115);
constexpr int kReadStoredFailed = Location(kDocContextPartsFile, 116);

// The smallest first array of ReadPartData, unless the part's own limit is lower. It is not the
// size of one read: each read asks for all the room left.
constexpr int kReadPiece = 65536;
// The largest part after which the XML parser is kept for the next one.
constexpr uint64_t kKeptParserPartBytes = uint64_t(1) << 20;
// What stored bytes are first taken to decode to: deflated text shrinks to
// about an eighth.
constexpr int64_t kGuessedExpansion = 8;
// The most one byte of a filter's input can become: deflate's largest ratio,
// which also bounds the text an SXC part expands to.
constexpr int64_t kFilterExpansion = 1032;

// The package's key record over a context key; null for an empty key.
const VPKPartKey* PackageKey(const CXEKPartKey& key, VPKPartKey* out)
{
    // A key without bytes counts as empty even when it names a method, so the part is then handled
    // without a cipher.
    if (key.IsEmpty())
        return nullptr;
    *out = VPKPartKey{key.keyBytes, key.keyLength, key.method.GetString()};
    // The result is the caller's own record, and it points at the key bytes without copying them.
    // Both must stay alive for as long as the request or filter list that refers to them is in
    // use.
    return out;
}

// The write filter list: the caller's filter, then the part cipher when a
// key is given. The package stops reading the list at its end-of-list code,
// so a part stored without a filter of its own puts the cipher first.
void WriteFilters(int filter, const CXEKPartKey& key, VPKPartKey* packageKey, VPKFilterSpec (&specs)[2])
{
    // Filter 2 with a key gives deflate, cipher; filter 2 without one gives deflate, end of list.
    // Filter 255 with a key is swapped to cipher, 255, since otherwise the list would be cut short
    // before the cipher and the part would be stored unenciphered.
    specs[0] = VPKFilterSpec{filter, nullptr};
    const VPKPartKey* cipher = PackageKey(key, packageKey);
    specs[1] = cipher != nullptr ? VPKFilterSpec{VPKFormat::kCodeCipher, cipher}
                                 : VPKFilterSpec{VPKFormat::kCodeEndOfList, nullptr};
    if (cipher != nullptr && filter == kXEKFilterNone)
        std::swap(specs[0], specs[1]);
}

// The writers ask this before they build a CWideString, so a null path and an empty one both end
// as kFailed without reaching the package.
bool IsEmptyPath(const wchar_t* path) { return path == nullptr || *path == 0; }

} // namespace

// Finds the schema in a fixed order: the record already cached, then the package's own schema
// part, then a schema file. Only a schema part that cannot be obtained leads on to the file; one
// that is there but does not open is an error. The source package must be set, which
// ParsePartSkipping has checked before it calls.
int CXEKDocContext::MakeBinaryParser(std::unique_ptr<IXEKPartParser>* out)
{
    // Every binary part after the first is decoded with the schema the
    // first one fixed.
    if (m_schemaRecord != nullptr) {
        out->reset(CXEKBinaryPartParser::CreateFromCachedSchema(m_schemaRecord.get()));
        return *out != nullptr ? EngineResult::kOk : EngineResult::kOutOfMemory;
    }
    std::unique_ptr<CXEKBinaryPartParser> parser;
    VPKPartRequest request{VPKFormat::kCodeEndOfList, nullptr};
    IEosStream* schema = nullptr;
    if (m_sourcePackage->OpenPartStream(CWideString(kXEKSchemaPartPath), &schema, 0, &request, false) ==
        EngineResult::kOk) {
        if (schema == nullptr)
            return kParseSchemaNoStream;
        const int opened = schema->Open(kEosOpenRead);
        if (opened != EngineResult::kOk) {
            schema->Close();
            return Propagate(opened, kParseSchemaOpenFailed);
        }
        // The wrapper refers to the schema stream, so the parser is made before the stream is
        // closed.
        CXEKStreamWrapper wrapper(schema);
        parser.reset(CXEKBinaryPartParser::CreateFromStream(&wrapper));
        schema->Close();
    } else {
        // The path is asked for only while none is known and is then kept. If the package has none
        // either, the parser is asked for with an empty path.
        if (m_schemaFilePath.IsEmpty()) {
            CWideString path;
            if (m_sourcePackage->GetSchemaPath(path) == EngineResult::kOk)
                m_schemaFilePath = path;
        }
        parser.reset(CXEKBinaryPartParser::CreateFromPath(m_schemaFilePath.GetString()));
    }
    if (parser == nullptr)
        return EngineResult::kOutOfMemory;
    // The record is copied because this parser lives for one part only, while later parts are
    // decoded from the copy. A parser that offers no record leaves the cache empty, and the next
    // binary part goes through the whole search again.
    if (const uint8_t* record = parser->GetSchemaRecord()) {
        m_schemaRecord.reset(new (std::nothrow) uint8_t[kXEKSchemaRecordSize]);
        if (m_schemaRecord == nullptr)
            return EngineResult::kOutOfMemory;
        std::memcpy(m_schemaRecord.get(), record, kXEKSchemaRecordSize);
    }
    out->reset(parser.release());
    return EngineResult::kOk;
}

CXEKExpatPartParser* CXEKDocContext::TakeXmlParser()
{
    // The exchange takes the parser and empties the slot in one step, so one parser cannot be
    // handed to two parses. A part loaded from within a handler finds null here and gets a parser
    // of its own.
    if (CXEKExpatPartParser* kept = m_spareXmlParser.exchange(nullptr))
        return kept;
    return new (std::nothrow) CXEKExpatPartParser();
}

// Takes ownership of the parser, which the caller must not touch afterwards. With nested parses
// the inner parser comes back first and fills the slot; when the outer one follows, it takes the
// slot and the inner one is deleted, so one spare at most remains.
void CXEKDocContext::KeepXmlParser(CXEKExpatPartParser* parser)
{
    if (parser == nullptr)
        return;
    if (parser->BytesRead() > kKeptParserPartBytes) {
        delete parser;
        return;
    }
    // The handler and its data belong to the parse that has just ended and may be gone before the
    // next one starts, so the spare must not keep pointers to them.
    parser->SetHandler(nullptr)->SetUserData(nullptr);
    delete m_spareXmlParser.exchange(parser);
}

// Without a skipped element the part goes through ParseStream on the calling thread, with no skip
// stream and no read-ahead.
int CXEKDocContext::ParsePart(const wchar_t* partPath, const CXEKPartKey& key, CXEKSaxEvents* handler, void* userData)
{
    return ParsePartSkipping(partPath, key, nullptr, handler, userData);
}

// Opens the part, lets the package's answer choose the XML or the binary parser, then feeds that
// parser directly or through skip streams. The deferred record is emptied first, so after a
// failure, for a binary part or without a skippedElement it holds no content from an earlier call.
// Running out of memory comes back as a status code and not as an exception.
int CXEKDocContext::ParsePartSkipping(const wchar_t* partPath, const CXEKPartKey& key, const char* skippedElement,
                                      CXEKSaxEvents* handler, void* userData, CXEKDeferredElement* deferred)
{
    if (deferred != nullptr) {
        deferred->content.clear();
        deferred->startTags = 0;
        deferred->skipped = false;
    }
    if (m_sourcePackage == nullptr)
        return EngineResult::kOutOfMemory;
    try {
        VPKPartKey packageKey{};
        // The code is both question and answer: 1 goes in, and the package changes it unless the
        // part is binary. It must therefore be read after OpenPartStream, as the parser choice
        // below does.
        VPKPartRequest request{1, PackageKey(key, &packageKey)};
        IEosStream* stream = nullptr;
        int result = m_sourcePackage->OpenPartStream(CWideString(partPath), &stream, 0, &request, false);
        if (result != EngineResult::kOk)
            return Propagate(result, kParseOpenFailed);
        if (stream == nullptr)
            return kParseNoStream;
        std::unique_ptr<IXEKPartParser> parser;
        // The XML parser goes back for the next part however the parse
        // ends; the binary one is made from the schema each time.
        CXEKExpatPartParser* xml = nullptr;
        // Holds a reference to the pointer and not its value, because the XML parser is taken only
        // after this object exists. On a binary part the pointer stays null and KeepXmlParser does
        // nothing.
        struct KeepXml {
            CXEKDocContext* context;
            CXEKExpatPartParser*& parser;
            ~KeepXml() { context->KeepXmlParser(parser); }
        } keep{this, xml};
        if (request.code == 1) {
            result = MakeBinaryParser(&parser);
            if (result != EngineResult::kOk) {
                stream->Close();
                return result;
            }
        } else {
            xml = TakeXmlParser();
        }
        IXEKPartParser* active = xml != nullptr ? static_cast<IXEKPartParser*>(xml) : parser.get();
        if (active == nullptr) {
            stream->Close();
            return EngineResult::kOutOfMemory;
        }
        active->SetHandler(handler)->SetUserData(userData);
        result = stream->Open(kEosOpenRead);
        if (result != EngineResult::kOk) {
            stream->Close();
            return Propagate(result, kParseStreamOpenFailed);
        }
        if (xml != nullptr && skippedElement != nullptr) {
            // Declared before the skip stream and the read-ahead stream, which both get its
            // address, so that it outlives them. All the wrappers end with this block, before the
            // part's stream is closed below.
            std::atomic<bool> gone{false};
            CXEKElementSkipStream skipping(stream, skippedElement);
            skipping.StopWhen(&gone);
            std::unique_ptr<CXEKElementSkipStream> later;
            if (deferred != nullptr && deferred->name != nullptr) {
                // With both left out the parser has little to do: it waits
                // for the inflate and the scans whatever thread makes them,
                // and handing bands from another thread costs more than it
                // saves. All of it is read here.
                later = std::make_unique<CXEKElementSkipStream>(&skipping, deferred->name);
                later->Skipper().KeepStartTags();
                later->Skipper().CaptureContent(&deferred->content);
                result = xml->ParseStreamInChunks(later.get(), kReadAheadBand);
                // Read only after the parse, since the counts grow while the parser pulls text
                // through the stream. They are filled in after a failed parse too, so the caller
                // has to check the result first.
                deferred->startTags = later->Skipper().StartTags();
                deferred->skipped = later->Skipped();
            } else {
                // The part is inflated and scanned on another thread while
                // the parser binds what came before: the wait is the longer
                // of the two instead of both.
                CEosReadAheadStream ahead(&skipping, kReadAheadBand, kReadAheadBands, &gone);
                result = xml->ParseStreamInChunks(&ahead, kReadAheadBand);
            }
        } else {
            result = active->ParseStream(stream);
        }
        // Only a failure of the parse itself is logged here, with the part's path. Failures to
        // open the part or to make its parser return earlier, with a status code alone.
        if (result != EngineResult::kOk) {
            m_diagLog.FatalWithText(XEKDiagCode::kGenericParse, nullptr, partPath);
            result = Propagate(result, kParseFailed);
        }
        parser.reset();
        stream->Close();
        return result;
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
}

int CXEKDocContext::ParsePartDefault(const wchar_t* partPath, CXEKSaxEvents* handler, void* userData)
{
    return ParsePart(partPath, CXEKPartKey(), handler, userData);
}

// Starts from the larger of the two recorded lengths and multiplies by 1032 for each deflate or
// SXC filter listed. 1000 stored bytes under one such filter may become 1032000, under two
// 1065024000; a third would reach the cap of 1073741824. Other filter codes leave the limit as it
// is. When the package has no information on the part, the cap itself is the limit and the stored
// size stays 0.
int64_t CXEKDocContext::ExpandedSizeLimit(const wchar_t* partPath, int64_t* stored)
{
    VPKPartInfo info;
    if (stored != nullptr)
        *stored = 0;
    if (m_sourcePackage->GetPartInfo(&info, CWideString(partPath), 0) != EngineResult::kOk)
        return kXEKMaxPartDataSize;
    int64_t limit = std::max(info.totalLength, info.storedLength);
    if (stored != nullptr)
        *stored = limit;
    for (int i = 0; i < info.ecs.GetCount() && limit < kXEKMaxPartDataSize; ++i) {
        const int code = info.ecs.Get(i);
        // The test divides instead of multiplying first, so the product is formed only when it
        // fits under the cap: anything above 1040447 goes straight to the cap.
        if (code == kXEKFilterDeflate || code == kXEKFilterSXC)
            limit = limit > kXEKMaxPartDataSize / kFilterExpansion ? kXEKMaxPartDataSize : limit * kFilterExpansion;
    }
    return std::clamp<int64_t>(limit, 0, kXEKMaxPartDataSize);
}

// Has two ways to the same result: with stored set, the package is asked for the length and then
// for the bytes; otherwise the decoded stream is read into a growing array. On success the caller
// owns the array and frees it with delete[]. On failure the buffer stays null and the size 0.
int CXEKDocContext::ReadPartData(const wchar_t* partPath, const CXEKPartKey& key, uint8_t** buffer, int64_t* size,
                                 int stored)
{
    if (buffer == nullptr || size == nullptr)
        return EngineResult::kInvalidArgument;
    *buffer = nullptr;
    *size = 0;
    if (m_sourcePackage == nullptr)
        return kReadNoPackage;
    try {
        int64_t storedSize = 0;
        const int64_t limit = ExpandedSizeLimit(partPath, &storedSize);
        VPKPartKey packageKey{};
        VPKPartRequest request{VPKFormat::kCodeEndOfList, PackageKey(key, &packageKey)};
        const CWideString path(partPath);
        if (stored != 0) {
            int64_t length = 0;
            // A null buffer asks for the length only. That length is checked against the limit
            // before any memory is taken for it.
            int result = m_sourcePackage->ReadPart(path, nullptr, &length, 0, &request);
            if (result != EngineResult::kOk)
                return Propagate(result, kReadSizeFailed);
            if (length < 0 || length > limit)
                return kReadTooLarge;
            std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(length) + 1]);
            if (data == nullptr)
                return EngineResult::kOutOfMemory;
            // The package may have changed the code during the first call, so the request is set
            // up afresh with the same key.
            request = VPKPartRequest{VPKFormat::kCodeEndOfList, request.key};
            result = m_sourcePackage->ReadPart(path, data.get(), &length, 0, &request);
            if (result != EngineResult::kOk)
                return Propagate(result, kReadStoredFailed);
            *buffer = data.release();
            *size = length;
            return EngineResult::kOk;
        }
        IEosStream* stream = nullptr;
        int result = m_sourcePackage->OpenPartStream(path, &stream, 0, &request, false);
        if (result != EngineResult::kOk)
            return Propagate(result, kReadOpenFailed);
        if (stream == nullptr)
            return EngineResult::kOutOfMemory;
        result = stream->Open(kEosOpenRead);
        if (result != EngineResult::kOk) {
            stream->Close();
            return Propagate(result, kReadStreamOpenFailed);
        }
        // Read straight into the caller's array, grown by doubling from a
        // guess of what the stored bytes decode to, so that a part which
        // decodes to more than its stored size allows is refused before it
        // fills memory, and no byte is copied or cleared twice.
        int64_t capacity =
            std::min(limit + 1, std::max<int64_t>(kReadPiece, std::min(storedSize, limit) * kGuessedExpansion));
        // The byte beyond the capacity is kept for the closing zero, so a completely filled array
        // still has room for it.
        std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[static_cast<size_t>(capacity) + 1]);
        int64_t filled = 0;
        for (;;) {
            if (data == nullptr) {
                result = EngineResult::kOutOfMemory;
                break;
            }
            if (filled == capacity) {
                if (filled > limit) {
                    result = kReadTooLarge;
                    break;
                }
                const int64_t grown = std::min(capacity * 2, limit + 1);
                std::unique_ptr<uint8_t[]> bigger(new (std::nothrow) uint8_t[static_cast<size_t>(grown) + 1]);
                if (bigger != nullptr)
                    std::memcpy(bigger.get(), data.get(), static_cast<size_t>(filled));
                // When the larger array cannot be had, this leaves data null. The next turn then
                // reports the lack of memory and leaves by the common way out, which closes the
                // stream.
                data = std::move(bigger);
                capacity = grown;
                continue;
            }
            int64_t got = 0;
            const int64_t want = capacity - filled;
            result = stream->Read(data.get() + filled, want, &got);
            // A count outside 0 to want would spoil the fill position, so it is treated as a
            // failed read even when the stream reports success.
            if (result != EngineResult::kOk || got < 0 || got > want) {
                result = Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kDocContextPartsReadFailed);
                break;
            }
            filled += got;
            if (filled > limit) {
                result = kReadTooLarge;
                break;
            }
            // A read that brings less than was asked for is taken as the end of the part, so the
            // stream must fill each request until its data runs out. If the data ends exactly at
            // the capacity, the array grows once more and the next read brings 0.
            if (got < want)
                break;
        }
        stream->Close();
        if (result != EngineResult::kOk)
            return result;
        // Lets the data be used as a closed string of bytes. The zero is not counted in the size
        // handed back.
        data[static_cast<size_t>(filled)] = 0;
        *buffer = data.release();
        *size = filled;
        return EngineResult::kOk;
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
}

// Unlike the parser's request, this one starts with the end-of-list code and not with 1, so an SXC
// filter is not asked to be left undone. The package's result is returned unchanged, without a
// location of this file.
int CXEKDocContext::OpenPartStream(const wchar_t* partPath, const CXEKPartKey& key, IEosStream** out, bool materialise)
{
    if (m_sourcePackage == nullptr)
        return EngineResult::kFailed;
    VPKPartKey packageKey{};
    VPKPartRequest request{VPKFormat::kCodeEndOfList, PackageKey(key, &packageKey)};
    return m_sourcePackage->OpenPartStream(CWideString(partPath), out, 0, &request, materialise);
}

int CXEKDocContext::GetXmlPartFilter(int32_t profile) const
{
    CVPKPackage* target = GetTargetPackage();
    CWideString schema;
    // The schema path alone is not enough: the file must exist as well. Profile 1 gives deflate
    // whatever the target holds, and so does a missing target package.
    if (profile != kXEKProfileA && target != nullptr && target->GetSchemaPath(schema) == EngineResult::kOk &&
        FileExists(schema.GetString()))
        return kXEKFilterSXC;
    return kXEKFilterDeflate;
}

// The three writers share one pattern: check the arguments, build the two-entry filter list, hand
// it to the target package. The count 2 passed along must match the size of that list.
int CXEKDocContext::WritePartFromStream(const wchar_t* partPath, IEosStream* stream, const CXEKPartKey& key, int filter)
{
    CVPKPackage* package = GetTargetPackage();
    if (package == nullptr || IsEmptyPath(partPath) || stream == nullptr)
        return EngineResult::kFailed;
    VPKPartKey packageKey{};
    VPKFilterSpec filters[2];
    WriteFilters(filter, key, &packageKey, filters);
    return package->WritePartFromStreamMode3(CWideString(partPath), stream, filters, 2, false);
}

int CXEKDocContext::WritePartFromFile(const wchar_t* partPath, const wchar_t* filePath, const CXEKPartKey& key,
                                      int filter)
{
    CVPKPackage* package = GetTargetPackage();
    if (package == nullptr || IsEmptyPath(partPath) || IsEmptyPath(filePath))
        return EngineResult::kFailed;
    VPKPartKey packageKey{};
    VPKFilterSpec filters[2];
    WriteFilters(filter, key, &packageKey, filters);
    return package->WritePartFromFileMode3(CWideString(partPath), CWideString(filePath), filters, 2, false);
}

// A size of 0 is refused like a null pointer, so an empty part cannot be written this way.
int CXEKDocContext::WritePartFromBuffer(const wchar_t* partPath, const void* data, int64_t size, const CXEKPartKey& key,
                                        int filter)
{
    CVPKPackage* package = GetTargetPackage();
    if (package == nullptr || IsEmptyPath(partPath) || data == nullptr || size <= 0)
        return EngineResult::kFailed;
    VPKPartKey packageKey{};
    VPKFilterSpec filters[2];
    WriteFilters(filter, key, &packageKey, filters);
    return package->WritePartFromBufferMode3(CWideString(partPath), data, size, filters, 2, false);
}

// A kFailed from the checks means that nothing has been written to the target, and the caller can
// write the part the ordinary way. Once WriteStoredPart is called, its result is returned as it
// is.
int CXEKDocContext::CopyPartAsStored(const wchar_t* partPath, const CXEKPartKey& readKey,
                                     const CXEKPartKey& writeKey)
{
    CVPKPackage* target = GetTargetPackage();
    if (!GetCopyStoredParts() || m_sourcePackage == nullptr || target == nullptr || target == m_sourcePackage ||
        IsEmptyPath(partPath) || !readKey.IsEmpty() || !writeKey.IsEmpty())
        return EngineResult::kFailed;
    const CWideString path(partPath);
    std::vector<uint8_t> bytes;
    ECSList codes;
    if (m_sourcePackage->ReadStoredBlock(path, bytes, &codes) != EngineResult::kOk || bytes.empty())
        return EngineResult::kFailed;
    // An empty code list passes, as the part is stored plain. Any code but deflate, such as SXC or
    // the cipher, stops the copy, since those bytes depend on a schema or a key and not on
    // themselves alone.
    for (int i = 0; i < codes.GetCount(); ++i)
        if (codes.Get(i) != VPKFormat::kCodeDeflate)
            return EngineResult::kFailed;
    return target->WriteStoredPart(path, bytes.data(), int64_t(bytes.size()), codes);
}

int CXEKDocContext::WritePartFromDOM(const wchar_t* partPath, const CXMLDOMDocument* document, const CXEKPartKey& key,
                                     int filter)
{
    if (GetTargetPackage() == nullptr || document == nullptr)
        return EngineResult::kFailed;
    uint8_t* buffer = nullptr;
    int32_t length = 0;
    if (!document->SaveToBuffer(kXMLDOMSaveUTF16, &buffer, &length))
        return EngineResult::kFailed;
    // The result is held until the buffer has been freed, so the buffer is released whether or not
    // the write succeeded. The document is saved as UTF-16, and the filter and cipher are applied
    // to those bytes.
    const int result = WritePartFromBuffer(partPath, buffer, length, key, filter);
    CXMLDOMDocument::FreeBuffer(buffer);
    return result;
}
