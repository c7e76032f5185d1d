/*
 * Registers font faces by family and resolves family names to them. ApplyFontFace gathers the
 * declarations of one parsed block into a group, turns its src urls into package items and passes
 * both to ResolveFontFaces. That function finds or makes the family in the host's map, then a face
 * whose italics and weight agree, and settles the face's files: the given ones, or those of a
 * sibling. The registry owns families and faces; groups hold plain pointers.
 */
#include "Engine/EPUB/Style/FontFaces.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "Engine/EPUB/PackageRecords.h"
#include "Engine/EPUB/Style/CssDeclarations.h"
#include "Engine/EPUB/Style/CssParser.h"
#include "Engine/EPUB/Style/CssValues.h"
#include "Engine/EPUB/Style/IEPKStyleHost.h"
#include "Engine/EPUB/Style/Style.h"
#include "Engine/EPUB/Vocabulary.h"
#include "Engine/EPUB/XmlPart.h"

namespace {

constexpr int kItalic = 2;
constexpr int kNormalWeight = 400;
constexpr int kBoldSide = 600;
constexpr int kCollapseNames = 1;

// What counts is italic against anything else: unset, normal and oblique (0, 1 and 3) agree with
// one another.
bool ItalicsAgree(int faceStyle, int requested) { return (faceStyle == kItalic) == (requested == kItalic); }

// An unset weight (0) and 400 are interchangeable; other weights must be equal, so 500 does not
// match 400.
bool WeightsAgree(int faceWeight, int requested)
{
    return faceWeight == requested || (faceWeight == 0 && requested == kNormalWeight) ||
           (faceWeight == kNormalWeight && requested == 0);
}

// Weights above 600 count as bold; an unset weight does not.
bool SameSide(int a, int b) { return (a > kBoldSide) == (b > kBoldSide); }

int GenericOf(const CWideString& name)
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    int id = 0;
    if (vocabulary == nullptr || !vocabulary->FindValue(EPKValueMap::kGenericFontFamily, EPKRangeOf(name.GetString()), id))
        return 0;
    return id;
}

// Whether collapsing would leave the name as it is: no blank, control
// character, soft hyphen or early end in it.
bool IsCollapsed(const CWideString& name)
{
    const wchar_t* text = name.GetString();
    for (int i = 0; i < name.GetLength(); ++i) {
        // The cast keeps a negative wchar_t from passing as a control character. Even one ordinary
        // space fails the test, so "Times New Roman" takes the copying path.
        const uint32_t c = static_cast<uint32_t>(text[i]);
        if (c <= 32 || c == 0x00AD)
            return false;
    }
    return true;
}

// The registry's name of a family: inner runs of blanks become one space, a
// leading run goes, so names written with odd spacing meet.
CWideString CollapsedName(const CWideString& name)
{
    std::vector<wchar_t> buffer(name.GetString(), name.GetString() + name.GetLength());
    buffer.push_back(0);
    const int length = CollapseWhiteSpace(buffer.data(), kCollapseNames, nullptr);
    buffer.resize(static_cast<size_t>(length));
    buffer.push_back(0);
    return CWideString(buffer.data());
}

EPKFontFace* FindFace(EPKFontFamily& family, int style, int weight)
{
    for (const auto& face : family.Faces) {
        if (ItalicsAgree(face->FontStyle, style) && WeightsAgree(face->Weight, weight))
            return face.get();
    }
    return nullptr;
}

// Takes the first face with files on the same side of 600 that also agrees on italics, else the
// first such face whatever its slant. For an italic 700 request an upright 700 is lent, while an
// italic 400 is passed over. The asking face has no sources and so skips itself.
const EPKFontFace* FindLender(const EPKFontFamily& family, int style, int weight)
{
    const EPKFontFace* sameSide = nullptr;
    for (const auto& face : family.Faces) {
        if (face->Sources.empty() || !SameSide(face->Weight, weight))
            continue;
        if (ItalicsAgree(face->FontStyle, style))
            return face.get();
        if (sameSide == nullptr)
            sameSide = face.get();
    }
    return sameSide;
}

} // namespace

void ResolveFontFaces(IEPKStyleHost* host, EPKFontGroup* group, const std::vector<EPKManifestItem*>* sources,
                      bool front)
{
    if (host == nullptr || group == nullptr)
        return;
    // Noted before the loop, which itself adds faces; testing the list inside would keep the first
    // family's face and drop the others.
    const bool startedEmpty = group->Faces.empty();
    EPKFontFamilies& families = host->FontFamilies();
    for (const CWideString& written : group->Families) {
        try {
            const int generic = GenericOf(written);
            // Most names are written plainly: those are looked up as they
            // are, without a collapsed copy.
            const bool plain = IsCollapsed(written);
            const CWideString collapsed = plain ? CWideString() : CollapsedName(written);
            const CWideString& name = plain ? written : collapsed;
            auto& slot = families[name];
            // The map holds a null slot for a new name, and also for one whose allocation failed
            // earlier, so both are filled here.
            if (!slot) {
                slot = std::make_unique<EPKFontFamily>();
                slot->Name = name;
            }
            EPKFontFamily& family = *slot;
            EPKFontFace* face = FindFace(family, group->FontStyle, group->Weight);
            if (face == nullptr) {
                auto made = std::make_unique<EPKFontFace>();
                made->Id = host->NextSequenceId();
                // Borrowed from the family's own string; the registry holds the family by pointer,
                // so changes to the map do not move it.
                made->FamilyName = family.Name.GetString();
                made->Generic = generic;
                made->FontStyle = group->FontStyle;
                made->Weight = group->Weight;
                made->Family = &family;
                face = made.get();
                family.Faces.push_back(std::move(made));
            }
            if (startedEmpty)
                group->Faces.push_back(face);
            // A given list wins even when empty and then clears files stored earlier, whereas
            // HasSources below stays set.
            if (sources != nullptr) {
                face->Sources = *sources;
            } else if (face->Sources.empty() && family.Faces.size() >= 2) {
                const EPKFontFace* lender = FindLender(family, group->FontStyle, group->Weight);
                if (lender != nullptr)
                    face->Sources = lender->Sources;
            }
            if (!face->HasSources && !face->Sources.empty())
                face->HasSources = true;
            // Each insertion goes ahead of the last: a list holding X, resolved for families A and
            // B, ends as B, A, X.
            if (front && !group->Faces.empty() && group->Faces.front() != face)
                group->Faces.insert(group->Faces.begin(), face);
        } catch (const std::bad_alloc&) {
            // That family is skipped; the others are still resolved.
        }
    }
}

void CEPKCssParser::ApplyFontFace()
{
    const CEPKVocabulary* vocabulary = EPKGetVocabulary();
    if (Host == nullptr || vocabulary == nullptr)
        return;
    try {
        // Carries the request into ResolveFontFaces; the face pointers it collects go away with
        // it, while the faces stay in the host's registry.
        EPKFontGroup group;
        std::vector<CWideString> paths;
        std::vector<EPKManifestItem*> sources;
        for (const EPKDeclaration& declaration : Declarations) {
            // A block that begins with an empty declaration registers nothing.
            if (declaration.Name.IsEmpty())
                break;
            int id = 0;
            switch (vocabulary->FindProperty(declaration.Name)) {
            case EPKProperty::kFontFamily:
                ParseFontFamilyList(declaration.Value, group.Families);
                break;
            case EPKProperty::kFontWeight:
                if (!declaration.Value.IsEmpty() &&
                    vocabulary->FindValue(EPKValueMap::kFontWeight, declaration.Value, id))
                    group.Weight = id;
                break;
            case EPKProperty::kFontStyle:
                if (!declaration.Value.IsEmpty() && vocabulary->FindValue(EPKValueMap::kFontStyle, declaration.Value, id))
                    group.FontStyle = id;
                break;
            case EPKProperty::kSrc: {
                CWideString text;
                // ResolveCssUrls clears both vectors first, so a later src replaces the files of
                // an earlier one.
                if (RangeToString(declaration.Value, text))
                    ResolveCssUrls(Host, SheetName != nullptr ? SheetName->GetString() : nullptr, text, paths,
                                   sources, EPKMediaKind::kFont);
                break;
            }
            default:
                break;
            }
        }
        // Tests paths, not sources: a url whose file has no package item still registers its
        // faces, with an empty file list.
        if (!paths.empty() && !group.Families.empty())
            ResolveFontFaces(Host, &group, &sources, false);
    } catch (const std::bad_alloc&) {
        // The block registers what it had.
    }
}
