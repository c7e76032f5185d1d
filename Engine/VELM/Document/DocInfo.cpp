/*
 * Hands out a document's metadata to callers: an empty string comes out as null, and creator and
 * modifier records come out as four text pointers. Once the fields are loaded, FinishLoad makes
 * the part paths absolute, and GetCover then loads the cover by that path through the node's
 * context. Changes go through a companion element, obtained from EnsureElement and reached by
 * GetElement or QueryInterface.
 */
#include "Engine/VELM/Document/DocInfo.h"

#include <uuid/uuid.h>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/NumberFormat.h"
#include "Engine/Base/NumberParse.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

constexpr int kDocInfoFile = EngineResult::LocationFile::kXEKDocInfo;
constexpr int kEmptyDocID = Location(kDocInfoFile, 99);
constexpr int kNoCover = Location(kDocInfoFile, 132);
constexpr int kCoverRead = Location(kDocInfoFile, 136);

const wchar_t* OrNull(const CWideString& text) { return text.IsEmpty() ? nullptr : text.GetString(); }

void DocInfoFill(XEKStringRecord4* out, const CWideString* const fields[4])
{
    for (int i = 0; i < 4; ++i)
        out->text[i] = OrNull(*fields[i]);
}

} // namespace

CWideString XEKNewDocID()
{
    uuid_t bytes;
    uuid_generate_random(bytes);
    CWideString text;
    // Sixteen bytes become 32 digits, the number GetDocIdBytes reads back.
    FormatBytesHex(bytes, 16, text);
    return text;
}

CXEKDocInfo::~CXEKDocInfo()
{
    delete creatorInfo;
    delete modifierInfo;
    delete customInfo;
}

CXEKElement* CXEKDocInfo::GetElement() { return EnsureElement(); }

CXEKDocInfoElement* CXEKDocInfo::EnsureElement() { return EnsureCompanion<CXEKDocInfoElement>(); }

int CXEKDocInfo::FinishLoad()
{
    // An empty path is left alone, since GetCover and the writer take an empty string to mean
    // there is no such part.
    const CWideString root(L"/");
    if (!cover.IsEmpty())
        CombinePath(cover, root);
    if (!metadata.IsEmpty())
        CombinePath(metadata, root);
    return EngineResult::kOk;
}

void* CXEKDocInfo::QueryInterface(int id)
{
    if (id == 0)
        return this;
    if (id == kInterfaceID)
        return static_cast<IXEKDocInfo*>(this);
    // The element answers this id itself and sends other ids here, so the two do not call each
    // other in a loop. The result is null when there is no element.
    if (id == IXEKDocInfoEditor::kInterfaceID) {
        CXEKDocInfoElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKDocInfoEditor*>(element) : nullptr;
    }
    return nullptr;
}

int CXEKDocInfo::GetDocIdBytes(uint8_t out[16])
{
    if (docID.IsEmpty())
        return kEmptyDocID;
    for (int i = 0; i < 16; ++i)
        out[i] = 0;
    // Only the digits there are: a short DocID leaves the rest zero.
    const int length = docID.GetLength();
    // Two digits make one byte, high half first: "A1B" gives 0xA1, 0xB0 and then zeros. Digits
    // past the 32nd are ignored.
    const wchar_t* text = docID.GetString();
    for (int i = 0; i < 32 && i < length; ++i) {
        const int value = HexDigitValue(text[i]);
        out[i / 2] = static_cast<uint8_t>(out[i / 2] | (i % 2 == 0 ? value << 4 : value));
    }
    return EngineResult::kOk;
}

int CXEKDocInfo::GetCreatorInfo(XEKStringRecord4* out)
{
    if (creatorInfo == nullptr || out == nullptr)
        return EngineResult::kFailed;
    // The slot order is the one SetCreatorInfo takes, so a record read here can be passed back as
    // it is.
    const CWideString* const fields[4] = {&creatorInfo->creator, &creatorInfo->creationDate, &creatorInfo->version,
                                          &creatorInfo->creatorID};
    DocInfoFill(out, fields);
    return EngineResult::kOk;
}

int CXEKDocInfo::GetModifierInfo(XEKStringRecord4* out)
{
    if (modifierInfo == nullptr || out == nullptr)
        return EngineResult::kFailed;
    const CWideString* const fields[4] = {&modifierInfo->modifier, &modifierInfo->modDate, &modifierInfo->version,
                                          &modifierInfo->modifierID};
    DocInfoFill(out, fields);
    return EngineResult::kOk;
}

int CXEKDocInfo::GetCover(XEKFileData* out)
{
    if (cover.IsEmpty())
        return kNoCover;
    CXEKDocContext* context = GetContext();
    // Without a context a default key is used and LoadPartFileData is still called.
    const CXEKPartKey key =
        context != nullptr ? context->GetPartKeyIfActive(0, cover.GetString(), 0) : CXEKPartKey();
    return Propagate(LoadPartFileData(context, cover.GetString(), key, out), kCoverRead);
}

int CXEKDocInfo::ReleaseCover(XEKFileData* data)
{
    if (data != nullptr)
        data->Release();
    return EngineResult::kOk;
}

int CXEKDocInfo::GetCustomInfoCount() { return customInfo != nullptr ? static_cast<int>(customInfo->size()) : 0; }

int CXEKDocInfo::GetCustomInfo(int index, XEKCustomItem* out)
{
    // The count is 0 when customInfo is null, so this check also guards the dereference below.
    if (index < 0 || index >= GetCustomInfoCount() || out == nullptr)
        return EngineResult::kInvalidArgument;
    const XEKStringPairRecord& item = (*customInfo)[static_cast<size_t>(index)];
    out->itemName = OrNull(item.itemName);
    out->itemValue = OrNull(item.itemValue);
    return EngineResult::kOk;
}
