// The file parser's reconstruction of a damaged file: the whole file read
// line by line, object headers at the start of lines entered in the table
// (the later definition of a number winning), trailer dictionaries taken as
// they come. Objects that live only in object streams are not found. The
// same scan finds an object whose table entry misses it.
#include <cstring>
#include <functional>
#include <utility>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Parser/ParserSyntax.h"

namespace {

constexpr int kLineSize = 256;
constexpr int kReconstructTrailerKeywordLength = 7;

// Whether line starts an object header "n g obj"; the numbers when it does.
bool ReadObjectHeader(const char* line, int64_t& number, int64_t& generation)
{
    const char* p = line;
    const char* digits = p;
    while (DPKIsDigit(*p))
        ++p;
    if (p == digits || !DPKIsWhiteSpace(*p))
        return false;
    number = DPKParseDigits(digits, int(p - digits));
    while (DPKIsWhiteSpace(*p))
        ++p;
    digits = p;
    while (DPKIsDigit(*p))
        ++p;
    if (p == digits || !DPKIsWhiteSpace(*p))
        return false;
    generation = DPKParseDigits(digits, int(p - digits));
    while (DPKIsWhiteSpace(*p))
        ++p;
    return std::strncmp(p, "obj", 3) == 0;
}

} // namespace

bool CDPKParser::FindCatalog()
{
    int32_t best = -1;
    int32_t bestOffset = -1;
    // Loading may enter objects into the table: the candidates are listed
    // first.
    std::vector<std::pair<int32_t, int32_t>> placed;
    std::vector<int32_t> compressed;
    m_table.ForEach([&](size_t i, const DPKXrefEntry& e) {
        if (e.type == DPKXrefEntry::kInUse && e.offset >= 0)
            placed.push_back({int32_t(i), e.offset});
        else if (e.type == DPKXrefEntry::kCompressed)
            compressed.push_back(int32_t(i));
    });
    for (const auto& [number, offset] : placed) {
        if (best >= 0 && offset < bestOffset)
            continue;
        CDPKValue v;
        ReadObjectAt(v, offset, -1);
        if (v.IsDict() && v.GetDict()->HasType(DPKNames::Catalog)) {
            best = number;
            bestOffset = offset;
        }
    }
    // A catalog kept in a recovered object stream.
    for (size_t i = 0; i < compressed.size() && best < 0; ++i) {
        CDPKValue v;
        LoadObject(v, compressed[i], 0);
        if (v.IsDict() && v.GetDict()->HasType(DPKNames::Catalog))
            best = compressed[i];
    }
    if (best < 0)
        return false;
    m_rootNumber = best;
    m_rootGeneration = m_table[size_t(best)].generation;
    return true;
}

bool CDPKParser::Reconstruct()
{
    bool found = false;
    int32_t lastObject = -1;
    std::vector<int32_t> objectStreams;
    const int32_t maxSize = MaxTableSize();
    ScanLines([&](int32_t position, const char* line) {
        if (std::strncmp(line, "trailer", kReconstructTrailerKeywordLength) == 0) {
            // The value starts after the keyword and one line-end byte.
            CDPKSyntaxReader reader(*this, m_stream, position + kReconstructTrailerKeywordLength + 1, -1);
            CDPKValue trailer;
            reader.Next(trailer);
            if (const CDPKDict* dict = trailer.GetDict()) {
                m_trailer = trailer;
                CDPKValue root;
                dict->GetRaw(root, DPKNames::Root);
                int number = 0, generation = 0;
                if (root.GetRef(number, generation)) {
                    m_rootNumber = number;
                    m_rootGeneration = generation;
                    found = true;
                }
            }
            return;
        }
        int64_t number = 0, generation = 0;
        if (!DPKIsDigit(line[0]) || !ReadObjectHeader(line, number, generation)) {
            // An object stream's dictionary, on its header's line or after.
            if (lastObject >= 0 && std::strstr(line, "/ObjStm") != nullptr)
                objectStreams.push_back(lastObject);
            return;
        }
        lastObject = -1;
        if (std::strstr(line, "/ObjStm") != nullptr)
            objectStreams.push_back(int32_t(std::min<int64_t>(number, INT32_MAX)));
        else
            lastObject = int32_t(std::min<int64_t>(number, INT32_MAX));
        // A number no table can hold is damage, not an object.
        if (number >= maxSize)
            return;
        if (m_table.empty())
            m_size = 0;
        if (number >= m_size) {
            m_table.resize(size_t(number) + 1);
            m_size = int32_t(number) + 1;
        }
        DPKXrefEntry& e = m_table[size_t(number)];
        e.offset = position - m_streamStart;
        e.number = int32_t(number);
        e.generation = DPKClampToInt32(generation);
        e.type = DPKXrefEntry::kInUse;
    });
    RecoverObjectStreams(objectStreams);
    // A file cut short loses its trailer with the end of its table, and a
    // file of bare objects never had one: the catalog, the one defined
    // last, stands in for the Root.
    if (!found)
        found = FindCatalog();
    return found;
}

void CDPKParser::ScanLines(const std::function<void(int32_t, const char*)>& visit)
{
    m_stream->Reset();
    char line[kLineSize];
    for (;;) {
        const int32_t position = m_stream->Tell();
        if (m_stream->ReadLine(line, kLineSize) == nullptr)
            break;
        visit(position, line);
    }
    m_stream->Restore();
}

int32_t CDPKParser::ScannedOffset(int32_t number)
{
    if (!m_scanned) {
        m_scanned = true;
        ScanLines([this](int32_t position, const char* line) {
            int64_t n = 0, generation = 0;
            if (DPKIsDigit(line[0]) && ReadObjectHeader(line, n, generation) && n < MaxTableSize())
                m_scannedOffsets[int32_t(n)] = position - m_streamStart;
        });
    }
    const auto found = m_scannedOffsets.find(number);
    return found != m_scannedOffsets.end() ? found->second : -1;
}
