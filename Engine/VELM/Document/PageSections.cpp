// The page sections of a document: the table operations behind the
// document's section queries and edits, and the writer of PageSections.
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Document/PageMap.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Every step of the writer has its own location, so the code that comes back tells which attribute
// or tag failed.
constexpr int kPageSectionsFile = EngineResult::LocationFile::kXEKPageSections;
constexpr int kWriteNotKnown = Location(kPageSectionsFile, 89);
constexpr int kWriteEmpty = Location(kPageSectionsFile, 92);
constexpr int kWriteStart = Location(kPageSectionsFile, 95);
constexpr int kWriteBadRange = Location(kPageSectionsFile, 97);
constexpr int kPageSectionsWriteTitle = Location(kPageSectionsFile, 99);
constexpr int kWriteSeqBegin = Location(kPageSectionsFile, 100);
constexpr int kWriteSeqEnd = Location(kPageSectionsFile, 101);
constexpr int kWriteNumBegin = Location(kPageSectionsFile, 104);
// Styles with two words have two locations, one for the word of the current format and one for the
// older word.
constexpr int kWriteStyle14 = Location(kPageSectionsFile, 116);
constexpr int kWriteStyle14Old = Location(kPageSectionsFile, 118);
constexpr int kWriteStyle23 = Location(kPageSectionsFile, 123);
constexpr int kWriteStyle23Old = Location(kPageSectionsFile, 125);
constexpr int kWriteStyle5 = Location(kPageSectionsFile, 128);
constexpr int kWriteStyle6 = Location(kPageSectionsFile, 131);
constexpr int kWriteStyle7 = Location(kPageSectionsFile, 134);
constexpr int kWriteStyle8 = Location(kPageSectionsFile, 137);
constexpr int kWritePrefix = Location(kPageSectionsFile, 145);
constexpr int kWriteSuffix = Location(kPageSectionsFile, 149);
constexpr int kPageSectionsWriteEnd = Location(kPageSectionsFile, 151);

int WritePageSectionsAttribute(CXMLWriter& writer, const wchar_t* name, int32_t value, int location)
{
    return Propagate(WriteIntAttribute(writer, name, value), location);
}

// Text counterpart of the overload above; the value is copied into a CWideString for the writer.
int WritePageSectionsAttribute(CXMLWriter& writer, const wchar_t* name, const wchar_t* value, int location)
{
    return Propagate(WriteTextAttribute(writer, name, CWideString(value)), location);
}

// The word of a style for the version, with the location of its failure;
// null for style 0 and unknown styles, which are not written.
const wchar_t* StyleWord(int32_t style, int32_t version, int& location)
{
    // Styles 1 to 4 change their word with the format version; 5 to 8 keep theirs. Style 2, for
    // instance, gives UppercaseChineseNumeral from kXEKFormat12 on and TraditionalChineseNumeral
    // before it.
    const bool current = version >= kXEKFormat12;
    switch (style) {
    case 1:
    case 4:
        location = current ? kWriteStyle14 : kWriteStyle14Old;
        return current ? L"LowercaseChineseNumeral" : L"SimpleChineseNumeral";
    case 2:
    case 3:
        location = current ? kWriteStyle23 : kWriteStyle23Old;
        return current ? L"UppercaseChineseNumeral" : L"TraditionalChineseNumeral";
    case 5:
        location = kWriteStyle5;
        return L"UppercaseRomanNumeral";
    case 6:
        location = kWriteStyle6;
        return L"LowercaseRomanNumeral";
    case 7:
        location = kWriteStyle7;
        return L"UppercaseLetter";
    case 8:
        location = kWriteStyle8;
        return L"LowercaseLetter";
    default:
        // location is left as it was, which does no harm because the caller uses it only together
        // with a word.
        return nullptr;
    }
}

int WriteSection(CXMLWriter& writer, const XEKPageSectionRecord& record, int32_t version)
{
    int result = Propagate(writer.StartElement(L"PageSection"), kWriteStart);
    if (result != EngineResult::kOk)
        return result;
    // Sequence and page numbers count from 1, so 0 or less ends the section with kWriteBadRange.
    // The start tag has gone to the writer by then.
    if (record.pageSeqBegin < 1 || record.pageSeqEnd < 1 || record.pageNumBegin < 1)
        return kWriteBadRange;
    // The title is written even when empty, unlike prefix and suffix. From here on each step runs
    // only while result is kOk, so the code of the first failure is the one returned.
    result = WritePageSectionsAttribute(writer, L"Title", record.title.GetString(), kPageSectionsWriteTitle);
    if (result == EngineResult::kOk)
        result = WritePageSectionsAttribute(writer, L"PageSeqBegin", record.pageSeqBegin, kWriteSeqBegin);
    if (result == EngineResult::kOk)
        result = WritePageSectionsAttribute(writer, L"PageSeqEnd", record.pageSeqEnd, kWriteSeqEnd);
    // A section numbered from 1 leaves the attribute out. A section over pages 5 to 9 that starts
    // its numbering at 1 gets PageSeqBegin and PageSeqEnd alone; one starting at 3 also gets
    // PageNumBegin 3.
    if (result == EngineResult::kOk && record.pageNumBegin != 1)
        result = WritePageSectionsAttribute(writer, L"PageNumBegin", record.pageNumBegin, kWriteNumBegin);
    int styleLocation = 0;
    const wchar_t* style = StyleWord(record.numberStyle, version, styleLocation);
    if (result == EngineResult::kOk && style != nullptr)
        result = WritePageSectionsAttribute(writer, L"NumberStyle", style, styleLocation);
    if (result == EngineResult::kOk && !record.prefix.IsEmpty())
        result = WritePageSectionsAttribute(writer, L"Prefix", record.prefix.GetString(), kWritePrefix);
    if (result == EngineResult::kOk && !record.suffix.IsEmpty())
        result = WritePageSectionsAttribute(writer, L"Suffix", record.suffix.GetString(), kWriteSuffix);
    if (result == EngineResult::kOk)
        result = Propagate(writer.EndElement(L"PageSection"), kPageSectionsWriteEnd);
    return result;
}

} // namespace

int XEKPageSections::Count(const XEKPageSections* table)
{
    // Null table and null vector both count as empty, and the other functions build their range
    // checks on that.
    return table != nullptr && table->pageSection != nullptr ? static_cast<int>(table->pageSection->size()) : 0;
}

const XEKPageSectionRecord* XEKPageSections::Get(const XEKPageSections* table, int n)
{
    // Count is 0 without a table or vector, so this test also keeps the access below from
    // following a null pointer.
    if (n < 0 || n >= Count(table))
        return nullptr;
    // Points into the vector: Insert, Remove and Move can make it invalid or leave it on another
    // record.
    return &(*table->pageSection)[static_cast<size_t>(n)];
}

int XEKPageSections::Insert(XEKPageSections*& table, int position, const XEKPageSectionRecord& record)
{
    // Table and vector are created on the first insertion. If the vector cannot be allocated, the
    // caller keeps the new table without one, which Count reads as empty.
    if (table == nullptr) {
        table = new (std::nothrow) XEKPageSections();
        if (table == nullptr)
            return EngineResult::kOutOfMemory;
    }
    if (table->pageSection == nullptr) {
        table->pageSection = new (std::nothrow) std::vector<XEKPageSectionRecord>();
        if (table->pageSection == nullptr)
            return EngineResult::kOutOfMemory;
    }
    std::vector<XEKPageSectionRecord>& list = *table->pageSection;
    // A negative position or one past the end appends. With three sections, -1, 3 and 7 all insert
    // at 3, while 1 inserts before the second section.
    const size_t at = position < 0 || static_cast<size_t>(position) > list.size() ? list.size()
                                                                                  : static_cast<size_t>(position);
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), record);
    return EngineResult::kOk;
}

int XEKPageSections::Remove(XEKPageSections* table, int n)
{
    if (table == nullptr || table->pageSection == nullptr || n < 0 || n >= Count(table))
        return EngineResult::kInvalidArgument;
    // Removing the last section leaves an empty vector in place; Write then answers kWriteEmpty.
    table->pageSection->erase(table->pageSection->begin() + n);
    return EngineResult::kOk;
}

int XEKPageSections::Move(XEKPageSections* table, int from, int to)
{
    // A table that does not exist gives kFailed here, whereas Remove answers kInvalidArgument for
    // it.
    if (table == nullptr || table->pageSection == nullptr)
        return EngineResult::kFailed;
    const int count = Count(table);
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return EngineResult::kInvalidArgument;
    std::vector<XEKPageSectionRecord>& list = *table->pageSection;
    // The record is copied out first because erase destroys or overwrites it in the list.
    XEKPageSectionRecord moved = list[static_cast<size_t>(from)];
    list.erase(list.begin() + from);
    // The target index counts in the list after the removal, so the section ends up exactly at to.
    // Moving 0 to 2 in A B C D leaves B C D and then gives B C A D; with to at 3 the insertion
    // falls on the end, which is still valid.
    list.insert(list.begin() + to, moved);
    return EngineResult::kOk;
}

int XEKPageSections::Write(const XEKPageSections* table, CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    // Profile 1 and versions before kXEKFormat11 get no sections at all; the caller receives a
    // code other than kOk and nothing has been written.
    if (profile == 1 || version < kXEKFormat11)
        return kWriteNotKnown;
    // An empty table is not a success either. Past this test the table and its vector are known to
    // exist, which the loop relies on.
    if (Count(table) == 0)
        return kWriteEmpty;
    // Only the PageSection elements come from here, in table order, with no element around them.
    // The first failing section ends the loop, and the ones before it have already been written.
    for (const XEKPageSectionRecord& record : *table->pageSection) {
        const int result = WriteSection(*writer, record, version);
        if (result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

void XEKDeletePageTable(XEKPageSections*& table)
{
    delete table;
    // The caller's pointer is cleared so that a second call deletes null and a later Insert starts
    // a new table.
    table = nullptr;
}
