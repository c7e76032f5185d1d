// The file parser's linearization: the dictionary at the start of a
// linearized file, and the headers of the hint stream's page offset and
// shared object tables, from which the object number of every page comes.
#include <iterator>
#include <vector>

#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/ByteStream.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfStream.h"
#include "Engine/PDF/Parser/Parser.h"
#include "Engine/PDF/Parser/ParserSyntax.h"

namespace {

// Widths of the page offset hint table header's 13 items.
constexpr int kPageHeaderBits[] = {32, 32, 16, 32, 16, 32, 16, 32, 16, 16, 16, 16, 16};
// Indexes of the two header items the page numbers are computed from; the other eleven are read
// only so that the bit position moves past them.
constexpr int kLeastObjectsItem = 0;
constexpr int kDifferenceBitsItem = 2;
constexpr int kMaxBits = 32;

} // namespace

// Decides whether the file still counts as linearized and keeps the dictionary only in that case.
// The stream's position is saved first and put back after the parse, so the caller's reading is
// not disturbed.
void CDPKParser::ReadLinearization()
{
    m_linearized = false;
    m_linearizationDict.SetNone();
    const int32_t position = m_stream->Tell();
    CDPKValue v;
    ReadObjectAt(v, 0, kLinearizationWindow);
    if (const CDPKDict* dict = v.GetDict()) {
        m_linearizationDict = v;
        CDPKValue linearized, length;
        // Taken raw: a value given as a reference is not an integer, and so does not count.
        dict->GetRaw(linearized, DPKNames::Linearized);
        dict->GetRaw(length, DPKNames::L);
        // L must equal the file's present length. A file that grew by an appended update fails
        // here and is read as an ordinary one.
        m_linearized = linearized.IsInteger() && linearized.GetInteger() >= 1 && length.IsInteger() &&
                       length.GetInteger() == m_stream->GetLength();
    }
    m_stream->Seek(position);
    if (!m_linearized)
        m_linearizationDict.SetNone();
}

// Finds the hint stream through the table and derives the page object numbers from it, so the
// table must be filled and ReadLinearization must have run before. On false, members set up to
// that point keep their values; the page count may be set while GetPageObjectNumbers still gives
// null.
bool CDPKParser::ReadHintTable()
{
    const CDPKDict* dict = m_linearizationDict.GetDict();
    if (!m_linearized || dict == nullptr)
        return false;
    CDPKValue value;
    dict->Get(value, DPKNames::H);
    const CDPKArray* hints = value.GetArray();
    if (hints == nullptr)
        return false;
    CDPKValue first;
    hints->GetAt(first, 0);
    m_hintOffset =
        first.IsInteger() ? first.GetInteger() : (first.IsReal() ? DPKClampToInt32(int64_t(first.GetReal())) : 0);
    dict->Get(value, DPKNames::N);
    if (!value.IsInteger())
        return false;
    // Every page is an object of the table: more pages than that are
    // damage, read as if N were missing.
    if (value.GetInteger() > m_size)
        return false;
    m_pageCount = value.GetInteger();
    dict->Get(value, DPKNames::O);
    if (value.IsInteger())
        m_firstPageObject = value.GetInteger();
    // Only E's presence as an integer is required; its value is not used.
    dict->Get(value, DPKNames::E);
    if (!value.IsInteger())
        return false;

    int32_t hintNumber = -1, hintGeneration = -1;
    if (m_hintOffset > 0) {
        // H gives a file offset but LoadObject wants a number, so the table is searched for the
        // first entry at that offset. Compressed entries are passed over, as they do not lie at a
        // file offset of their own.
        m_table.ForEach([&](size_t i, const DPKXrefEntry& e) {
            if (hintNumber == -1 && e.offset == m_hintOffset && e.type != DPKXrefEntry::kCompressed) {
                hintNumber = e.number != 0 ? e.number : int32_t(i);
                hintGeneration = e.generation;
            }
        });
    }
    if (hintNumber == -1 || hintGeneration == -1)
        return false;
    CDPKValue hint;
    LoadObject(hint, hintNumber, hintGeneration);
    if (!hint.IsStream())
        return false;
    CDPKByteStream* d = static_cast<CDPKStream*>(hint.GetObject())->OpenDecoded();
    if (d == nullptr)
        return false;
    d->Reset();

    int32_t header[std::size(kPageHeaderBits)];
    // The items add up to 288 bits, so the per-page differences start at byte 36 of the decoded
    // data.
    for (size_t i = 0; i < std::size(kPageHeaderBits); ++i)
        header[i] = d->ReadBits(kPageHeaderBits[i]);
    const int64_t least = header[kLeastObjectsItem];
    const int32_t bits = header[kDifferenceBitsItem];
    // A difference wider than a read can deliver makes the table unreadable.
    if (bits < 0 || bits > kMaxBits) {
        d->Release();
        return false;
    }
    // A width of 0 means that each page has exactly the least number of objects, and no bits are
    // stored.
    auto difference = [d, bits]() -> int64_t { return bits == 0 ? 0 : d->ReadBits(bits); };
    if (m_pageCount >= 1) {
        m_pageObjects.assign(size_t(m_pageCount), 0);
        difference(); // the first page's, not used
        m_pageObjects[0] = m_firstPageObject;
        // The first page's objects are numbered apart from the rest; the second page starts the
        // count at object 1.
        if (m_pageCount > 1)
            m_pageObjects[1] = 1;
        for (int32_t j = 2; j < m_pageCount; ++j) {
            // Page j starts where page j-1 ends, so the difference read here belongs to page j-1.
            // With least 3 and a difference of 2 for page 1, page 2 is object 1 + 3 + 2 = 6. The
            // sum is 64-bit so that damaged values cannot overflow; one out of range is stored as
            // -1.
            const int64_t next = int64_t(m_pageObjects[size_t(j) - 1]) + least + difference();
            m_pageObjects[size_t(j)] = next >= INT32_MIN && next <= INT32_MAX ? int32_t(next) : -1;
        }
    }
    CDPKValue s;
    if (const CDPKDict* hintDict = d->GetDict().GetDict())
        hintDict->Get(s, DPKNames::S);
    const int32_t shared = s.IsInteger() && s.GetInteger() > 0 ? s.GetInteger() : 0;
    // The page loop may stop in the middle of a byte, while S counts whole bytes.
    d->DropPendingBits();
    if (d->GetStreamType() != kDPKStreamWindow) {
        d->Seek(shared);
    } else {
        // In a window, S is added to the position that Reset leaves, not taken as a position
        // itself.
        d->Reset();
        d->Seek(DPKClampToInt32(int64_t(d->Tell()) + shared));
    }
    // The shared object header's first four items, which must be read in this order.
    m_firstSharedObject = d->ReadBits(kMaxBits);
    m_firstSharedOffset = d->ReadBits(kMaxBits);
    m_sharedFirstPage = d->ReadBits(kMaxBits);
    m_sharedTotal = d->ReadBits(kMaxBits);
    d->Release();
    return true;
}
