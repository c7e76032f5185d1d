/*
 * Reads the security part of a document: segments with their page ranges, signatures and the
 * content key. A segment's FinishLoad turns range text into number pairs, which the segment
 * table's CheckOverlaps then compares, so it must run after the segments are finished. A signature
 * entry has to be attached to its security part before its own FinishLoad, because the parent's
 * part name gives the folder of the signature file. The key is set from outside through
 * SetContentKey and lent out by GetBaseKey.
 */
#include "Engine/VELM/Structure/SecurityPart.h"

#include <algorithm>
#include <cwchar>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Structure/Signature.h"

namespace {

constexpr int kFile = EngineResult::LocationFile::kXEKPageModel;
constexpr int kBadPageRange = EngineResult::Location(kFile, 230);
constexpr int kSignatureWithoutPart = EngineResult::Location(kFile, 231);
constexpr int kSignatureWithoutContext = EngineResult::Location(kFile, 232);
constexpr int kSignatureOutOfMemory = EngineResult::Location(kFile, 233);
constexpr int kSignatureLoadFailed = EngineResult::Location(kFile, 234);
constexpr int kLoadNoContext = EngineResult::Location(kFile, 235);
constexpr int kLoadNoSchema = EngineResult::Location(kFile, 236);
constexpr int kLoadParseFailed = EngineResult::Location(kFile, 237);
constexpr int kNoDigestMethod = 3020;
constexpr int kNoEncryptMethod = 3021;
constexpr int kSegmentsOverlap = 3054;
constexpr int kEmptySignatureFile = 1191;

// A page number of a range: decimal digits only, within int32.
bool ParsePage(const wchar_t* begin, const wchar_t* end, int32_t* page)
{
    // An empty number is refused, which makes ranges such as "5-" and "-5" fail.
    if (begin == end)
        return false;
    int64_t value = 0;
    for (const wchar_t* c = begin; c != end; ++c) {
        if (*c < L'0' || *c > L'9')
            return false;
        value = value * 10 + (*c - L'0');
        // Testing after each digit keeps the 64-bit value far from overflow however long the text
        // is; 2147483648 is refused at its last digit.
        if (value > INT32_MAX)
            return false;
    }
    *page = static_cast<int32_t>(value);
    return true;
}

// Accepts a single page or two joined by a dash: "7" gives 7 to 7, and "9-3" is turned round to 3
// to 9. The split is at the first dash, so "1-2-3" fails when "2-3" is parsed as a number. The
// text must not be null.
bool ParseRange(const wchar_t* text, std::pair<int32_t, int32_t>* range)
{
    const wchar_t* end = text + std::wcslen(text);
    const wchar_t* dash = std::find(text, end, L'-');
    if (dash == end) {
        if (!ParsePage(text, end, &range->first))
            return false;
        range->second = range->first;
        return true;
    }
    if (!ParsePage(text, dash, &range->first) || !ParsePage(dash + 1, end, &range->second))
        return false;
    if (range->first > range->second)
        std::swap(range->first, range->second);
    return true;
}

} // namespace

CXEKSegment::~CXEKSegment()
{
    delete pageRange;
    delete encryptMethod;
    delete component;
}

int CXEKSegment::FinishLoad()
{
    // Cleared first so that a repeated call does not double the ranges. After a bad list item, the
    // ranges read before it remain.
    pages.clear();
    if (pageRange == nullptr)
        return EngineResult::kOk;
    std::pair<int32_t, int32_t> range;
    try {
        if (pageRange->GetKind() == CBracketList::kText) {
            if (!ParseRange(pageRange->GetText(), &range))
                return kBadPageRange;
            pages.push_back(range);
            return EngineResult::kOk;
        }
        for (int i = 0; i < pageRange->GetCount(); ++i) {
            const wchar_t* text = pageRange->GetItem(i).GetText();
            if (text == nullptr || !ParseRange(text, &range))
                return kBadPageRange;
            pages.push_back(range);
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

int XEKSegmentTable::CheckOverlaps()
{
    if (segment == nullptr)
        return EngineResult::kOk;
    // Sorted by first page, a range overlaps an earlier one exactly when it
    // starts at or before the furthest last page seen so far; one pass keeps
    // a table of many segments linear after the sort.
    struct Range {
        int32_t first;
        int32_t last;
        size_t segment;
    };
    std::vector<Range> ranges;
    try {
        for (size_t i = 0; i < segment->size(); ++i) {
            for (const auto& pair : (*segment)[i]->pages)
                ranges.push_back(Range{pair.first, pair.second, i});
        }
    } catch (const std::bad_alloc&) {
        return EngineResult::kOk;
    }
    std::sort(ranges.begin(), ranges.end(), [](const Range& a, const Range& b) { return a.first < b.first; });
    const Range* furthest = nullptr;
    for (const Range& range : ranges) {
        // Both ends belong to a range, so 1-5 in one segment and 5-8 in another overlap, while 1-5
        // and 6-8 do not. Ranges of the same segment may overlap each other. The first hit is
        // reported and ends the check, and the result is still kOk.
        if (furthest != nullptr && range.first <= furthest->last && range.segment != furthest->segment) {
            XEKReportModelError(this, kSegmentsOverlap);
            return EngineResult::kOk;
        }
        if (furthest == nullptr || range.last > furthest->last)
            furthest = &range;
    }
    return EngineResult::kOk;
}

int CXEKLocalSecurity::AttachDocumentID(CXEKNode* part)
{
    auto* security = dynamic_cast<CXEKSecurityPart*>(part);
    if (security == nullptr)
        return EngineResult::kInvalidArgument;
    // The ID is copied at this moment, so a later change of the part's ID does not reach this
    // object.
    documentID = security->id;
    return EngineResult::kOk;
}

CXEKSignatureEntry::~CXEKSignatureEntry() { delete data; }

int CXEKSignatureEntry::AttachToSecurity(CXEKNode* part)
{
    auto* security = dynamic_cast<CXEKSecurityPart*>(part);
    if (security == nullptr)
        return kSignatureWithoutPart;
    // Both checks come before the first change, so a refused entry keeps its former parent and
    // document ID.
    if (security->GetContext() == nullptr)
        return kSignatureWithoutContext;
    SetParent(security);
    documentID = security->id;
    return EngineResult::kOk;
}

int CXEKSignatureEntry::FinishLoad()
{
    if (signatureFile.IsEmpty()) {
        XEKReportModelError(this, kEmptySignatureFile);
        return kEmptySignatureFile;
    }
    CWideString path = signatureFile;
    // The root is the folder used when the parent is not a security part.
    CWideString folder(L"/");
    if (const auto* security = dynamic_cast<const CXEKSecurityPart*>(GetParent()))
        GetParentFolder(security->GetPartName(), folder);
    CombinePath(path, folder);
    // A repeated load replaces the former data. The new object stays with the entry even when its
    // Load fails, and the destructor frees it.
    delete data;
    data = new (std::nothrow) CXEKSignatureData();
    if (data == nullptr)
        return kSignatureOutOfMemory;
    return EngineResult::Propagate(data->Load(GetContext(), path.GetString()), kSignatureLoadFailed);
}

CXEKSecurityPart::~CXEKSecurityPart()
{
    delete segmentDescription;
    delete localSecurity;
    XEKDeleteOwnedList(signature);
}

int CXEKSecurityPart::Load(const wchar_t* partName)
{
    if (partName == nullptr || *partName == 0)
        return EngineResult::kInvalidArgument;
    // Stored before the parse because signature entries take their folder from this name.
    m_partName = partName;
    return XEKLoadPart(GetContext(), partName, &CXEKSchemaSet::GetSecuritySchema, this,
                       {kLoadNoContext, kLoadNoSchema, kLoadParseFailed});
}

int CXEKSecurityPart::FinishLoad()
{
    // The digest method is tested first, so a part lacking both methods returns kNoDigestMethod.
    if (digestMethod.IsEmpty())
        return kNoDigestMethod;
    if (encryptMethod.IsEmpty())
        return kNoEncryptMethod;
    return EngineResult::kOk;
}

void CXEKSecurityPart::GetPartKey(int, const wchar_t*, int, const unsigned char** bytes, int* length,
                                  CWideString* method)
{
    // Without segments every part is enciphered with the content key.
    GetBaseKey(bytes, length, method);
}

// Each out pointer may be null. The bytes are lent, not copied: they point into the stored key and
// hold only until SetContentKey changes it or the part is destroyed. Without a key the caller gets
// null and length 0.
void CXEKSecurityPart::GetBaseKey(const unsigned char** bytes, int* length, CWideString* method)
{
    if (bytes != nullptr)
        *bytes = m_contentKey.empty() ? nullptr : m_contentKey.data();
    if (length != nullptr)
        *length = static_cast<int>(m_contentKey.size());
    if (method != nullptr)
        *method = m_method;
}

void CXEKSecurityPart::SetContentKey(const unsigned char* bytes, int length, const wchar_t* method)
{
    // Null bytes or a length of 0 or less removes the key, but the method is still stored.
    if (bytes == nullptr || length <= 0)
        m_contentKey.clear();
    else
        m_contentKey.assign(bytes, bytes + length);
    m_method = method;
}
