// Renaming the codes of a font of an embedded font cluster, and writing the
// cluster back: its element and its part.
#include <algorithm>
#include <cwchar>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/Stream/StreamFactory.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Propagate;

namespace {

constexpr int kFontFileCodesFile = EngineResult::LocationFile::kXEKFontFileCodes;
constexpr int kNoFont = EngineResult::Location(kFontFileCodesFile, 82);
constexpr int kNoCode = EngineResult::Location(kFontFileCodesFile, 85);
constexpr int kFontFileCodesWriteId = EngineResult::Location(kFontFileCodesFile, 67);
constexpr int kWriteBaseLoc = EngineResult::Location(kFontFileCodesFile, 71);
constexpr int kNotLoaded = EngineResult::Location(kFontFileCodesFile, 101);
constexpr int kNoStream = EngineResult::Location(kFontFileCodesFile, 106);
constexpr int kIndexWriteFailed = EngineResult::Location(kFontFileCodesFile, 107);
constexpr int kPartWriteFailed = EngineResult::Location(kFontFileCodesFile, 115);

// The cluster as an "!EFC" file in a new memory stream, open for reading.
int WriteToMemory(CEFCIndexFile* file, IEosStream** out)
{
    IEosStream* stream = nullptr;
    const int created = CreateStream(&stream, kEosStreamDynamicMemory, nullptr, kEosOpenNone);
    if (created != EngineResult::kOk)
        return Propagate(created, kNoStream);
    int result = Propagate(file->Write(stream), kIndexWriteFailed);
    if (result == EngineResult::kOk)
        result = Propagate(stream->Open(kEosOpenRead), kIndexWriteFailed);
    if (result != EngineResult::kOk) {
        ReleaseStream(&stream);
        return result;
    }
    *out = stream;
    return EngineResult::kOk;
}

bool CodeLess(const EFCPair& pair, uint32_t code) { return pair.first < code; }

} // namespace

int CXEKFontFile::RemapCode(int number, uint32_t oldCode, uint32_t newCode)
{
    Load();
    if (number < 1 || size_t(number) > m_fonts.size() || !m_fonts[size_t(number - 1)])
        return kNoFont;
    if (oldCode == newCode)
        return EngineResult::kOk;
    std::vector<EFCPair>& pairs = m_fonts[size_t(number - 1)]->pairs;
    auto found = std::lower_bound(pairs.begin(), pairs.end(), oldCode, CodeLess);
    if (found == pairs.end() || found->first != oldCode)
        return kNoCode;
    // The character's glyph moves with it: a pair the new code had before
    // goes, so the font keeps one pair per code and the old glyph is drawn
    // under the new code.
    const EFCPair moved{newCode, found->second};
    pairs.erase(found);
    auto place = std::lower_bound(pairs.begin(), pairs.end(), newCode, CodeLess);
    if (place != pairs.end() && place->first == newCode)
        *place = moved;
    else
        pairs.insert(place, moved);
    m_modified = true;
    return EngineResult::kOk;
}

int CXEKFontFile::SavePart()
{
    Load();
    CEFCIndexFile* file = SyncIndexFile();
    if (file == nullptr)
        return kNotLoaded;
    if (m_fontCount == 0)
        return EngineResult::kOk;
    CXEKDocContext* context = GetContext();
    if (context == nullptr)
        return kPartWriteFailed;
    IEosStream* stream = nullptr;
    const int written = WriteToMemory(file, &stream);
    if (written != EngineResult::kOk)
        return written;
    const CXEKPartKey key = context->GetPartKey(keySegment, baseLoc.GetString(), keySegment);
    const int result =
        Propagate(context->WritePartFromStream(baseLoc.GetString(), stream, key, kXEKFilterDeflate), kPartWriteFailed);
    ReleaseStream(&stream);
    return result;
}

int CXEKFontFileElement::WriteContent(CXMLWriter* writer, int32_t, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const int result = WriteId(writer);
    if (result != EngineResult::kOk)
        return Propagate(result, kFontFileCodesWriteId);
    const auto& cluster = static_cast<const CXEKFontFile&>(Owner());
    CWideString path = cluster.baseLoc;
    // A cluster's BaseLoc is read against the folder of its resource part's
    // own part, not the part's resource folder the writer makes other paths
    // relative to: written against the latter, the copy would name a part
    // one folder up.
    const auto* group = dynamic_cast<const CXEKResourceCluster*>(cluster.GetParent());
    const CXEKResourcePart* part = group != nullptr ? group->GetResourcePart() : nullptr;
    CWideString folder;
    if (part != nullptr)
        GetParentFolder(part->GetPartName(), folder);
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != L'/')
        folder.AppendChar(L'/');
    if (!folder.IsEmpty() && path.GetLength() > folder.GetLength() &&
        std::wcsncmp(path.GetString(), folder.GetString(), folder.GetLength()) == 0)
        path.Delete(0, folder.GetLength());
    else
        writer->MakeRelative(path);
    if (writer->StartAttribute(L"BaseLoc") != EngineResult::kOk || writer->WriteString(path) != EngineResult::kOk ||
        writer->EndAttribute() != EngineResult::kOk)
        return kWriteBaseLoc;
    return EngineResult::kOk;
}

void CXEKFontFileElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    auto& cluster = static_cast<CXEKFontFile&>(Owner());
    cluster.Load();
    lastCopyResult = EngineResult::kOk;
    CWideString newPath;
    ReplaceParentFolder(newPath, cluster.baseLoc, CWideString(copy != nullptr ? copy->folder : nullptr));
    CEFCIndexFile* file = cluster.SyncIndexFile();
    if (file != nullptr && cluster.GetFontCount() > 0) {
        IEosStream* stream = nullptr;
        lastCopyResult = context != nullptr ? WriteToMemory(file, &stream) : kPartWriteFailed;
        if (lastCopyResult == EngineResult::kOk) {
            const int32_t segment = copy != nullptr ? copy->targetSegment : 0;
            lastCopyResult = Propagate(context->WritePartFromStream(newPath.GetString(), stream,
                                                                    context->GetPartKeyIfActive(0, nullptr, segment),
                                                                    kXEKFilterDeflate),
                                       kPartWriteFailed);
        }
        ReleaseStream(&stream);
    }
    // A cluster that did not arrive is still read from where it is.
    if (lastCopyResult == EngineResult::kOk)
        cluster.baseLoc = newPath;
    CXEKIdObjectElement::SetContext(context, copy);
}
