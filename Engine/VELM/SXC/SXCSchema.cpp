/*
 * Turns the bytes of a binary schema into linked declarations and shares the result between all
 * holders in the process. The loaders for files, streams and memory all end in LoadFromIdentifier,
 * which looks for identical bytes in the cache and calls Parse only when there are none. LoadById
 * reads nothing and depends on an earlier load of the same identifier. The cache is guarded by one
 * mutex, while a parsed schema is constant and can be read without it.
 */
#include "Engine/VELM/SXC/SXCSchema.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

#include "Engine/VELM/SXC/ISXCStream.h"
#include "Engine/VELM/SXC/XEKStreamWrapper.h"

namespace {

// The smallest declaration record: an attribute with an empty name (kind,
// name length, value type, required byte).
constexpr size_t kMinRecordSize = 7;

// The bytes are kept beside the schema so that a later load can be compared in full, not just by
// identifier.
struct CachedSchema {
    std::vector<uint8_t> bytes; // the file from the identifier on
    std::shared_ptr<const CSXCSchema> schema;
};

// The list under an identifier has one entry for each different content. Entries hold a shared
// pointer, so a cached schema outlives the codecs that use it.
struct SchemaCache {
    std::mutex lock;
    std::map<SXCSchemaId, std::vector<CachedSchema>> entries;
};

SchemaCache& Cache()
{
    // A function-local static is set up once on first use, even when several threads arrive
    // together.
    static SchemaCache cache;
    return cache;
}

// A count read from the file, held against the bytes that are left for
// records of at least unit bytes each.
bool ReadCount(CByteCursor& cursor, size_t unit, int32_t* count)
{
    *count = cursor.I32LE();
    return cursor.Ok() && *count >= 0 && static_cast<size_t>(*count) <= cursor.Left() / unit;
}

// Appends pointers into decls, so the table must already have its final size: growing it later
// would leave them dangling.
bool ReadReferences(CByteCursor& cursor, const std::vector<SXCDecl>& decls, std::vector<const SXCDecl*>& out)
{
    int32_t count;
    if (!ReadCount(cursor, 4, &count))
        return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t index = cursor.I32LE();
        // References outside the table are skipped.
        if (index >= 0 && static_cast<size_t>(index) < decls.size())
            out.push_back(&decls[static_cast<size_t>(index)]);
    }
    return cursor.Ok();
}

int32_t CountOptional(const std::vector<const SXCDecl*>& items)
{
    return static_cast<int32_t>(
        std::count_if(items.begin(), items.end(), [](const SXCDecl* d) { return d->IsOptional(); }));
}

} // namespace

// Reads the identifier, the declaration table and the root list in file order. Running out of
// memory ends in null as well, like malformed input.
std::shared_ptr<const CSXCSchema> CSXCSchema::Parse(CByteSpan fromIdentifier)
{
    std::shared_ptr<CSXCSchema> schema;
    try {
        schema = std::make_shared<CSXCSchema>();
        CByteCursor cursor(fromIdentifier);
        if (!cursor.Copy(schema->m_id.data(), kSXCSchemaIdSize))
            return nullptr;
        int32_t declCount;
        // Checked before the resize, so a false count cannot ask for a huge table: with 70 bytes
        // left, at most 10 declarations are accepted.
        if (!ReadCount(cursor, kMinRecordSize, &declCount))
            return nullptr;
        std::vector<SXCDecl>& decls = schema->m_decls;
        // The whole table exists before the first record is read, so a record may refer to a later
        // one or to itself.
        decls.resize(static_cast<size_t>(declCount));
        for (int32_t i = 0; i < declCount; ++i) {
            SXCDecl& d = decls[static_cast<size_t>(i)];
            d.index = i;
            d.kind = cursor.U8();
            if (d.kind == kSXCAttribute || d.kind == kSXCElement) {
                int32_t nameLength;
                if (!ReadCount(cursor, 2, &nameLength))
                    return nullptr;
                d.name.resize(static_cast<size_t>(nameLength));
                for (int32_t k = 0; k < nameLength; ++k)
                    d.name[static_cast<size_t>(k)] = static_cast<wchar_t>(cursor.U16LE());
                d.valueType = cursor.U8();
            }
            // An attribute stores one required byte and keeps maxOccurs at 1; all other kinds
            // store both limits as 32-bit numbers.
            if (d.kind == kSXCAttribute) {
                d.minOccurs = cursor.U8() != 0 ? 1 : 0;
            } else {
                d.minOccurs = cursor.I32LE();
                d.maxOccurs = cursor.I32LE();
            }
            if (d.kind == kSXCElement) {
                d.mixed = cursor.U8() != 0;
                if (!ReadReferences(cursor, decls, d.attributes))
                    return nullptr;
            }
            // Elements have two lists, attributes first and particles second; groups have only
            // particles. The order of these reads is the file's layout.
            if (d.kind != kSXCAttribute && !ReadReferences(cursor, decls, d.particles))
                return nullptr;
            if (!cursor.Ok())
                return nullptr;
        }
        if (!ReadReferences(cursor, decls, schema->m_roots))
            return nullptr;
        // Every optional count is known before the schema is shared, so
        // readers on several threads never write to it.
        for (SXCDecl& d : decls) {
            d.optionalAttributeCount = CountOptional(d.attributes);
            d.optionalParticleCount = CountOptional(d.particles);
        }
        // The position in this order is what the encoder writes for a document's root, so changing
        // the sort changes the files. Being stable, it keeps roots of equal name in file order,
        // and FindRoot returns the first of them.
        std::stable_sort(schema->m_roots.begin(), schema->m_roots.end(),
                         [](const SXCDecl* a, const SXCDecl* b) { return a->name < b->name; });
    } catch (...) {
        return nullptr;
    }
    return schema;
}

// Compares addresses, not names, so decl must come from this very schema object; otherwise the
// result is -1.
int32_t CSXCSchema::RootPosition(const SXCDecl* decl) const
{
    for (size_t i = 0; i < m_roots.size(); ++i) {
        if (m_roots[i] == decl)
            return static_cast<int32_t>(i);
    }
    return -1;
}

const SXCDecl* CSXCSchema::FindRoot(std::wstring_view name) const
{
    for (const SXCDecl* root : m_roots) {
        if (root->name == name)
            return root;
    }
    return nullptr;
}

bool CSXCSchemaRef::LoadFromIdentifier(CByteSpan fromIdentifier)
{
    m_schema.reset();
    if (!fromIdentifier.Copy(0, m_id.data(), kSXCSchemaIdSize))
        return false;
    SchemaCache& cache = Cache();
    // The lock is held through the parsing too, so two threads loading the same bytes cannot both
    // add an entry.
    std::lock_guard<std::mutex> hold(cache.lock);
    try {
        std::vector<CachedSchema>& same = cache.entries[m_id];
        for (const CachedSchema& entry : same) {
            if (entry.bytes.size() == fromIdentifier.Size() &&
                std::memcmp(entry.bytes.data(), fromIdentifier.Data(), fromIdentifier.Size()) == 0) {
                m_schema = entry.schema;
                return true;
            }
        }
        std::shared_ptr<const CSXCSchema> schema = CSXCSchema::Parse(fromIdentifier);
        if (!schema) {
            // The lookup by operator[] made an empty list for a new identifier; it is taken out
            // again when nothing was parsed for it.
            if (same.empty())
                cache.entries.erase(m_id);
            return false;
        }
        same.push_back({std::vector<uint8_t>(fromIdentifier.begin(), fromIdentifier.end()), schema});
        m_schema = std::move(schema);
    } catch (...) {
        m_schema.reset();
        return false;
    }
    return true;
}

bool CSXCSchemaRef::LoadFromBytes(CByteSpan file)
{
    if (file.Size() < static_cast<size_t>(kSXCSchemaIdOffset)) {
        m_schema.reset();
        return false;
    }
    return LoadFromIdentifier(file.Sub(kSXCSchemaIdOffset));
}

bool CSXCSchemaRef::LoadFromStream(ISXCStream* stream)
{
    if (stream == nullptr)
        return false;
    m_schema.reset();
    if (stream->Seek(kSXCSchemaIdOffset, 0) != 0)
        return false;
    std::vector<uint8_t> bytes;
    try {
        constexpr int32_t kChunk = 65536;
        for (;;) {
            const size_t base = bytes.size();
            // Keeps the total within 32 bits, including the chunk about to be added.
            if (base > static_cast<size_t>(INT32_MAX) - kChunk)
                return false;
            bytes.resize(base + kChunk);
            int32_t got = 0;
            const int result = stream->Read(bytes.data() + base, kChunk, &got);
            if (got < 0 || got > kChunk)
                return false;
            bytes.resize(base + static_cast<size_t>(got));
            // A short read or a nonzero result ends the loop, and the bytes so far go on to Parse,
            // which refuses them if incomplete. A source of 150000 bytes arrives as 65536, 65536
            // and 18928.
            if (result != 0 || got < kChunk)
                break;
        }
    } catch (...) {
        return false;
    }
    return LoadFromIdentifier(CByteSpan(bytes));
}

bool CSXCSchemaRef::LoadFromFile(const wchar_t* path)
{
    if (path == nullptr)
        return false;
    std::unique_ptr<CXEKFileStreamWrapper> file = CXEKFileStreamWrapper::Open(path, false);
    if (!file) {
        m_schema.reset();
        return false;
    }
    return LoadFromStream(file.get());
}

bool CSXCSchemaRef::LoadById(const uint8_t* id)
{
    m_schema.reset();
    if (id == nullptr)
        return false;
    std::memcpy(m_id.data(), id, kSXCSchemaIdSize);
    SchemaCache& cache = Cache();
    std::lock_guard<std::mutex> hold(cache.lock);
    auto found = cache.entries.find(m_id);
    // Exactly one entry is required; an empty list is refused just like one with several contents.
    if (found == cache.entries.end() || found->second.size() != 1)
        return false;
    m_schema = found->second.front().schema;
    return true;
}
