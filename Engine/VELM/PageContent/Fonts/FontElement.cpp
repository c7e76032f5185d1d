// The font companion: writing a font back into its "Font" element and the
// edits a font takes (program, embedding, renamed characters).
#include <cstring>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/Base/NumberFormat.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/PartNamer.h"
#include "Engine/VELM/PageContent/Fonts/Font.h"
#include "Engine/VELM/PageContent/Fonts/FontCache.h"
#include "Engine/VELM/XML/XMLWriter.h"

using EngineResult::Location;
using EngineResult::Propagate;

namespace {

// Turns a font's in-memory state into the attributes and child elements of its XML, and applies
// edits to that same state. Writing starts in WriteContent, which hands single attributes, the
// embedded program and the descriptor to the helpers; each helper returns kOk or the Location code
// of the step that failed, and the first failure ends the write with the output so far left in the
// writer. The edits work on the font reached through Owner(). Edits that change glyph data take
// the font out of the context's font cache and register it again, so that no stale face stays in
// use.
constexpr int kFontElementFile = EngineResult::LocationFile::kXEKFontElement;
constexpr int kNoRecord = Location(kFontElementFile, 82);
constexpr int kProgramInCluster = Location(kFontElementFile, 83);
constexpr int kProgramCopyFailed = Location(kFontElementFile, 84);
constexpr int kFontElementNotClustered = Location(kFontElementFile, 125);
constexpr int kRemapFailed = Location(kFontElementFile, 131);
constexpr int kWriteId = Location(kFontElementFile, 151);
constexpr int kWriteFontName = Location(kFontElementFile, 155);
constexpr int kWriteFamilyName = Location(kFontElementFile, 159);
constexpr int kWriteItalic = Location(kFontElementFile, 163);
constexpr int kWriteWeight = Location(kFontElementFile, 167);
constexpr int kWriteUnicodeText = Location(kFontElementFile, 171);
constexpr int kWriteSymbol = Location(kFontElementFile, 180);
constexpr int kWriteShiftJIS = Location(kFontElementFile, 183);
constexpr int kWritePRC = Location(kFontElementFile, 186);
constexpr int kWriteBig5 = Location(kFontElementFile, 189);
constexpr int kProgramRequired = Location(kFontElementFile, 198);
constexpr int kEmbeddedStart = Location(kFontElementFile, 203);
constexpr int kBaseStart = Location(kFontElementFile, 205);
constexpr int kBaseOwnName = Location(kFontElementFile, 208);
constexpr int kBaseFontName = Location(kFontElementFile, 210);
constexpr int kBaseFamilyName = Location(kFontElementFile, 213);
constexpr int kBaseItalic = Location(kFontElementFile, 216);
constexpr int kBaseWeight = Location(kFontElementFile, 219);
constexpr int kBaseEnd = Location(kFontElementFile, 221);
constexpr int kFontFile = Location(kFontElementFile, 228);
constexpr int kFileExStart = Location(kFontElementFile, 233);
constexpr int kFileExBaseRef = Location(kFontElementFile, 234);
constexpr int kFileExIndex = Location(kFontElementFile, 235);
constexpr int kFileExEnd = Location(kFontElementFile, 236);
constexpr int kNoProgram = Location(kFontElementFile, 239);
constexpr int kEmbeddedEnd = Location(kFontElementFile, 241);
constexpr int kWidthTableStart = Location(kFontElementFile, 247);
constexpr int kWidthTableContent = Location(kFontElementFile, 248);
constexpr int kWidthTableEnd = Location(kFontElementFile, 249);
constexpr int kDescriptorStart = Location(kFontElementFile, 255);
constexpr int kFixedPitch = Location(kFontElementFile, 256);
constexpr int kSerif = Location(kFontElementFile, 257);
constexpr int kDescriptorItalic = Location(kFontElementFile, 259);
constexpr int kDescriptorEnd = Location(kFontElementFile, 260);

// The A profile needs every font embedded and knows no Encoding or
// FontDescriptor.
constexpr int32_t kProfileA = 1;

// The three writer calls collapse into one result: whichever fails, the caller gets the location
// it passed in and the writer's own code is dropped. Evaluation stops at the first failure, so a
// failed value leaves the attribute unclosed and the caller must give up the write.
int WriteStringAttribute(CXMLWriter* writer, const wchar_t* name, const CWideString& value, int location)
{
    if (writer->StartAttribute(name) != EngineResult::kOk || writer->WriteString(value) != EngineResult::kOk ||
        writer->EndAttribute() != EngineResult::kOk)
        return location;
    return EngineResult::kOk;
}

int WriteFontElementIntAttribute(CXMLWriter* writer, const wchar_t* name, int32_t value, int location)
{
    if (writer->StartAttribute(name) != EngineResult::kOk || writer->WriteInt(value) != EngineResult::kOk ||
        writer->EndAttribute() != EngineResult::kOk)
        return location;
    return EngineResult::kOk;
}

// The call is made for true and false alike. Leaving out a default value is up to the caller.
int WriteFontElementBoolAttribute(CXMLWriter* writer, const wchar_t* name, bool value, int location)
{
    return ::WriteBoolAttribute(*writer, name, value) == EngineResult::kOk ? EngineResult::kOk : location;
}

// The encoding number is used directly as an index into the table. For example, 3 writes "PRC" and
// reports kWritePRC on failure, while 1, -1 or 7 write nothing and still return kOk.
int WriteEncoding(CXMLWriter* writer, int32_t encoding)
{
    struct Word {
        const wchar_t* text;
        int location;
    };
    // Order matters here, since the position is the encoding value. The empty entry at index 1
    // keeps ShiftJIS, PRC and Big5 at 2, 3 and 4.
    static constexpr Word kWords[] = {{L"Symbol", kWriteSymbol},
                                      {nullptr, 0},
                                      {L"ShiftJIS", kWriteShiftJIS},
                                      {L"PRC", kWritePRC},
                                      {L"Big5", kWriteBig5}};
    // UCS-2 is what a reader assumes: it is never written.
    if (encoding < 0 || encoding > 4 || kWords[encoding].text == nullptr)
        return EngineResult::kOk;
    return WriteStringAttribute(writer, L"Encoding", CWideString(kWords[encoding].text), kWords[encoding].location);
}

// Needs font.embeddedFont to be set, as it is dereferenced without a test; WriteContent checks it
// first. The output is a Base element with the name and style, then either FontFile for a program
// of its own or FontFileEx for a font inside a cluster.
int WriteEmbeddedFont(CXMLWriter* writer, const CXEKFont& font)
{
    const XEKFontNameRecord& record = *font.embeddedFont;
    if (writer->StartElement(L"EmbeddedFont") != EngineResult::kOk)
        return kEmbeddedStart;
    if (writer->StartElement(L"Base") != EngineResult::kOk)
        return kBaseStart;
    // A Base always carries a FontName: the record's own name when it has one, otherwise the
    // font's. The two cases have separate codes, so a failure tells which name was being written.
    int result = record.base.fontName.IsEmpty()
                     ? WriteStringAttribute(writer, L"FontName", font.fontName, kBaseFontName)
                     : WriteStringAttribute(writer, L"FontName", record.base.fontName, kBaseOwnName);
    if (result == EngineResult::kOk && !record.base.familyName.IsEmpty())
        result = WriteStringAttribute(writer, L"FamilyName", record.base.familyName, kBaseFamilyName);
    if (result == EngineResult::kOk && record.base.italic != 0)
        result = WriteFontElementIntAttribute(writer, L"Italic", record.base.italic, kBaseItalic);
    if (result == EngineResult::kOk && record.base.weight != 0)
        result = WriteFontElementIntAttribute(writer, L"Weight", record.base.weight, kBaseWeight);
    // One test serves all the attributes above, because each of them runs only while result is
    // still kOk.
    if (result != EngineResult::kOk)
        return result;
    if (writer->EndElement(L"Base") != EngineResult::kOk)
        return kBaseEnd;
    // What counts here is the part path, not the bytes in programData. SetProgram assigns a path
    // only when there is a resource folder and a part namer, so a record can hold a program and
    // still end in kNoProgram.
    if (record.cluster == nullptr) {
        if (record.fontFile.IsEmpty())
            return kNoProgram;
        // MakeRelative edits its argument in place. Working on a copy leaves the record untouched
        // and keeps the full path for the comparison below.
        CWideString path = record.fontFile;
        writer->MakeRelative(path);
        // A relative path is read against the folder of the resource part,
        // whatever the part's BaseLoc: one made relative to a BaseLoc folder
        // below it would name another part, so the path stays whole.
        const CWideString folder = font.GetResourceFolder();
        // The shortened path is tried out the way a reader would resolve it. If "a.ttf" joined to
        // the resource folder gives "/Doc_0/a.ttf" but the record says "/Doc_0/Res/a.ttf", the
        // full path is written. With no folder, or when the join fails, the relative form is kept.
        CWideString resolved = path;
        if (!folder.IsEmpty() && CombinePath(resolved, folder) && resolved != record.fontFile)
            path = record.fontFile;
        if (WriteTextElement(*writer, L"FontFile", path) != EngineResult::kOk)
            return kFontFile;
    } else {
        // The cluster may have been renumbered since the record was read (a
        // page copied into another document): the font names it as it is now.
        const int32_t clusterId = record.cluster->id != 0 ? record.cluster->id : record.fontFileEx.baseRef;
        // The live cluster id wins over the stored one: id 12 with baseRef 7 writes 12, and id 0
        // with baseRef 7 falls back to 7. If both are 0 there is nothing to refer to. Index counts
        // from 1, so 0 or less means no font was chosen in the cluster.
        if (clusterId == 0 || record.fontFileEx.index <= 0)
            return kNoProgram;
        if (writer->StartElement(L"FontFileEx") != EngineResult::kOk)
            return kFileExStart;
        // BaseRef is written with WriteLong, while the integer helper uses WriteInt, so the calls
        // are spelled out here.
        if (writer->StartAttribute(L"BaseRef") != EngineResult::kOk || writer->WriteLong(clusterId) != EngineResult::kOk ||
            writer->EndAttribute() != EngineResult::kOk)
            return kFileExBaseRef;
        result = WriteFontElementIntAttribute(writer, L"Index", record.fontFileEx.index, kFileExIndex);
        if (result != EngineResult::kOk)
            return result;
        if (writer->EndElement(L"FontFileEx") != EngineResult::kOk)
            return kFileExEnd;
    }
    return writer->EndElement(L"EmbeddedFont") == EngineResult::kOk ? EngineResult::kOk : kEmbeddedEnd;
}

int WriteDescriptor(CXMLWriter* writer, const XEKFontDescriptorRecord& descriptor, int32_t version)
{
    if (writer->StartElement(L"FontDescriptor") != EngineResult::kOk)
        return kDescriptorStart;
    int result = WriteFontElementBoolAttribute(writer, L"FixedPitch", descriptor.fixedPitch, kFixedPitch);
    if (result == EngineResult::kOk)
        result = WriteFontElementBoolAttribute(writer, L"Serif", descriptor.serif, kSerif);
    // WriteContent already lets a descriptor through at kXEKFormat11, but Italic needs a later
    // version. At exactly kXEKFormat11 the element therefore has FixedPitch and Serif only, and
    // later versions add Italic only when it is true.
    if (result == EngineResult::kOk && version > kXEKFormat11 && descriptor.italic)
        result = WriteFontElementBoolAttribute(writer, L"Italic", true, kDescriptorItalic);
    if (result != EngineResult::kOk)
        return result;
    return writer->EndElement(L"FontDescriptor") == EngineResult::kOk ? EngineResult::kOk : kDescriptorEnd;
}

} // namespace

// Opens and closes no element for the font itself, so the caller must have the start tag open. All
// attributes have to come before the first child element, as XML has no place for them afterwards;
// a new attribute belongs above the EmbeddedFont step.
int CXEKFontElement::WriteContent(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const auto& font = static_cast<const CXEKFont&>(Owner());
    int result = WriteId(writer);
    if (result != EngineResult::kOk)
        return Propagate(result, kWriteId);
    // A font without a name cannot be written. The ID has already gone to the writer by then, so
    // the caller must discard the output on this error.
    if (font.fontName.IsEmpty())
        return kNoName;
    result = WriteStringAttribute(writer, L"FontName", font.fontName, kWriteFontName);
    if (result == EngineResult::kOk && !font.familyName.IsEmpty())
        result = WriteStringAttribute(writer, L"FamilyName", font.familyName, kWriteFamilyName);
    if (result == EngineResult::kOk && font.italic != 0)
        result = WriteFontElementIntAttribute(writer, L"Italic", font.italic, kWriteItalic);
    if (result == EngineResult::kOk && font.weight != 0)
        result = WriteFontElementIntAttribute(writer, L"Weight", font.weight, kWriteWeight);
    // Only false is written; a missing attribute stands for true.
    if (result == EngineResult::kOk && !font.unicodeText)
        result = WriteFontElementBoolAttribute(writer, L"UnicodeText", false, kWriteUnicodeText);
    if (result == EngineResult::kOk && profile != kProfileA && version > kXEKFormat10)
        result = WriteEncoding(writer, font.encoding);
    if (result != EngineResult::kOk)
        return result;
    // Profile A insists on an embedded program and fails without a record, while other profiles
    // simply leave the element out.
    if (profile == kProfileA || font.embeddedFont != nullptr) {
        if (font.embeddedFont == nullptr)
            return kProgramRequired;
        result = WriteEmbeddedFont(writer, font);
        if (result != EngineResult::kOk)
            return result;
    }
    if (font.widthTable != nullptr) {
        if (writer->StartElement(L"WidthTable") != EngineResult::kOk)
            return kWidthTableStart;
        // The width table reports its own errors, so its result is passed on through Propagate
        // instead of being replaced by a bare location.
        result = font.widthTable->Save(writer, profile, version);
        if (result != EngineResult::kOk)
            return Propagate(result, kWidthTableContent);
        if (writer->EndElement(L"WidthTable") != EngineResult::kOk)
            return kWidthTableEnd;
    }
    if (version >= kXEKFormat11 && profile != kProfileA && font.fontDescriptor != nullptr)
        return WriteDescriptor(writer, *font.fontDescriptor, version);
    return EngineResult::kOk;
}

// Stores a private copy of the program, so the caller keeps its buffer and may release it after
// the call. A null context, null data or a size below 1 is refused before anything changes.
int CXEKFontElement::SetProgram(const XEKFontProgram* program)
{
    auto& font = static_cast<CXEKFont&>(Owner());
    CXEKDocContext* context = font.GetContext();
    if (context == nullptr || program == nullptr || program->data == nullptr || program->size < 1)
        return EngineResult::kInvalidArgument;
    // A font that had no program gets its record here, named after the font and pointing back to
    // it. It is attached and the font marked modified at once, so the record stays even if a later
    // step returns an error.
    if (font.embeddedFont == nullptr) {
        auto* record = new (std::nothrow) XEKFontNameRecord();
        if (record == nullptr)
            return Propagate(EngineResult::kOutOfMemory, kNoRecord);
        record->base.fontName = font.fontName;
        record->owner = &font;
        font.embeddedFont = record;
        SetModified();
    }
    XEKFontNameRecord& record = *font.embeddedFont;
    // A clustered font is written as a reference to its cluster and never through a file of its
    // own, so a separate program is refused.
    if (record.cluster != nullptr)
        return kProgramInCluster;
    // The copy is made before the cached face and the old program are touched, so running out of
    // memory leaves both usable.
    std::unique_ptr<uint8_t[]> copy(new (std::nothrow) uint8_t[size_t(program->size)]);
    if (!copy)
        return Propagate(EngineResult::kOutOfMemory, kProgramCopyFailed);
    std::memcpy(copy.get(), program->data, size_t(program->size));
    // A face opened from the old program reads it in place: it goes before
    // the program does, and the font is realised again from the new one.
    CXEKFontCache* cache = context->GetFontCache();
    if (cache != nullptr)
        cache->RemoveFont(&font);
    // The assignment frees the previous buffer, which is why the cache had to let go of the font
    // first. Data and size must change together.
    record.programData = std::move(copy);
    record.programSize = program->size;
    const CWideString folder = font.GetResourceFolder();
    // A name is made only for a record that has none. Replacing a program keeps the existing part
    // path.
    if (record.fontFile.IsEmpty() && !folder.IsEmpty() && context->GetPartNamer() != nullptr) {
        CWideString id;
        FormatInt(font.id, id);
        const int named =
            context->GetPartNamer()->NewFontPartName(folder, CWideString(program->fileType), id, record.fontFile);
        if (named != EngineResult::kOk)
            return named;
    }
    record.programDirty = true;
    if (cache != nullptr)
        cache->RegisterFont(&font);
    SetModified();
    return EngineResult::kOk;
}

// Has effect only on a font without an embedded record; otherwise the flag is left alone. Passing
// true also switches on embedding in the context, but passing false does not switch it off again.
// Both paths return 1, so the result does not tell whether the flag was taken.
int CXEKFontElement::SetEmbedOnSave(bool embed)
{
    auto& font = static_cast<CXEKFont&>(Owner());
    if (font.embeddedFont != nullptr)
        return 1;
    font.embedOnSave = embed;
    if (embed && font.GetContext() != nullptr)
        font.GetContext()->SetEmbedFonts(1);
    return 1;
}

// Null and empty names are refused because WriteContent fails on a font without a name. The base
// name in an embedded record is a separate copy and does not follow this change.
int CXEKFontElement::SetFontName(const wchar_t* name)
{
    if (name == nullptr || *name == 0)
        return EngineResult::kInvalidArgument;
    static_cast<CXEKFont&>(Owner()).fontName = name;
    SetModified();
    return EngineResult::kOk;
}

// Moves a character to a new code in the cluster's font and then in everything derived from it:
// the cached face and the width table. Works only for a font that lives in a cluster.
int CXEKFontElement::RecodeCharacter(uint32_t oldCode, uint32_t newCode)
{
    auto& font = static_cast<CXEKFont&>(Owner());
    if (font.embeddedFont == nullptr || font.embeddedFont->cluster == nullptr)
        return kFontElementNotClustered;
    CXEKFontFile* cluster = font.embeddedFont->cluster;
    // Checked before the remap so that a failure here leaves the cluster unchanged. The same call
    // is used after the remap to mark the cluster modified.
    if (cluster->EnsureElement() == nullptr)
        return EngineResult::kOutOfMemory;
    // The index picks this font among those in the cluster. If the remap fails, the cache and the
    // width table are not touched and still match the old codes.
    const int remapped = cluster->RemapCode(font.embeddedFont->fontFileEx.index, oldCode, newCode);
    if (remapped != EngineResult::kOk)
        return Propagate(remapped, kRemapFailed);
    cluster->EnsureElement()->SetModified();
    // Glyphs drawn under the old codes may be kept with the face: it is
    // opened again.
    if (CXEKFontCache* cache = font.GetContext() != nullptr ? font.GetContext()->GetFontCache() : nullptr) {
        cache->RemoveFont(&font);
        cache->RegisterFont(&font);
    }
    // Widths are looked up by character code, so the entry has to move along with the glyph.
    if (font.widthTable != nullptr)
        font.widthTable->RecodeEntry(oldCode, newCode);
    // The cluster and the font are separate elements, and each needs its own mark.
    SetModified();
    return EngineResult::kOk;
}
