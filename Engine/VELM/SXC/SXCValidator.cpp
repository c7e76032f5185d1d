/*
 * Checks the start, text and end events of a document against a schema and passes what fits to the
 * builder and the store. m_frames holds the path of open elements and groups above an empty base
 * frame, and Open and Close move the builder's stack in step with it. StartElement finds a place
 * for the name, closing finished groups and opening new ones on the way; EndElement closes back to
 * the element and lets AfterEnd advance the groups around it. StartDocument must come first, as it
 * sets up the base frame that StartElement reads.
 */
#include "Engine/VELM/SXC/SXCValidator.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "Engine/VELM/SXC/SXCSchema.h"
#include "Engine/VELM/SXC/SXCStructureBuilder.h"
#include "Engine/VELM/SXC/SXCValueStore.h"
#include "Engine/VELM/XML/XmlText.h"

namespace {

// Relies on the group kinds standing next to each other in the enumeration; a kind put between
// them would count as a group.
bool IsGroup(const SXCDecl* d) { return d != nullptr && d->kind >= kSXCSequence && d->kind <= kSXCAll; }

} // namespace

CSXCValidator::CSXCValidator(const CSXCSchemaRef* schema, CSXCStructureBuilder* builder, CSXCValueStore* store)
    : m_schema(schema), m_builder(builder), m_store(store)
{
}

void CSXCValidator::Report(const char* message, const wchar_t* text, size_t length)
{
    if (m_reported)
        return;
    m_reported = true;
    // Written as UTF-8 bytes: wide output to a byte-oriented stdout would
    // be lost.
    std::string line(message);
    if (!AppendWideAsUTF8(line, text, length))
        line.append("?");
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// m_failed also ends the matching: later events only report and clear m_complete.
void CSXCValidator::Reject()
{
    m_failed = true;
    m_complete = false;
}

void CSXCValidator::StartDocument(const char*)
{
    m_reported = false;
    m_text.clear();
    // m_failed keeps the other handlers away from the null pointers, since each tests it before
    // using them.
    if (m_schema == nullptr || m_schema->Schema() == nullptr || m_builder == nullptr || m_store == nullptr) {
        m_failed = true;
        return;
    }
    m_frames.resize(std::max<size_t>(m_frames.size(), 1));
    m_frames[0] = Frame{};
    m_top = 1;
    m_failed = m_complete = false;
}

bool CSXCValidator::Open(const SXCDecl* decl)
{
    // m_top counts the base frame too, so at 257 there are 256 open declarations and the next one
    // is refused.
    if (m_top > kMaxDepth)
        return false;
    const Frame& top = m_frames[m_top - 1];
    const SXCDecl* owner = decl;
    // Text inside a group of a mixed element is the element's text, so the group takes the owner
    // from the frame below, through nested groups as well.
    if (top.textOwner != nullptr && top.textOwner->mixed && decl->kind != kSXCElement)
        owner = top.textOwner;
    // Growth may move the frames, so top must not be used from here on.
    if (m_frames.size() <= m_top)
        m_frames.emplace_back();
    Frame& frame = m_frames[m_top++];
    frame.decl = decl;
    frame.textOwner = owner;
    frame.count = frame.index = 0;
    frame.seen.clear();
    m_builder->Open(decl);
    return true;
}

// The builder goes first: if it cannot encode the node it keeps it open, and the frame must then
// stay too, or the two stacks would drift apart.
bool CSXCValidator::Close(bool discard)
{
    if (!m_builder->Close(discard))
        return false;
    --m_top;
    return true;
}

// terminate ends one stored value. In a mixed element of a text type each child's start and the
// element's end do so: text a, a child, then text c gives two values, and a child right after the
// start tag gives an empty one.
bool CSXCValidator::FlushText(const SXCDecl* owner, bool terminate)
{
    if (owner == nullptr)
        return true;
    // A value of a type other than text must be there: the decoder reads
    // one for every place where text may stand.
    if (terminate && m_text.empty() && owner->valueType < 4)
        return false;
    if (!m_text.empty())
        m_store->Record(owner, m_text.data(), m_text.size());
    m_text.clear();
    if (terminate)
        m_store->Terminate(owner);
    return true;
}

void CSXCValidator::Characters(const wchar_t* text, int32_t length)
{
    // m_failed is also set once the root has closed, so characters arriving after that clear
    // m_complete and take back the acceptance.
    if (!m_failed && m_top > 1) {
        if (text == nullptr || length <= 0)
            return;
        const SXCDecl* owner = m_frames[m_top - 1].textOwner;
        // Pieces of text are only joined here; FlushText stores them as one value at the next tag.
        if (owner != nullptr && (owner->mixed || !owner->HasParticles())) {
            if (!AppendWideAsUTF8(m_text, text, static_cast<size_t>(length)))
                Reject();
            return;
        }
        // White space between children is dropped; other text has no place
        // in the structure and would be lost.
        for (int32_t i = 0; i < length; ++i) {
            if (text[i] != L' ' && text[i] != L'\t' && text[i] != L'\n' && text[i] != L'\r') {
                Reject();
                return;
            }
        }
        return;
    }
    Report("\ninvalidate characters found: ", text, text != nullptr && length > 0 ? static_cast<size_t>(length) : 0);
    m_complete = false;
}

void CSXCValidator::StartElement(const wchar_t*, const wchar_t* localName, const wchar_t* qName,
                                 CSXCAttributes& attributes)
{
    const wchar_t* name = localName != nullptr ? localName : qName;
    if (name == nullptr)
        name = L"";
    if (m_failed) {
        Report("\ninvalidate node found in startElement: ", name, std::wcslen(name));
        m_complete = false;
        return;
    }
    const SXCDecl* owner = m_frames[m_top - 1].textOwner;
    // The text ahead of the child is stored first, because Match puts other declarations on top.
    if (!FlushText(owner, owner != nullptr && owner->mixed) || !Match(name)) {
        Reject();
        return;
    }
    // The attributes must be matched while the element is still on top; DescendRequired may open
    // groups above it.
    if (!MatchAttributes(attributes) || !DescendRequired(m_frames[m_top - 1].decl))
        Reject();
}

bool CSXCValidator::MatchAttributes(CSXCAttributes& attributes)
{
    const SXCDecl* d = m_frames[m_top - 1].decl;
    if (d->attributes.empty())
        return true;
    int32_t matchedOptional = 0;
    for (int32_t j = 0; j < attributes.Count(); ++j) {
        const wchar_t* name = attributes.NameAt(j);
        const auto found =
            std::find_if(d->attributes.begin(), d->attributes.end(), [&](const SXCDecl* a) { return a->name == name; });
        if (found == d->attributes.end())
            continue;
        const SXCDecl* a = *found;
        m_builder->AddLeaf(a);
        if (a->IsOptional())
            ++matchedOptional;
        const char* value = attributes.ValueUTF8At(j);
        const size_t length = std::strlen(value);
        if (length == 0 && !IsSXCTextType(a->valueType))
            return false;
        m_store->Record(a, value, length);
        m_store->Terminate(a);
    }
    const int32_t required = d->AttributeCount() - d->OptionalAttributeCount();
    // 2 required and 1 matched optional attribute call for at least 3. Undeclared attributes are
    // in Count() as well, so this is only a first test; the builder looks for each required one
    // when the element closes.
    return attributes.Count() >= required + matchedOptional;
}

// Tries the top frame and, if the name has no place there, closes the group and tries its parent.
// An open element ends the climb, because only its own end tag may close it.
bool CSXCValidator::Match(std::wstring_view name)
{
    if (m_top == 1) {
        const SXCDecl* root = m_schema->Schema()->FindRoot(name);
        return root != nullptr && Open(root);
    }
    for (;;) {
        const Frame& t = m_frames[m_top - 1];
        const SXCDecl* d = t.decl;
        if (d != nullptr && d->HasParticles()) {
            // Elements and sequences resume at index, so earlier particles cannot come back; the
            // members of a choice or an all group may come in any order.
            const int32_t start = d->kind == kSXCElement || d->kind == kSXCSequence ? t.index : 0;
            if (Search(m_top - 1, name, start) != nullptr)
                return true;
        }
        if (!IsGroup(d))
            return false;
        // The group is finished: what follows belongs to its parent.
        if (!Close(false))
            return false;
    }
}

// Goes depth first: a group is opened on trial, searched inside, and dropped with its builder node
// if the name is not in it. A hit leaves the groups on the way open with the element on top. The
// frame is passed by number and looked up again afterwards because Open can move m_frames.
// Required particles that are skipped come to light only when the builder encodes the node.
const SXCDecl* CSXCValidator::Search(size_t frame, std::wstring_view name, int32_t start)
{
    const SXCDecl* d = m_frames[frame].decl;
    for (int32_t i = start; i < d->ParticleCount(); ++i) {
        const SXCDecl* p = d->particles[static_cast<size_t>(i)];
        const SXCDecl* hit = nullptr;
        if (p->kind == kSXCElement) {
            if (p->name != name || !Open(p))
                continue;
            hit = p;
        } else if (IsGroup(p)) {
            if (!Open(p))
                continue;
            hit = Search(m_top - 1, name, 0);
            if (hit == nullptr) {
                Close(true);
                continue;
            }
        } else {
            continue;
        }
        Frame& f = m_frames[frame];
        // Another particle starts a new count, while a repeat of the same one carries on.
        if (i != f.index) {
            f.count = 0;
            f.index = i;
        }
        return hit;
    }
    return nullptr;
}

// Required groups at the start of a declaration's content are opened at
// once, so that they stand in the structure even when nothing in them is
// written. Only the first one is opened (the next follows it, it does not
// nest in it), and the members of a choice or an all group are chosen by the
// content, never in advance.
bool CSXCValidator::DescendRequired(const SXCDecl* decl)
{
    if (decl->kind == kSXCChoice || decl->kind == kSXCAll)
        return true;
    for (const SXCDecl* p : decl->particles) {
        if (p->kind == kSXCElement)
            return true;
        if (IsGroup(p) && !p->IsOptional())
            return Open(p) && DescendRequired(p);
    }
    return true;
}

void CSXCValidator::EndElement(const wchar_t*, const wchar_t* localName, const wchar_t* qName)
{
    const wchar_t* name = localName != nullptr ? localName : qName;
    if (name == nullptr)
        name = L"";
    if (m_failed || m_top <= 1) {
        Report("\ninvalidate node found in endElement: ", name, std::wcslen(name));
        m_complete = false;
        return;
    }
    const SXCDecl* owner = m_frames[m_top - 1].textOwner;
    if (!FlushText(owner, owner != nullptr && (owner->mixed || !owner->HasParticles()))) {
        Reject();
        return;
    }
    // Groups still open inside the element are closed first, each encoded into its parent, until
    // the element itself is on top and its name can be compared.
    for (;;) {
        const SXCDecl* d = m_frames[m_top - 1].decl;
        if (d->kind == kSXCElement) {
            if (d->name != name) {
                Reject();
                Report("\ninvalidate node found in endElement: ", name, std::wcslen(name));
                return;
            }
            if (!Close(false) || !AfterEnd(d)) {
                Reject();
                return;
            }
            if (m_top == 1) {
                m_failed = true;
                m_complete = true;
            }
            return;
        }
        if (!Close(false)) {
            Reject();
            return;
        }
        if (m_top == 1) {
            m_failed = true;
            return;
        }
    }
}

// Counts the end in the enclosing groups and closes those that can take nothing more; a closed
// group then counts as the ended particle for the group around it. In a sequence of a with
// maxOccurs 2 and b with maxOccurs 1, two ends of a move index to 1 and the end of b moves it to
// 2, which closes the sequence. Groups that may still take something are left for Match or
// EndElement to close.
bool CSXCValidator::AfterEnd(const SXCDecl* ended)
{
    {
        Frame& t = m_frames[m_top - 1];
        if (t.decl != nullptr && t.decl->kind == kSXCElement && ended->maxOccurs != -1 && t.count >= ended->maxOccurs) {
            t.count = 0;
            ++t.index;
        }
    }
    const SXCDecl* current = ended;
    while (IsGroup(m_frames[m_top - 1].decl)) {
        Frame& t = m_frames[m_top - 1];
        const SXCDecl* g = t.decl;
        ++t.count;
        if (g->kind == kSXCAll) {
            // Search set index to the member that has just ended, so finding it in seen means that
            // it came twice.
            if (std::find(t.seen.begin(), t.seen.end(), t.index) != t.seen.end()) {
                Report("\nerror syntax of ALL: ", g->name.c_str(), g->name.size());
                return false;
            }
            t.seen.push_back(t.index);
            if (static_cast<int32_t>(t.seen.size()) < g->ParticleCount())
                return true;
        } else if (g->kind == kSXCChoice) {
            // The limit is that of the member, not of the choice, and -1 means none.
            if (current->maxOccurs == -1 || t.count < current->maxOccurs)
                return true;
        } else {
            if (current->maxOccurs != -1 && t.count >= current->maxOccurs) {
                t.count = 0;
                ++t.index;
            }
            if (g->HasParticles() && t.index < g->ParticleCount())
                return true;
        }
        if (!Close(false))
            return false;
        current = g;
    }
    return true;
}
