/*
 * Holds a document's security settings, from reading the part to storing it again, and answers
 * which key and access level apply to a page or part. Load binds the XML, then reads it once more
 * as a DOM to keep the rights element. CheckPassword raises the access level and makes the content
 * key available; GetPartKey uses that key as it is, or derives a segment's key from it and caches
 * the result. Editing methods change the owned children and mark the part modified, which Save
 * looks at. BeginEdit sets up a clone that ActiveSecurity returns instead of the part.
 */
#include "Engine/VELM/Security/SecurityPart.h"

#include <algorithm>
#include <cstring>
#include <cwchar>
#include <new>
#include <utility>

#include <pugixml.hpp>

#include "Engine/Base/Crypto/ICipherHandler.h"
#include "Engine/Base/Crypto/IDigestHandler.h"
#include "Engine/Base/Crypto/IKeyDerivation.h"
#include "Engine/Base/Crypto/IKeyProvider.h"
#include "Engine/Base/Crypto/SecurityFactory.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/Base/Stream/IEosStream.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/BindPart.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/Binding/Schemas/SchemaSet.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"
#include "Engine/VELM/Security/AlgorithmNames.h"
#include "Engine/VELM/Security/Signature.h"
#include "Engine/VELM/XML/CanonicalElementWriter.h"
#include "Engine/VELM/XML/XMLDOMDocument.h"
#include "Engine/VELM/XML/XMLDOMNode.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kSecurityPartFile = EngineResult::LocationFile::kXEKSecurityPart;
constexpr int kSecurityPartLoadNoContext = Location(kSecurityPartFile, 10);
constexpr int kSecurityPartLoadNoSchema = Location(kSecurityPartFile, 11);
constexpr int kSecurityPartLoadParseFailed = Location(kSecurityPartFile, 12);
constexpr int kLoadDomRead = Location(kSecurityPartFile, 13);
constexpr int kLoadDomParse = Location(kSecurityPartFile, 14);
constexpr int kReadZeroID = Location(kSecurityPartFile, 20);
constexpr int kReadSegIDWithoutSegment = Location(kSecurityPartFile, 21);
constexpr int kReadRightsFailed = Location(kSecurityPartFile, 22);
constexpr int kRightsEmptyText = Location(kSecurityPartFile, 24);
constexpr int kSegmentLookup = Location(kSecurityPartFile, 30);
constexpr int kNoDigestForKey = Location(kSecurityPartFile, 31);
constexpr int kProviderKey = Location(kSecurityPartFile, 32);
constexpr int kProviderDerive = Location(kSecurityPartFile, 33);
constexpr int kKeyCache = Location(kSecurityPartFile, 34);
constexpr int kNoSegmentTable = Location(kSecurityPartFile, 40);
constexpr int kNoSuchSegment = Location(kSecurityPartFile, 41);
constexpr int kSignatureWalkEnded = Location(kSecurityPartFile, 42);
constexpr int kSecurityPartWriteNoWriter = Location(kSecurityPartFile, 50);
constexpr int kSecurityPartWriteDeclaration = Location(kSecurityPartFile, 51);
constexpr int kSecurityPartWriteStart = Location(kSecurityPartFile, 52);
constexpr int kWriteZeroID = Location(kSecurityPartFile, 53);
constexpr int kWriteID = Location(kSecurityPartFile, 54);
constexpr int kWriteDigest = Location(kSecurityPartFile, 55);
constexpr int kWriteEncrypt = Location(kSecurityPartFile, 56);
constexpr int kWriteMode = Location(kSecurityPartFile, 57);
constexpr int kWriteSignature = Location(kSecurityPartFile, 58);
constexpr int kWriteEnd = Location(kSecurityPartFile, 59);
constexpr int kSecurityPartSaveNoContext = Location(kSecurityPartFile, 70);
constexpr int kSecurityPartSaveNoStream = Location(kSecurityPartFile, 71);
constexpr int kSecurityPartSaveStore = Location(kSecurityPartFile, 72);
constexpr int kSaveRemove = Location(kSecurityPartFile, 73);

constexpr int kNoDigestMethod = 3020;
constexpr int kSmallestProfile = 23;
constexpr int kNoEncryptMethod = 3021;

int WriteSecurityPartText(CXMLWriter& writer, const wchar_t* name, const CWideString& text, int location)
{
    return Propagate(WriteTextElement(writer, name, text), location);
}

// A wide text of UTF-8 bytes from pugixml.
CWideString Wide(const char* utf8)
{
    CWideString text;
    text.SetUTF8(utf8);
    return text;
}

} // namespace

// ---- the rights element

CXEKRightsObject::CXEKRightsObject() = default;
CXEKRightsObject::~CXEKRightsObject() = default;

// Copies the element into a document of its own, because the one Load parses is gone when Load
// returns. The former copy is replaced after the new one is complete, so a failure keeps it.
int CXEKRightsObject::Keep(const CXMLDOMNode& element)
{
    try {
        auto copy = std::make_unique<pugi::xml_document>();
        if (!copy->append_copy(element.Element()))
            return EngineResult::kOutOfMemory;
        m_element = std::move(copy);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// Writes the kept element as a depth-first walk that opens a node on the way down and closes it on
// the way up. For R with children a and b, b holding text t, the calls are start R, start a, end
// a, start b, t, end b, end R. With nothing kept it writes an empty RightsObject, which is also
// what CanonicalBytes assumes.
int CXEKRightsObject::Write(CXMLWriter* writer) const
{
    const pugi::xml_node root = m_element != nullptr ? m_element->first_child() : pugi::xml_node();
    if (!root) {
        const int result = writer->StartElement(L"RightsObject");
        return result != EngineResult::kOk ? result : writer->EndElement(L"RightsObject");
    }
    // Walked without recursion: the element came from the book.
    pugi::xml_node node = root;
    for (;;) {
        int result = EngineResult::kOk;
        if (node.type() == pugi::node_element) {
            const CWideString name = Wide(node.name());
            result = writer->StartElement(name.GetString());
            for (pugi::xml_attribute a = node.first_attribute(); a && result == EngineResult::kOk;
                 a = a.next_attribute()) {
                result = writer->StartAttribute(Wide(a.name()).GetString());
                if (result == EngineResult::kOk)
                    result = writer->WriteString(Wide(a.value()));
                if (result == EngineResult::kOk)
                    result = writer->EndAttribute();
            }
            if (result != EngineResult::kOk)
                return result;
            // A node with children is left open here; the climbing loop below closes it after its
            // last child.
            if (node.first_child()) {
                node = node.first_child();
                continue;
            }
            result = writer->EndElement(name.GetString());
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            result = writer->WriteString(Wide(node.value()));
        }
        if (result != EngineResult::kOk)
            return result;
        // Up past every parent whose last child this was.
        while (node != root && !node.next_sibling()) {
            // node moves to the parent before EndElement, so the name written is that of the
            // element being closed. The loop stops at root, since siblings of root are not part of
            // the element.
            node = node.parent();
            result = writer->EndElement(Wide(node.name()).GetString());
            if (result != EngineResult::kOk)
                return result;
        }
        if (node == root)
            return EngineResult::kOk;
        node = node.next_sibling();
    }
}

// A deep copy without a parent; CopyInto sets that. Allocation failures of make_unique are thrown
// and caught in CXEKLocalSecurity::Copy.
std::unique_ptr<CXEKRightsObject> CXEKRightsObject::Clone() const
{
    auto copy = std::make_unique<CXEKRightsObject>();
    if (m_element != nullptr && m_element->first_child()) {
        copy->m_element = std::make_unique<pugi::xml_document>();
        copy->m_element->append_copy(m_element->first_child());
    }
    return copy;
}

// Gives the bytes the password entries and the wrapped key are bound to. Where nothing was kept, a
// temporary empty RightsObject stands in, the same element Write produces, so that bytes and
// output describe one thing.
int CXEKRightsObject::CanonicalBytes(std::vector<unsigned char>& out) const
{
    pugi::xml_document empty;
    pugi::xml_node element = m_element != nullptr ? m_element->first_child() : pugi::xml_node();
    if (!element) {
        element = empty.append_child("RightsObject");
        if (!element)
            return EngineResult::kOutOfMemory;
    }
    CXMLDOMNode node;
    node.Attach(element);
    return RightsObjectCanonicalBytes(node, out);
}

// Turns the canonical text into two bytes per character, low byte first, the layout
// XEKPasswordBytes uses too: "<R" becomes 3C 00 52 00. out is emptied at the start, so after
// kRightsEmptyText or kOutOfMemory it holds nothing from before.
int RightsObjectCanonicalBytes(const CXMLDOMNode& element, std::vector<unsigned char>& out)
{
    out.clear();
    CWideString text;
    WriteCanonicalElement(element, text);
    if (text.IsEmpty())
        return kRightsEmptyText;
    try {
        out.resize(static_cast<size_t>(text.GetLength()) * 2);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    for (int i = 0; i < text.GetLength(); ++i) {
        const uint32_t unit = static_cast<uint32_t>(text.GetString()[i]) & 0xFFFF;
        out[static_cast<size_t>(i) * 2] = static_cast<unsigned char>(unit & 0xFF);
        out[static_cast<size_t>(i) * 2 + 1] = static_cast<unsigned char>(unit >> 8);
    }
    return EngineResult::kOk;
}

// ---- the security part

CXEKSecurityPartElement::~CXEKSecurityPartElement() { delete editCopy; }

CXEKSecurityPart::CXEKSecurityPart() = default;

// A part that grants access and comes without a name gets one from the context's namer. Clone
// passes the existing name, so a named part's copy takes no new one. Without a context or namer
// the name stays as given.
CXEKSecurityPart::CXEKSecurityPart(CXEKDocContext* context, const CWideString& partName, const CWideString& documentID,
                                   int32_t newID, int accessLevel)
    : id(newID), m_partName(partName), m_documentID(documentID), m_accessLevel(accessLevel)
{
    SetContext(context);
    if (accessLevel != kNotGranted && m_partName.IsEmpty() && context != nullptr &&
        context->GetPartNamer() != nullptr)
        context->GetPartNamer()->NewSecurityPartName(CWideString(L"/"), m_partName);
}

// The children are raw pointers owned here. localSecurity borrows the digest handler, which
// m_digest releases after this body has run, so the borrower goes first.
CXEKSecurityPart::~CXEKSecurityPart()
{
    delete segmentDescription;
    delete localSecurity;
    XEKDeleteOwnedList(signature);
}

// Reads the part twice: the schema binding fills the fields, then a DOM of the same part supplies
// the rights element, whose content is kept as a tree. The children get their parent between the
// two passes.
int CXEKSecurityPart::Load(const wchar_t* partName)
{
    if (partName == nullptr || *partName == 0)
        return EngineResult::kInvalidArgument;
    m_partName = partName;
    CXEKDocContext* context = GetContext();
    int result = XEKLoadPart(context, partName, &CXEKSchemaSet::GetSecuritySchema, this,
                             {kSecurityPartLoadNoContext, kSecurityPartLoadNoSchema, kSecurityPartLoadParseFailed});
    if (result != EngineResult::kOk)
        return result;
    AdoptChildren();
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    // The empty key reads the part as stored, and Save writes it the same way: what is needed to
    // find a key is inside this part.
    result = context->ReadPartData(partName, CXEKPartKey(), &bytes, &size, 0);
    if (result != EngineResult::kOk)
        return Propagate(result, kLoadDomRead);
    std::unique_ptr<uint8_t[]> owned(bytes);
    // The size is checked before the cast to int; a larger part gives no document and ends as
    // kLoadDomParse.
    std::unique_ptr<CXMLDOMDocument> document(
        size <= INT32_MAX ? CXMLDOMDocument::LoadFromBuffer(bytes, static_cast<int>(size)) : nullptr);
    CXMLDOMNode root;
    if (document == nullptr || document->GetRootNode(&root) != EngineResult::kOk)
        return kLoadDomParse;
    return ReadLocalSecurity(root);
}

// Checks what a readable part must have, then lets each segment resolve its component names
// against the folder of this part. A part without segments is done after the checks.
int CXEKSecurityPart::OnSecurityRead()
{
    if (id == 0)
        return kReadZeroID;
    if (digestMethod.IsEmpty())
        return kNoDigestMethod;
    if (encryptMethod.IsEmpty())
        return kNoEncryptMethod;
    CXEKSegmentTable* table = GetSegmentTable();
    if (table == nullptr || table->segment == nullptr)
        return EngineResult::kOk;
    CWideString folder(L"/");
    GetParentFolder(m_partName, folder);
    // In SegID order of the table, each ID found again by lookup.
    const int32_t* ids = nullptr;
    int count = 0;
    const int listed = table->GetSegmentIDs(&ids, &count);
    if (listed != EngineResult::kOk)
        return listed;
    const std::vector<int32_t> order(ids, ids + count);
    for (int32_t segID : order) {
        CXEKSegment* segment = table->FindSegment(segID);
        if (segment == nullptr)
            return kReadSegIDWithoutSegment;
        segment->ResolveComponents(folder);
    }
    return EngineResult::kOk;
}

// No LocalSecurity means no password, so the reader gets the owner level at once. Otherwise the
// level stays as it was until CheckPassword raises it, and the rights element is read for that
// check.
int CXEKSecurityPart::ReadLocalSecurity(const CXMLDOMNode& root)
{
    if (root.IsEmpty())
        return EngineResult::kInvalidArgument;
    if (localSecurity == nullptr) {
        m_accessLevel = kOwner;
        return EngineResult::kOk;
    }
    CXMLDOMNode element;
    if (root.GetChildElement(CWideString(L"LocalSecurity"), &element, 1) != EngineResult::kOk)
        return kReadRightsFailed;
    return Propagate(localSecurity->ReadRightsObjectBytes(element), kReadRightsFailed);
}

void CXEKSecurityPart::AdoptChildren()
{
    if (segmentDescription != nullptr)
        segmentDescription->SetParent(this);
    if (localSecurity != nullptr)
        localSecurity->SetParent(this);
    if (signature != nullptr)
        for (CXEKSignatureEntry* entry : *signature)
            entry->SetParent(this);
}

CXEKSegmentTable* CXEKSecurityPart::GetSegmentTable() const
{
    return segmentDescription != nullptr ? &segmentDescription->segmentTable : nullptr;
}

// The level can rise but not fall: a wrong password after a right one returns the level already
// held. The comparison relies on the level constants growing with the rights they give. A rise is
// passed on to the edit copy, and without local security any password gives kOwner.
int CXEKSecurityPart::CheckPassword(const CWideString& password)
{
    if (localSecurity == nullptr)
        return kOwner;
    const int level = localSecurity->CheckPassword(password);
    if (m_accessLevel >= level)
        return m_accessLevel;
    m_accessLevel = level;
    if (CXEKSecurityPart* copy = GetEditCopy())
        copy->m_accessLevel = level;
    // The reflowed story was read with the keys of the lower level.
    if (GetContext() != nullptr)
        GetContext()->UnloadStructureContent(1);
    return level;
}

// No key is a normal answer with kOk: pointer null, length 0 and method empty, both without local
// security and before a password was accepted. Otherwise the bytes point into localSecurity and
// must not be freed.
int CXEKSecurityPart::GetBaseKey(const unsigned char** bytes, int* length, CWideString* method)
{
    *bytes = nullptr;
    *length = 0;
    method->Clear();
    if (localSecurity == nullptr)
        return EngineResult::kOk;
    localSecurity->GetContentKey(bytes, length);
    if (*bytes != nullptr)
        *method = encryptMethod;
    return EngineResult::kOk;
}

IKeyProvider* CXEKSecurityPart::MakeKeyProvider(const CWideString& name) { return CreateKeyProvider(name); }

// Made on first use and kept until the method changes. The part owns the handler; callers borrow
// it. Null means no method is set or the factory made nothing, and a later call tries again.
IDigestHandler* CXEKSecurityPart::GetDigestHandler()
{
    if (m_digest == nullptr && !digestMethod.IsEmpty())
        m_digest.reset(CreateDigestHandler(digestMethod));
    return m_digest.get();
}

// Derives one segment's key from the content key and puts it into the segment description's cache.
// GetPartKey calls it after checking that local security, segment description and content key
// exist; none of them is tested here.
int CXEKSecurityPart::DeriveSegmentKey(int32_t segID)
{
    const unsigned char* base = nullptr;
    int baseLength = 0;
    localSecurity->GetContentKey(&base, &baseLength);
    std::unique_ptr<IKeyProvider> provider(MakeKeyProvider(segmentDescription->segmentMethod));
    if (provider == nullptr)
        return EngineResult::kOutOfMemory;
    IDigestHandler* digest = GetDigestHandler();
    if (digest == nullptr)
        return kNoDigestForKey;
    int result = provider->SetDigest(0, 0, digest);
    if (result == EngineResult::kOk)
        result = provider->SetKey(base, baseLength);
    if (result != EngineResult::kOk)
        return Propagate(result, kProviderKey);
    unsigned char* key = nullptr;
    int keyLength = 0;
    result = provider->GetSegmentKey(segID, &key, &keyLength);
    if (result != EngineResult::kOk) {
        delete[] key;
        return Propagate(result, kProviderDerive);
    }
    // The array is deleted right after, so the description has to hold its own copy.
    result = segmentDescription->SetSegmentKey(segID, key, keyLength);
    delete[] key;
    return Propagate(result, kKeyCache);
}

// Finds the segment first and the key second. A part path decides over the page number, and a path
// no segment lists falls back to fallbackSegID; the page counts when no path is given. Segment 0
// stands for no segment and gets the base key. With page 5 inside segment 2 and no path, the
// result is segment 2's key, derived on the first request and read from the cache later.
int CXEKSecurityPart::GetPartKey(int page, const wchar_t* partPath, int fallbackSegID, const unsigned char** bytes,
                                 int* length, CWideString* method)
{
    *bytes = nullptr;
    *length = 0;
    method->Clear();
    if (localSecurity == nullptr)
        return EngineResult::kOk;
    int32_t segID = 0;
    if (segmentDescription != nullptr) {
        if (partPath == nullptr || *partPath == 0) {
            if (page < 1 || segmentDescription->segmentTable.FindSegmentOfPage(static_cast<uint32_t>(page), &segID) !=
                                EngineResult::kOk)
                segID = 0;
        } else if (segmentDescription->FindSegmentOfPartPath(CWideString(partPath), &segID) != EngineResult::kOk) {
            segID = fallbackSegID;
        }
    }
    // Also taken when there is no segment description, so the code below can rely on having one.
    if (segID == 0)
        return GetBaseKey(bytes, length, method);
    // Without a content key (no password granted yet) there is nothing to
    // derive from: the part gets no key.
    const unsigned char* base = nullptr;
    int baseLength = 0;
    localSecurity->GetContentKey(&base, &baseLength);
    if (base == nullptr)
        return EngineResult::kOk;
    if (segmentDescription->GetSegmentKey(segID, bytes, length, method) != EngineResult::kOk)
        return kSegmentLookup;
    if (*bytes == nullptr) {
        const int derived = DeriveSegmentKey(segID);
        if (derived != EngineResult::kOk) {
            *bytes = nullptr;
            *length = 0;
            method->Clear();
            return derived;
        }
        // Read back from the cache, because the caller needs bytes that outlive DeriveSegmentKey's
        // temporary array.
        segmentDescription->GetSegmentKey(segID, bytes, length, method);
    }
    // A segment that names no method of its own uses the part's.
    if (method->IsEmpty())
        *method = encryptMethod;
    return EngineResult::kOk;
}

int CXEKSecurityPart::GetBaseKeyRecord(CXEKPartKey* key)
{
    return GetBaseKey(&key->keyBytes, &key->keyLength, &key->method);
}

int CXEKSecurityPart::GetPartKeyRecord(int page, const wchar_t* partPath, int fallbackSegID, CXEKPartKey* key)
{
    return GetPartKey(page, partPath, fallbackSegID, &key->keyBytes, &key->keyLength, &key->method);
}

int CXEKSecurityPart::GetSegmentIDs(const int32_t** ids, int* count)
{
    *ids = nullptr;
    *count = 0;
    CXEKSegmentTable* table = GetSegmentTable();
    return table != nullptr ? table->GetSegmentIDs(ids, count) : EngineResult::kOk;
}

// Tells a part without any segment table from an ID the table does not have. IDs start at 1, so 0
// and negative values are refused without a lookup.
int CXEKSecurityPart::FindSegmentFor(int32_t segID, CXEKSegment** out) const
{
    const CXEKSegmentTable* table = GetSegmentTable();
    if (table == nullptr)
        return kNoSegmentTable;
    *out = segID >= 1 ? table->FindSegment(segID) : nullptr;
    return *out != nullptr ? EngineResult::kOk : kNoSuchSegment;
}

int CXEKSecurityPart::GetSegmentPageRanges(int32_t segID, const XEKPageRange** ranges, int* count) const
{
    CXEKSegment* segment = nullptr;
    const int found = FindSegmentFor(segID, &segment);
    return found != EngineResult::kOk ? found : segment->GetPageRanges(ranges, count);
}

int CXEKSecurityPart::GetSegmentInfo(int32_t segID, XEKSegmentInfo** info) const
{
    CXEKSegment* segment = nullptr;
    const int found = FindSegmentFor(segID, &segment);
    return found != EngineResult::kOk ? found : segment->GetInfo(info);
}

// Frees the info even if the segment has been removed meanwhile; the lookup result is still
// returned, so an error here does not mean the info is left over.
int CXEKSecurityPart::ReleaseSegmentInfo(int32_t segID, XEKSegmentInfo* info) const
{
    CXEKSegment* segment = nullptr;
    const int found = FindSegmentFor(segID, &segment);
    FreeSegmentInfo(info);
    return found;
}

int32_t CXEKSecurityPart::GetSegmentOfPage(uint32_t page) const
{
    int32_t segID = 0;
    const CXEKSegmentTable* table = GetSegmentTable();
    if (page == 0 || table == nullptr || table->FindSegmentOfPage(page, &segID) != EngineResult::kOk)
        return 0;
    return segID;
}

int32_t CXEKSecurityPart::FindSegmentOfPartName(const CWideString& name) const
{
    int32_t segID = 0;
    const CXEKSegmentTable* table = GetSegmentTable();
    if (table == nullptr || table->FindSegmentOfPartName(name, &segID) != EngineResult::kOk)
        return 0;
    return segID;
}

// Without a segment to ask, the answer is 1, so content outside the segments counts as encrypted.
int CXEKSecurityPart::IsComponentEncrypted(int32_t segID, int unitKind) const
{
    const CXEKSegmentTable* table = GetSegmentTable();
    const CXEKSegment* segment = segID != 0 && table != nullptr ? table->FindSegment(segID) : nullptr;
    return segment != nullptr ? segment->IsComponentEncrypted(unitKind) : 1;
}

// Tells whether a segment covers a kind of page object. An empty component list covers everything,
// and so does a list holding an entry that is not a page object kind; a segment whose info cannot
// be had counts as covering. Where "Media" is listed, "Video" and "Audio" are covered too.
bool CXEKSecurityPart::SegmentListsComponent(int32_t segID, const wchar_t* unitName) const
{
    XEKSegmentInfo* info = nullptr;
    if (GetSegmentInfo(segID, &info) != EngineResult::kOk || info == nullptr)
        return true;
    bool answer = info->componentCount == 0;
    for (int i = 0; i < info->componentCount && !answer; ++i) {
        const wchar_t* component = info->components[i] != nullptr ? info->components[i]->GetString() : L"";
        if (IsPageObjectKind(component) == 0) {
            answer = true;
            break;
        }
        if (unitName == nullptr)
            continue;
        const bool media = std::wcscmp(component, L"Media") == 0 &&
                           (std::wcscmp(unitName, L"Video") == 0 || std::wcscmp(unitName, L"Audio") == 0);
        answer = media || std::wcscmp(component, unitName) == 0;
    }
    ReleaseSegmentInfo(segID, info);
    return answer;
}

CXEKSignatureEntry* CXEKSecurityPart::FindSignature(int32_t signatureID) const
{
    if (signature == nullptr)
        return nullptr;
    for (CXEKSignatureEntry* entry : *signature)
        if (entry->id == signatureID)
            return entry;
    return nullptr;
}

// Walks the list from its last entry to its first; previous is the ID returned before, or 0 to
// start. With IDs 3, 5, 9 the calls give 9 for 0, 5 for 9 and 3 for 5, then kSignatureWalkEnded
// for 3.
int CXEKSecurityPart::NextSignature(int32_t previous, int32_t* nextID, int32_t* nextType) const
{
    *nextID = 0;
    *nextType = 0;
    if (signature == nullptr || signature->empty())
        return kSignatureWalkEnded;
    size_t index = signature->size();
    if (previous != 0) {
        const auto found = std::find_if(signature->begin(), signature->end(),
                                        [previous](const CXEKSignatureEntry* e) { return e->id == previous; });
        index = static_cast<size_t>(found - signature->begin());
    }
    if (index == 0 || index > signature->size())
        return kSignatureWalkEnded;
    const CXEKSignatureEntry* entry = (*signature)[index - 1];
    *nextID = entry->id;
    *nextType = entry->type;
    return EngineResult::kOk;
}

// Save passes over a part without this mark unless the context writes everything or has a target
// package, so a change that must be stored has to end here.
void CXEKSecurityPart::MarkModified()
{
    if (CXEKSecurityPartElement* element = EnsureElement())
        element->SetModified();
}

// Can be called again during an edit: the copy already there is kept with its changes. The mark
// goes on this part, not on the copy.
int CXEKSecurityPart::BeginEdit()
{
    CXEKSecurityPartElement* element = EnsureElement();
    if (element == nullptr)
        return EngineResult::kOutOfMemory;
    if (element->editCopy == nullptr) {
        element->editCopy = Clone();
        if (element->editCopy == nullptr)
            return EngineResult::kOutOfMemory;
    }
    element->SetModified();
    return EngineResult::kOk;
}

CXEKSecurityPart* CXEKSecurityPart::GetEditCopy() const
{
    const auto* element = static_cast<const CXEKSecurityPartElement*>(GetExistingElement());
    return element != nullptr ? element->editCopy : nullptr;
}

IXEKSecurityHost* CXEKSecurityPart::ActiveSecurity()
{
    CXEKSecurityPart* copy = GetEditCopy();
    return copy != nullptr ? copy : this;
}

// Hands the copy to the caller, who must delete it. The element's pointer becomes null, so its
// destructor does not free the copy and ActiveSecurity returns this part again.
CXEKSecurityPart* CXEKSecurityPart::DetachEditCopy()
{
    auto* element = static_cast<CXEKSecurityPartElement*>(GetExistingElement());
    if (element == nullptr)
        return nullptr;
    return std::exchange(element->editCopy, nullptr);
}

// The pointers become null, which the destructor and the key queries depend on. Afterwards
// CheckPassword returns kOwner and the key queries give no key; signatures and the method names
// stay.
void CXEKSecurityPart::RemoveSecurity()
{
    delete localSecurity;
    localSecurity = nullptr;
    delete segmentDescription;
    segmentDescription = nullptr;
    MarkModified();
}

// Gives the part a local security with a rights element, or leaves an existing one as it is. It is
// stored in localSecurity once complete, so a failure leaves the part without one. The document ID
// must have 32 digits, or PrepareKeyHandlers refuses it. Profile 1 is turned away before anything
// is made.
int CXEKSecurityPart::CreateStdPasswordSecurity()
{
    if (localSecurity != nullptr)
        return EngineResult::kOk;
    if (GetContext() != nullptr && GetContext()->GetProfile() == 1)
        return kSmallestProfile;
    const CWideString standard(L"Standard");
    auto* made = new (std::nothrow) CXEKLocalSecurity(m_documentID, standard, standard, GetDigestHandler());
    if (made == nullptr)
        return EngineResult::kOutOfMemory;
    made->SetParent(this);
    const int result = made->PrepareKeyHandlers();
    if (result != EngineResult::kOk) {
        delete made;
        return result;
    }
    // The rights element the entries and the content key are bound to.
    made->rightsObject = new (std::nothrow) CXEKRightsObject();
    if (made->rightsObject == nullptr) {
        delete made;
        return EngineResult::kOutOfMemory;
    }
    made->rightsObject->SetParent(made);
    localSecurity = made;
    MarkModified();
    return EngineResult::kOk;
}

// Serves both setters through a member pointer. The password is merely noted on the element of
// localSecurity; entries and content key are computed when the part is written. Until then
// CheckPassword compares with the old entries.
int CXEKSecurityPart::SetPassword(int (CXEKPasswordChange::*set)(const wchar_t*), const wchar_t* password)
{
    int result = CreateStdPasswordSecurity();
    if (result != EngineResult::kOk)
        return result;
    CXEKPasswordChange* change = localSecurity->EnsureElement();
    if (change == nullptr)
        return EngineResult::kOutOfMemory;
    if ((result = (change->*set)(password)) == EngineResult::kOk)
        MarkModified();
    return result;
}

int CXEKSecurityPart::SetUserPassword(const wchar_t* password)
{
    return SetPassword(&CXEKPasswordChange::SetUserPassword, password);
}

int CXEKSecurityPart::SetOwnerPassword(const wchar_t* password)
{
    return SetPassword(&CXEKPasswordChange::SetOwnerPassword, password);
}

void CXEKSecurityPart::SetEncryptMethodByCode(int code)
{
    if (GetCryptoAlgorithmName(code, encryptMethod) != 0)
        MarkModified();
}

// The cached handler belongs to the old method; dropping it makes the next GetDigestHandler create
// one for the new. A code that yields 0 neither drops it nor marks the part.
void CXEKSecurityPart::SetDigestMethodByCode(int code)
{
    if (GetCryptoAlgorithmName(code, digestMethod) != 0) {
        m_digest.reset();
        MarkModified();
    }
}

int CXEKSecurityPart::SetSegmentMethod(const CWideString& name)
{
    if (segmentDescription == nullptr) {
        segmentDescription = new (std::nothrow) CXEKSegmentDescription();
        if (segmentDescription == nullptr)
            return EngineResult::kOutOfMemory;
        segmentDescription->SetParent(this);
    }
    segmentDescription->segmentMethod = name;
    MarkModified();
    return EngineResult::kOk;
}

// Pages count from 1, so 0 at either end is refused. The first segment of a part without a
// description brings one with the method "Standard".
int CXEKSecurityPart::AddSegment(uint32_t first, uint32_t last, int32_t* segID)
{
    if (first == 0 || last == 0)
        return EngineResult::kInvalidArgument;
    if (segmentDescription == nullptr) {
        const int made = SetSegmentMethod(CWideString(L"Standard"));
        if (made != EngineResult::kOk)
            return made;
    }
    const int result = segmentDescription->segmentTable.AddSegment(first, last, segID);
    if (result == EngineResult::kOk)
        MarkModified();
    return result;
}

int CXEKSecurityPart::AddPageRange(int32_t segID, uint32_t first, uint32_t last)
{
    CXEKSegment* segment = nullptr;
    int result = FindSegmentFor(segID, &segment);
    if (result == EngineResult::kOk && (result = segment->AddPageRange(first, last)) == EngineResult::kOk)
        MarkModified();
    return result;
}

int CXEKSecurityPart::SetSegmentPageRanges(int32_t segID, const XEKPageRange* ranges, int count)
{
    CXEKSegment* segment = nullptr;
    int result = FindSegmentFor(segID, &segment);
    if (result == EngineResult::kOk && (result = segment->SetPageRanges(ranges, count)) == EngineResult::kOk)
        MarkModified();
    return result;
}

int CXEKSecurityPart::AddComponent(int32_t segID, const CWideString& name)
{
    CXEKSegment* segment = nullptr;
    int result = FindSegmentFor(segID, &segment);
    if (result == EngineResult::kOk && (result = segment->AddComponent(name)) == EngineResult::kOk)
        MarkModified();
    return result;
}

// Stops at the first failure; names added before it remain.
int CXEKSecurityPart::AddComponents(int32_t segID, const std::vector<CWideString>& names)
{
    for (const CWideString& name : names) {
        const int result = AddComponent(segID, name);
        if (result != EngineResult::kOk)
            return result;
    }
    return EngineResult::kOk;
}

int CXEKSecurityPart::RemoveSegment(int32_t segID)
{
    if (segID < 1)
        return EngineResult::kInvalidArgument;
    CXEKSegmentTable* table = GetSegmentTable();
    if (table == nullptr || table->RemoveSegment(segID) != EngineResult::kOk)
        return kNoSuchSegment;
    MarkModified();
    return EngineResult::kOk;
}

// Keeps the description and its method. WriteBody then leaves the whole description out, because
// it writes one for a table with at least one segment.
void CXEKSecurityPart::RemoveAllSegments()
{
    if (CXEKSegmentTable* table = GetSegmentTable()) {
        table->RemoveAllSegments();
        MarkModified();
    }
}

// On kOk the part owns the entry and deletes it in the end; on an error the caller still does. An
// allocation that fails late can leave an empty list behind, which Save and NextSignature treat
// like none.
int CXEKSecurityPart::AddSignature(CXEKSignatureEntry* entry)
{
    if (entry == nullptr)
        return EngineResult::kInvalidArgument;
    try {
        if (signature == nullptr)
            signature = new std::vector<CXEKSignatureEntry*>();
        signature->push_back(entry);
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    entry->SetParent(this);
    MarkModified();
    return EngineResult::kOk;
}

// Copies the content and the access level, not the element, so an edit copy or a modified mark is
// not carried over. A child that cannot be cloned gives null, and the holder frees what was made
// so far.
CXEKSecurityPart* CXEKSecurityPart::Clone() const
{
    try {
        auto copy = std::make_unique<CXEKSecurityPart>(GetContext(), m_partName, m_documentID, id, m_accessLevel);
        copy->digestMethod = digestMethod;
        copy->encryptMethod = encryptMethod;
        copy->encryptMode = encryptMode;
        if (segmentDescription != nullptr && (copy->segmentDescription = segmentDescription->Clone()) == nullptr)
            return nullptr;
        if (localSecurity != nullptr && (copy->localSecurity = localSecurity->Copy()) == nullptr)
            return nullptr;
        if (signature != nullptr) {
            copy->signature = new std::vector<CXEKSignatureEntry*>();
            for (const CXEKSignatureEntry* entry : *signature) {
                // Held until push_back has succeeded, since that can throw and the list would not
                // own the entry yet.
                std::unique_ptr<CXEKSignatureEntry> cloned(entry->Clone());
                if (cloned == nullptr)
                    return nullptr;
                copy->signature->push_back(cloned.get());
                cloned.release();
            }
        }
        copy->AdoptChildren();
        return copy.release();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Writes the elements in a fixed order, testing required values on the way. An error can therefore
// leave unfinished XML in the stream; Save returns before storing it. Versions below kXEKFormat11
// get no signatures.
int CXEKSecurityPart::WriteBody(CXMLWriter& writer, int saveFlag, int32_t version)
{
    int result = Propagate(writer.WriteDeclaration(nullptr), kSecurityPartWriteDeclaration);
    if (result == EngineResult::kOk)
        result = Propagate(writer.StartElement(L"Security"), kSecurityPartWriteStart);
    if (result != EngineResult::kOk)
        return result;
    if (id == 0)
        return kWriteZeroID;
    if ((result = Propagate(writer.StartAttribute(L"ID"), kWriteID)) != EngineResult::kOk ||
        (result = Propagate(writer.WriteInt(id), kWriteID)) != EngineResult::kOk ||
        (result = Propagate(writer.EndAttribute(), kWriteID)) != EngineResult::kOk)
        return result;
    if (digestMethod.IsEmpty())
        return kNoDigestMethod;
    if ((result = WriteSecurityPartText(writer, L"DigestMethod", digestMethod, kWriteDigest)) != EngineResult::kOk)
        return result;
    if (encryptMethod.IsEmpty())
        return kNoEncryptMethod;
    if ((result = WriteSecurityPartText(writer, L"EncryptMethod", encryptMethod, kWriteEncrypt)) != EngineResult::kOk)
        return result;
    if ((result = Propagate(writer.StartElement(L"EncryptMode"), kWriteMode)) != EngineResult::kOk ||
        (result = Propagate(writer.WriteInt(encryptMode), kWriteMode)) != EngineResult::kOk ||
        (result = Propagate(writer.EndElement(L"EncryptMode"), kWriteMode)) != EngineResult::kOk)
        return result;
    // A description with an empty table is skipped, so a method name set without segments is not
    // stored.
    const CXEKSegmentTable* table = GetSegmentTable();
    if (table != nullptr && table->segment != nullptr && !table->segment->empty() &&
        (result = segmentDescription->Write(&writer)) != EngineResult::kOk)
        return result;
    if (localSecurity != nullptr) {
        const int32_t profile = GetContext() != nullptr ? GetContext()->GetProfile() : kXEKProfileFull;
        if ((result = localSecurity->Write(&writer, profile, version)) != EngineResult::kOk)
            return result;
    }
    if (version >= kXEKFormat11 && signature != nullptr) {
        for (CXEKSignatureEntry* entry : *signature) {
            CXEKSignatureEntryElement* element = entry->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            // The signature's own part is saved after its entry has been written and closed here;
            // a failure in either ends the write of this part.
            if ((result = Propagate(writer.StartElement(L"Signature"), kWriteSignature)) != EngineResult::kOk ||
                (result = element->WriteEntry(&writer, saveFlag, version)) != EngineResult::kOk ||
                (result = Propagate(writer.EndElement(L"Signature"), kWriteSignature)) != EngineResult::kOk ||
                (result = element->SavePart(saveFlag, version)) != EngineResult::kOk)
                return result;
        }
    }
    if ((result = Propagate(writer.EndElement(L"Security"), kWriteEnd)) != EngineResult::kOk)
        return result;
    return Propagate(writer.Close(), kWriteEnd);
}

int CXEKSecurityPart::Write(IEosStream* stream, int saveFlag, int32_t version)
{
    if (stream == nullptr)
        return EngineResult::kInvalidArgument;
    std::unique_ptr<CXMLWriter> writer(CreateXMLWriter(stream, &m_partName));
    if (writer == nullptr)
        return kSecurityPartWriteNoWriter;
    return WriteBody(*writer, saveFlag, version);
}

// Skips a part without changes unless the context writes everything or saves into a target
// package. A part with content is written to a stream and stored after that succeeded, so an error
// in Write leaves the stored part alone. A part that holds nothing is not written.
int CXEKSecurityPart::Save(int saveFlag, int32_t version)
{
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kSecurityPartSaveNoContext;
    if (!IsModified() && !context->GetWriteAll() && !context->HasTargetPackage())
        return EngineResult::kOk;
    const bool holdsSomething =
        segmentDescription != nullptr || localSecurity != nullptr || (signature != nullptr && !signature->empty());
    if (holdsSomething) {
        IEosStream* made = nullptr;
        int result = CreateStream(&made, 3, nullptr, 0);
        if (result != EngineResult::kOk || made == nullptr)
            return Propagate(result == EngineResult::kOk ? EngineResult::kFailed : result, kSecurityPartSaveNoStream);
        XEKStreamPtr stream(made);
        if ((result = Write(stream.get(), saveFlag, version)) != EngineResult::kOk)
            return result;
        result = context->WritePartFromStream(m_partName.GetString(), stream.get(), CXEKPartKey(),
                                              context->GetXmlPartFilter(saveFlag));
        if (result != EngineResult::kOk)
            return Propagate(result, kSecurityPartSaveStore);
    } else if (CVPKPackage* target = context->GetTargetPackage();
               target != nullptr && target->GetPathKind(m_partName) == 2) {
        // Drops a part of this name from the target, which otherwise would keep settings this part
        // no longer has.
        if (target->RemovePart(m_partName) != EngineResult::kOk)
            return kSaveRemove;
    }
    // With a target package the mark stays, so a later save without one still writes the changes.
    if (!context->HasTargetPackage())
        if (CXEKElement* element = GetExistingElement())
            element->ClearModified();
    return EngineResult::kOk;
}
