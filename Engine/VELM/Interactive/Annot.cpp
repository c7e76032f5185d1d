/*
 * Checks an annotation after load, answers reads of it, and edits, moves and writes it through a
 * companion element. The annotation holds the data; the companion keeps no copy and works on its
 * owner's fields, so a change made through the editor is what the next read or write sees. Both
 * share the optional gallery, whose content counts according to the annotation's type: a signature
 * number for a stamp, a part path for an attachment. Loading turns that path into a whole one, and
 * writing makes a copy of it relative again.
 */
#include "Engine/VELM/Interactive/Annot.h"

#include <cstdio>
#include <iterator>
#include <memory>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Interactive/UnitParts.h"
#include "Engine/VELM/PageContent/IdObject.h"
#include "Engine/VELM/PageContent/Resources/ResourcePart.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

// Under this profile Write leaves out Associate and CustomInfomation; an attachment is written
// under kAnnotProfileFull alone.
constexpr int32_t kAnnotProfileA = 1;
constexpr int32_t kAnnotProfileFull = 16;
// Units sit in a cluster of a part, controls a little deeper.
constexpr int kMaxPartDepth = 8;

// The Res part the node was read from, up its parents; null for a node
// outside one.
CXEKResourcePart* ResourcePartOf(const CXEKNode* node)
{
    // The search starts at the parent, so the node itself is not tested, and it ends after eight
    // ancestors: a part that is the ninth one up gives null.
    CXEKNode* parent = node->GetParent();
    for (int depth = 0; parent != nullptr && depth < kMaxPartDepth; ++depth, parent = parent->GetParent())
        if (auto* part = dynamic_cast<CXEKResourcePart*>(parent))
            return part;
    return nullptr;
}

} // namespace

CXEKAnnot::CXEKAnnot() { XEKRegisterUnitParts(); }

int CXEKAnnot::FinishLoad()
{
    // The log names the unit the annotation belongs to.
    const auto* unit = dynamic_cast<const CXEKIdObject*>(GetParent());
    const int unitId = unit != nullptr ? unit->id : 0;
    // The creator is tested first, so an annotation lacking both creator and date reports
    // kNoCreator. Either failure returns before the gallery gets its parent and whole path.
    if (creator.IsEmpty()) {
        XEKReportModelError(this, kNoCreator, nullptr, unitId);
        return kNoCreator;
    }
    if (lastModDate.IsEmpty()) {
        XEKReportModelError(this, kNoModDate, nullptr, unitId);
        return kNoModDate;
    }
    if (galleries != nullptr) {
        galleries->attachment.SetParent(this);
        // The attached part is named relative to the Res part's folder;
        // copying and gathering parts need the whole path.
        CXEKResourcePart* part = ResourcePartOf(this);
        if (part != nullptr && !galleries->attachment.GetPath().IsEmpty())
            galleries->attachment.ResolvePath(part->GetPartFolder());
    }
    return EngineResult::kOk;
}

void CXEKAnnot::CollectPartPaths(std::vector<CWideString>& paths) const
{
    // The type is not consulted: a stored path is reported even when the annotation is not an
    // attachment.
    if (galleries != nullptr && !galleries->attachment.GetPath().IsEmpty())
        paths.push_back(galleries->attachment.GetPath());
}

CWideString CXEKAnnot::FormatModDate(std::time_t time)
{
    std::tm parts{};
    // A time that cannot be converted gives an empty string, which Write later refuses as a
    // missing date.
    if (gmtime_r(&time, &parts) == nullptr)
        return CWideString();
    // Books store the fields blank-padded, and readers compare them as
    // text: keep the form.
    wchar_t text[64];
    // tm counts years from 1900 and months from 0. 5 March 2024, 07:08:09 UTC has tm_year 124 and
    // tm_mon 2, and becomes "2024- 3- 5T 7: 8: 9".
    std::swprintf(text, std::size(text), L"%4d-%2d-%2dT%2d:%2d:%2d", parts.tm_year + 1900, parts.tm_mon + 1,
                  parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    return CWideString(text);
}

const wchar_t* CXEKAnnot::TypeWord(int32_t type)
{
    return XEKEnumWordOf(type, XEKWords::kAnnotType, std::size(XEKWords::kAnnotType));
}

CXEKElement* CXEKAnnot::GetElement() { return EnsureElement(); }

CXEKAnnotElement* CXEKAnnot::EnsureElement() { return EnsureCompanion<CXEKAnnotElement>(); }

void* CXEKAnnot::QueryInterface(int id)
{
    switch (id) {
    case 0:
        return this;
    case kXEKIIDAnnot:
        // The cast matters: with two base classes the interface may sit at another address than
        // the object, and a void pointer no longer carries the type that would adjust it.
        return static_cast<IXEKAnnot*>(this);
    case kXEKIIDAnnotEditor: {
        CXEKAnnotElement* element = EnsureElement();
        return element != nullptr ? static_cast<IXEKAnnotEditor*>(element) : nullptr;
    }
    default:
        return nullptr;
    }
}

int CXEKAnnot::GetFlagBit(int bit) const
{
    // Valid bits are 0 to 4; others read as 0 and never reach the shift. With flag 5 (binary 101),
    // bit 2 gives 1 and bit 1 gives 0.
    if (bit < 0 || bit >= kFlagBits)
        return 0;
    return (flag >> bit) & 1;
}

int32_t CXEKAnnot::GetSignature() const
{
    // A gallery outlives a change of type, so a number left from a stamp has to read as 0 under
    // another type.
    return type == kTypeStamp && galleries != nullptr ? galleries->signature : 0;
}

void CXEKAnnotElement::SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy)
{
    CXEKAnnot& annot = Annot();
    if (XEKGalleryRecord* gallery = annot.galleries) {
        // Only positive numbers are translated. Without a context or an ID map the number stays as
        // it was.
        if (annot.type == CXEKAnnot::kTypeStamp && gallery->signature > 0) {
            // The signature is known under its unit ID, which the copy may
            // renumber.
            if (const CXEKIDMap* map = context != nullptr ? context->GetIDMap() : nullptr)
                gallery->signature = map->Translate(gallery->signature);
        } else if (annot.type == CXEKAnnot::kTypeAttachment) {
            if (CXEKPartRefData* data = gallery->attachment.EnsureElement())
                data->SetContext(context, copy);
        }
    }
    CXEKElement::SetContext(context, copy);
}

void* CXEKAnnotElement::QueryInterface(int id)
{
    // The companion answers for its editor itself; other IDs go to the annotation, so ID 0 yields
    // the annotation and not this element.
    if (id == kXEKIIDAnnotEditor)
        return static_cast<IXEKAnnotEditor*>(this);
    return Annot().QueryInterface(id);
}

void CXEKAnnotElement::Touched()
{
    Annot().lastModDate = CXEKAnnot::FormatModDate(std::time(nullptr));
    SetModified();
}

namespace {

// A null text clears the field. For the creator that means Write fails with kNoCreator until a new
// one is set.
void AssignText(CWideString& field, const wchar_t* text)
{
    if (text != nullptr)
        field = text;
    else
        field = CWideString();
}

} // namespace

void CXEKAnnotElement::SetCreator(const wchar_t* text)
{
    AssignText(Annot().creator, text);
    Touched();
}

void CXEKAnnotElement::SetType(int32_t type)
{
    // Any number is accepted here; one without a word fails only in Write. The gallery is kept as
    // it is.
    Annot().type = type;
    Touched();
}

void CXEKAnnotElement::SetRemark(const wchar_t* text)
{
    AssignText(Annot().remark, text);
    Touched();
}

void CXEKAnnotElement::SetAssociate(const wchar_t* text)
{
    AssignText(Annot().associate, text);
    Touched();
}

void CXEKAnnotElement::SetFlagBit(int bit, bool value)
{
    if (bit < 0 || bit >= CXEKAnnot::kFlagBits)
        return;
    // Clearing bit 1 of flag 3 uses mask 2 and leaves 1. The change is marked with SetModified
    // alone, so unlike the other setters this one keeps the modification date.
    const int32_t mask = int32_t(1) << bit;
    int32_t& flag = Annot().flag;
    flag = value ? (flag | mask) : (flag & ~mask);
    SetModified();
}

int CXEKAnnotElement::SetSignature(int32_t number)
{
    CXEKAnnot& annot = Annot();
    // The type must already be stamp, so SetType comes before this call. Zero is refused because
    // it stands for "no signature" in GetSignature and Write.
    if (annot.type != CXEKAnnot::kTypeStamp || number == 0)
        return EngineResult::kFailed;
    if (annot.galleries == nullptr) {
        // The gallery is made on first use and belongs to the annotation, whose destructor deletes
        // it. It gets the same parent that FinishLoad gives a loaded one.
        annot.galleries = new (std::nothrow) XEKGalleryRecord();
        if (annot.galleries == nullptr)
            return EngineResult::kOutOfMemory;
        annot.galleries->attachment.SetParent(&annot);
    }
    annot.galleries->signature = number;
    Touched();
    return EngineResult::kOk;
}

int CXEKAnnotElement::Write(CXMLWriter* writer, int32_t profile, int32_t)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKAnnot& annot = Annot();
    // The word is looked up before any output, so an unknown type leaves the writer untouched.
    // Missing creator or date is found later, after earlier attributes have gone out.
    const wchar_t* word = CXEKAnnot::TypeWord(annot.type);
    if (word == nullptr)
        return kNoTypeWord;
    if (writer->StartAttribute(L"Type") != 0 || writer->WriteTextW(word, -1, 0) != 0 || writer->EndAttribute() != 0)
        return kWriteType;
    if (annot.creator.IsEmpty())
        return CXEKAnnot::kNoCreator;
    if (WriteTextAttribute(*writer, L"Creator", annot.creator) != 0)
        return kWriteCreator;
    if (WriteIntAttribute(*writer, L"Flag", annot.flag) != 0)
        return kWriteFlag;
    if (annot.lastModDate.IsEmpty())
        return CXEKAnnot::kNoModDate;
    if (WriteTextAttribute(*writer, L"LastModDate", annot.lastModDate) != 0)
        return kWriteModDate;
    // Child elements start here, so any new attribute must be written above this point. Empty
    // texts produce no element.
    if (!annot.remark.IsEmpty() && WriteTextElement(*writer, L"Remark", annot.remark) != 0)
        return kWriteRemark;
    if (profile != kAnnotProfileA) {
        if (!annot.associate.IsEmpty() && WriteTextElement(*writer, L"Associate", annot.associate) != 0)
            return kWriteAssociate;
        if (!annot.customInfomation.IsEmpty() &&
            WriteTextElement(*writer, L"CustomInfomation", annot.customInfomation) != 0)
            return kWriteCustomInfomation;
    }
    const XEKGalleryRecord* gallery = annot.galleries;
    if (gallery == nullptr)
        return EngineResult::kOk;
    // The two flags need different types and so cannot both be true; that is why the else branch
    // below can assume an attachment.
    const bool signature = annot.type == CXEKAnnot::kTypeStamp && gallery->signature != 0;
    const bool attachment = annot.type == CXEKAnnot::kTypeAttachment && !gallery->attachment.GetPath().IsEmpty() &&
                            profile == kAnnotProfileFull;
    // Leaving here avoids an empty Galleries element, for instance for an attachment under a
    // profile other than 16.
    if (!signature && !attachment)
        return EngineResult::kOk;
    if (writer->StartElement(L"Galleries") != 0)
        return kWriteGalleriesStart;
    if (signature) {
        if (writer->StartElement(L"Signature") != 0 || writer->WriteInt(gallery->signature) != 0 ||
            writer->EndElement(L"Signature") != 0)
            return kWriteSignature;
    } else {
        // MakeRelative changes its argument, so it works on a copy and the annotation keeps the
        // whole path for gathering and copying parts.
        CWideString path = gallery->attachment.GetPath();
        writer->MakeRelative(path);
        if (WriteTextElement(*writer, L"Attachment", path) != 0)
            return kWriteAttachment;
    }
    if (writer->EndElement(L"Galleries") != 0)
        return kWriteGalleriesEnd;
    return EngineResult::kOk;
}
