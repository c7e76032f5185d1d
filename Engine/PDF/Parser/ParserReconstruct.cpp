// The file parser's reconstruction of a damaged file: the whole file read
// line by line, object headers at the start of lines entered in the table
// (the later definition of a number winning), trailer dictionaries taken as
// they come. Objects that live only in object streams are not found.
#include <cstring>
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
    for (size_t i = 0; i < m_table.size(); ++i) {
        const DPKXrefEntry& e = m_table[i];
        if (e.type != DPKXrefEntry::kInUse || e.offset < 0 || (best >= 0 && e.offset < m_table[size_t(best)].offset))
            continue;
        CDPKValue v;
        ReadObjectAt(v, e.offset, -1);
        if (v.IsDict() && v.GetDict()->HasType(DPKNames::Catalog))
            best = int32_t(i);
    }
    // A catalog kept in a recovered object stream.
    for (size_t i = 0; i < m_table.size() && best < 0; ++i) {
        if (m_table[i].type != DPKXrefEntry::kCompressed)
            continue;
        CDPKValue v;
        LoadObject(v, int(i), 0);
        if (v.IsDict() && v.GetDict()->HasType(DPKNames::Catalog))
            best = int32_t(i);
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
    m_stream->Reset();
    char line[kLineSize];
    for (;;) {
        const int32_t position = m_stream->Tell();
        if (m_stream->ReadLine(line, kLineSize) == nullptr)
            break;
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
            continue;
        }
        int64_t number = 0, generation = 0;
        if (!DPKIsDigit(line[0]) || !ReadObjectHeader(line, number, generation)) {
            // An object stream's dictionary, on its header's line or after.
            if (lastObject >= 0 && std::strstr(line, "/ObjStm") != nullptr)
                objectStreams.push_back(lastObject);
            continue;
        }
        lastObject = -1;
        if (std::strstr(line, "/ObjStm") != nullptr)
            objectStreams.push_back(int32_t(std::min<int64_t>(number, INT32_MAX)));
        else
            lastObject = int32_t(std::min<int64_t>(number, INT32_MAX));
        // A number no table of this file can hold is damage, not an object.
        if (number >= maxSize)
            continue;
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
    }
    m_stream->Restore();
    RecoverObjectStreams(objectStreams);
    // A file cut short loses its trailer with the end of its table, and a
    // file of bare objects never had one: the catalog, the one defined
    // last, stands in for the Root.
    if (!found)
        found = FindCatalog();
    return found;
}
