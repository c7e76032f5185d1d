/*
 * Keeps a form's values in one XML document, read and written by element path, and moves it
 * between memory and a package part. The document is created by the first write or by a load, and
 * reads before that are refused. SetValue and Load raise the changed flag; nothing here lowers it,
 * not even Save.
 */
#include "Engine/VELM/Interactive/FormData.h"

#include <new>

#include "Engine/VELM/Binding/DocContext.h"

using EngineResult::kFailed;
using EngineResult::kOk;

int CXEKFormData::SetValue(const CWideString& path, const CWideString& value)
{
    return SetValue(path.GetString(), value.GetString());
}

int CXEKFormData::SetValue(const wchar_t* path, const wchar_t* value)
{
    if (path == nullptr || *path == 0)
        return kFailed;
    // A document made here stays even if the path below is then refused, so a later Save writes
    // from it if it has a tree.
    if (!document) {
        document.reset(new (std::nothrow) CXMLDOMDocument());
        if (!document)
            return EngineResult::kOutOfMemory;
    }
    if (document->SetTextByPath(path, value != nullptr ? value : L"") != kOk)
        return kFailed;
    changed = 1;
    return kOk;
}

int CXEKFormData::GetValue(const CWideString& path, CWideString& out) const
{
    return GetValue(path.GetString(), out);
}

int CXEKFormData::GetValue(const wchar_t* path, CWideString& out) const
{
    if (path == nullptr || *path == 0 || !document)
        return EngineResult::kEmptyHandle;
    // Emptied only after the checks above, so on kEmptyHandle the caller's old text remains.
    out.Clear();
    return document->GetTextByPath(path, out) == kOk ? kOk : kFailed;
}

int CXEKFormData::Load(CXEKDocContext* context, const uint8_t* buffer, int length)
{
    if (context == nullptr || buffer == nullptr || length <= 0)
        return kLoadNoInput;
    if (context->GetXmlHelper() == nullptr && context->CreateXmlHelper() != kOk)
        return kLoadNoInput;
    document.reset(CXMLDOMDocument::LoadFromBuffer(buffer, length));
    if (!document)
        return kLoadParse;
    changed = 1;
    return kOk;
}

int CXEKFormData::LoadPart(CXEKDocContext* context, const CWideString& partPath)
{
    if (partPath.IsEmpty() || context == nullptr)
        return kLoadPartNoPath;
    if (context->GetXmlHelper() == nullptr && context->CreateXmlHelper() != kOk)
        return kLoadPartNoPath;
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    if (context->ReadPartData(partPath.GetString(), context->GetPartKey(0, partPath.GetString(), 0), &bytes, &size,
                              1) != kOk)
        return kLoadPartRead;
    // Takes ownership before the size check, so the early return below also frees the buffer.
    std::unique_ptr<uint8_t[]> owned(bytes);
    // The parser takes an int length, so a larger size would be cut by the cast below.
    if (size <= 0 || size > INT32_MAX)
        return kLoadPartParse;
    // Parsed into a local first: on failure the current document survives, unlike in Load.
    std::unique_ptr<CXMLDOMDocument> loaded(CXMLDOMDocument::LoadFromBuffer(owned.get(), static_cast<int>(size)));
    if (!loaded)
        return kLoadPartParse;
    document = std::move(loaded);
    return kOk;
}

int CXEKFormData::Save(CXEKDocContext* context, const CWideString& partPath) const
{
    if (context == nullptr || partPath.IsEmpty())
        return kSaveNoTarget;
    const CXEKPartKey key = context->GetPartKeyIfActive(0, partPath.GetString(), 0);
    if (document && document->Document() != nullptr) {
        const int result = context->WritePartFromDOM(partPath.GetString(), document.get(), key, kXEKFilterDeflate);
        // Only the general code 1 becomes a location; other codes pass through unchanged.
        return result == kFailed ? kSaveDocument : result;
    }
    // The size less one leaves out the terminating zero, which is not part of the XML.
    const int result = context->WritePartFromBuffer(partPath.GetString(), kEmptyPart, sizeof(kEmptyPart) - 1, key,
                                                    kXEKFilterDeflate);
    return result == kFailed ? kSaveEmpty : result;
}
