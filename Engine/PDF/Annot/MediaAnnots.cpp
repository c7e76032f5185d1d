/*
 * Fills the fields of file attachment, sound, movie and screen annotations from their
 * dictionaries. Each Read first lets its base class store the dictionary and read the shared keys,
 * then follows the subtype's own entries, giving up early where a dictionary or stream it needs is
 * missing. Attachments and sounds build on the markup base, movies and screens on the plain
 * annotation. Sounds apart, they pass a file specification to DPKReadFileSpec to fill m_file.
 */
#include "Engine/PDF/Annot/MediaAnnots.h"

#include "Engine/PDF/Graphics/StreamAccess.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfArray.h"
#include "Engine/PDF/Object/PdfDict.h"

namespace {

constexpr const char* kAttachmentIcons[] = {"PushPin", "Graph", "Paperclip", "Tag"};
constexpr const char* kSoundIcons[] = {"Speaker", "Mic"};
constexpr const char* kSoundEncodings[] = {"Raw", "Signed", "muLaw", "ALaw"};

// The dictionary under key; null for another kind.
const CDPKDict* DictEntry(const CDPKDict* dict, const char* key, CDPKValue& holder)
{
    // Null in gives null out, so calls can be nested without checks between them. The result is
    // taken from the holder, which must stay alive and unchanged while the result is used.
    if (dict == nullptr)
        return nullptr;
    dict->Get(holder, key);
    return holder.GetDict();
}

} // namespace

void* CDPKFileAttachmentAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceFileAttachment)
        return static_cast<IDPKFileAttachmentAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

void CDPKFileAttachmentAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    DPKReadNameCode(*dict, DPKNames::Name, kAttachmentIcons, m_icon);
    CDPKValue holder;
    if (const CDPKDict* spec = DictEntry(dict, DPKNames::FS, holder); spec != nullptr)
        DPKReadFileSpec(*spec, m_file);
}

void* CDPKSoundAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceSound)
        return static_cast<IDPKSoundAnnotation*>(this);
    return CDPKMarkupBase::QueryInterface(id);
}

void CDPKSoundAnnot::Read(const CDPKValue& dictionary)
{
    CDPKMarkupBase::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    DPKReadNameCode(*dict, DPKNames::Name, kSoundIcons, m_icon);
    CDPKValue sound;
    dict->Get(sound, DPKNames::Sound);
    // The icon is already stored here; without a stream only the sound format keeps its initial
    // values.
    if (!sound.IsStream())
        return;
    // Rate, channels, bits and encoding are entries of the sound stream's own dictionary, not of
    // the annotation's.
    CDPKValue streamDict;
    DPKStreamDict(streamDict, sound);
    const CDPKDict* s = streamDict.GetDict();
    if (s == nullptr)
        return;
    CDPKValue value;
    s->Get(value, DPKNames::R);
    // The rate can be any number, while C and B below must be integers.
    if (value.IsNumber())
        m_rate = value.GetNumber();
    s->Get(value, DPKNames::C);
    if (value.IsInteger())
        m_channels = value.GetInteger();
    s->Get(value, DPKNames::B);
    if (value.IsInteger())
        m_bits = value.GetInteger();
    DPKReadNameCode(*s, DPKNames::E, kSoundEncodings, m_encoding);
}

void* CDPKMovieAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceMovie)
        return static_cast<IDPKMovieAnnotation*>(this);
    return CDPKAnnotation::QueryInterface(id);
}

bool CDPKMovieAnnot::GetPoster(__DPK_POSTERINFO* poster)
{
    // The poster argument may be null; its image is only cleared, and the answer is the flag read
    // from Poster.
    if (poster != nullptr)
        poster->image = nullptr;
    return m_poster;
}

void CDPKMovieAnnot::Read(const CDPKValue& dictionary)
{
    CDPKAnnotation::Read(dictionary);
    const CDPKDict* dict = m_dictionary.GetDict();
    if (dict == nullptr)
        return;
    // The base is not CDPKMarkupBase, which would have read T, so the title is read here. It comes
    // before the Movie check and is kept even without that dictionary.
    m_title = DPKReadTextEntry(*dict, DPKNames::T);
    // Separate from the holder used for F, because movie is still read after that one is filled.
    CDPKValue movieHolder;
    const CDPKDict* movie = DictEntry(dict, DPKNames::Movie, movieHolder);
    if (movie == nullptr)
        return;
    CDPKValue holder;
    if (const CDPKDict* spec = DictEntry(movie, DPKNames::F, holder); spec != nullptr)
        DPKReadFileSpec(*spec, m_file);
    CDPKValue value;
    movie->Get(value, DPKNames::Rotate);
    if (value.IsInteger())
        m_rotation = value.GetInteger();
    movie->Get(value, DPKNames::Aspect);
    if (const CDPKArray* aspect = value.GetArray(); aspect != nullptr) {
        // All or nothing: [320 240] gives 320 and 240, while [320 1.5] drops the 320 again and
        // stores an empty list.
        std::vector<int> numbers;
        for (int i = 0; i < aspect->GetCount(); ++i) {
            CDPKValue element;
            aspect->GetAt(element, i);
            if (!element.IsInteger()) {
                numbers.clear();
                break;
            }
            numbers.push_back(element.GetInteger());
        }
        m_aspect = std::move(numbers);
    }
    movie->Get(value, DPKNames::Poster);
    if (value.IsBool())
        m_poster = value.GetBool();
}

void* CDPKScreenAnnot::QueryInterface(int id)
{
    if (id == kDPKAnnotInterfaceScreen)
        return static_cast<IDPKScreenAnnotation*>(this);
    return CDPKAnnotation::QueryInterface(id);
}

void CDPKScreenAnnot::Read(const CDPKValue& dictionary)
{
    CDPKAnnotation::Read(dictionary);
    // The action's rendition, its media clip and the clip's data.
    CDPKValue a;
    CDPKValue r;
    CDPKValue c;
    CDPKValue d;
    // Each level has its own holder, since the dictionary found in one is read to fill the next.
    // The innermost call, for A, runs first; if any step finds no dictionary, null passes through
    // the outer calls and m_file is left alone.
    const CDPKDict* spec =
        DictEntry(DictEntry(DictEntry(DictEntry(m_dictionary.GetDict(), DPKNames::A, a), DPKNames::R, r), DPKNames::C, c),
                  DPKNames::D, d);
    if (spec != nullptr)
        DPKReadFileSpec(*spec, m_file);
}
