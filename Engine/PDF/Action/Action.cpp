/*
 * Turns action dictionaries and destinations into action objects and copies what they hold into
 * fixed information blocks. Create picks the class by the name in S and loads it; CreateFromDest
 * goes straight to a GoTo action. Strings stay narrow until GetInfo widens them into a block. A
 * named destination is resolved only when GetDestination is called, which GetInfo of the GoTo
 * kinds does, so the document pointer must stay valid as long as the action is used.
 */
#include "Engine/PDF/Action/Action.h"

#include <climits>
#include <cstring>

#include "Engine/Base/Charset.h"
#include "Engine/PDF/Action/IDPKDestinationSource.h"
#include "Engine/PDF/Graphics/Geometry.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// The length is passed explicitly, so zero bytes inside the string are kept. A value that is not a
// string gives an empty result, the same as an empty string.
std::string StringBytes(const CDPKValue& value)
{
    const CDPKString* text = value.GetString();
    if (text == nullptr || text->GetBytes() == nullptr)
        return {};
    return std::string(reinterpret_cast<const char*>(text->GetBytes()), static_cast<size_t>(text->GetLength()));
}

// The wide form of narrow text into a field of capacity characters (cut to
// fit, always terminated).
void WidenInto(const std::string& text, wchar_t* field, size_t capacity)
{
    // Terminated first, so empty text or a failed conversion leaves an empty field instead of old
    // contents.
    field[0] = 0;
    if (text.empty())
        return;
    // Bytes up to an embedded zero are all the conversion can see.
    std::unique_ptr<wchar_t[]> wide(NarrowToWidePath(text.c_str(), kCodePageLocale));
    if (wide == nullptr)
        return;
    size_t n = 0;
    // One place is kept back for the terminator: a capacity of 260 takes at most 259 characters.
    for (; n + 1 < capacity && wide[n] != 0; ++n)
        field[n] = wide[n];
    field[n] = 0;
}

} // namespace

int CDPKAction::GetInfo(void* block) { return block != nullptr ? 1 : 0; }

std::unique_ptr<CDPKAction> CDPKAction::Create(const CDPKValue& value, IDPKDestinationSource* document,
                                               const char* baseUri)
{
    (void)baseUri;
    CDPKDict* dict = value.GetDict();
    if (dict == nullptr)
        return nullptr;
    CDPKValue kind;
    dict->Get(kind, DPKNames::S);
    if (!kind.IsName())
        return nullptr;
    const char* name = kind.GetName();
    if (std::strcmp(name, "GoTo") == 0) {
        // The GoTo kinds load from the whole value, not from dict, because the same Load also
        // accepts a bare destination from CreateFromDest.
        auto action = std::make_unique<CDPKGoToAction>(document);
        action->Load(value);
        return action;
    }
    if (std::strcmp(name, "GoToR") == 0) {
        auto action = std::make_unique<CDPKGoToRAction>(document);
        action->Load(value);
        return action;
    }
    if (std::strcmp(name, "Launch") == 0) {
        auto action = std::make_unique<CDPKLaunchAction>();
        action->Load(*dict);
        return action;
    }
    if (std::strcmp(name, "URI") == 0) {
        CDPKValue uri;
        dict->Get(uri, DPKNames::URI);
        return std::make_unique<CDPKURIAction>(StringBytes(uri));
    }
    if (std::strcmp(name, "Named") == 0) {
        CDPKValue n;
        dict->Get(n, DPKNames::N);
        return std::make_unique<CDPKNamedAction>(n.IsName() ? n.GetName() : "");
    }
    return std::make_unique<CDPKOtherAction>(name);
}

std::unique_ptr<CDPKAction> CDPKAction::CreateFromDest(const CDPKValue& value, IDPKDestinationSource* document)
{
    auto action = std::make_unique<CDPKGoToAction>(document);
    action->Load(value);
    return action;
}

int CDPKAction::DestinationPage(const CDPKDestination& destination, IDPKDestinationSource* document)
{
    // A page number counts from 0; one below that or at the top of the
    // integer range (a hostile file's) names no page.
    if (destination.pageIsReference == 0)
        return destination.page >= 0 && destination.page < INT_MAX ? destination.page + 1 : 0;
    // A direct page dictionary has no number to look up.
    if (document == nullptr || destination.page <= 0)
        return 0;
    // An index of 0 becomes page 1, and an index of -1 becomes 0, the answer for no page.
    return document->PageIndexOf(destination.page) + 1;
}

int CDPKURIAction::GetInfo(void* block)
{
    if (block == nullptr)
        return 0;
    auto* info = static_cast<__DPK_URIINFO*>(block);
    // Checked before anything is written, so a URI that is too long leaves the block as the caller
    // passed it. The limit counts bytes of the narrow text, not wide characters.
    if (m_uri.size() > kMaxUriBytes)
        return 0;
    WidenInto(m_uri, info->uri, kDPKUriChars);
    WidenInto(m_uri, info->uriAgain, kDPKUriChars);
    return 1;
}

void CDPKLaunchAction::ReadFileName(const CDPKValue& value, std::string& name)
{
    if (value.IsString()) {
        name = StringBytes(value);
        return;
    }
    // Reached for a file specification in dictionary form. When neither entry is a string, name
    // keeps what the caller had in it.
    const CDPKDict* dict = value.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue entry;
    dict->Get(entry, DPKNames::Win);
    if (entry.IsString()) {
        name = StringBytes(entry);
        return;
    }
    dict->Get(entry, DPKNames::F);
    if (entry.IsString())
        name = StringBytes(entry);
}

void CDPKLaunchAction::Load(const CDPKDict& dictionary)
{
    CDPKValue file;
    dictionary.Get(file, DPKNames::F);
    // Any F that is present settles the file, even one that yields no name; Win is then not
    // consulted and the parameters stay empty.
    if (!file.IsNull() && !file.IsNone()) {
        ReadFileName(file, m_file);
        return;
    }
    CDPKValue win;
    dictionary.Get(win, DPKNames::Win);
    const CDPKDict* windows = win.GetDict();
    if (windows == nullptr)
        return;
    CDPKValue entry;
    windows->Get(entry, DPKNames::F);
    ReadFileName(entry, m_file);
    windows->Get(entry, DPKNames::P);
    if (entry.IsString())
        m_parameters = StringBytes(entry);
}

int CDPKLaunchAction::GetInfo(void* block)
{
    if (block == nullptr)
        return 0;
    auto* info = static_cast<__DPK_LAUNCHINFO*>(block);
    info->reserved = 0;
    // Either string being too long rejects the whole block, so a file is not reported without its
    // parameters. Only reserved has been written by then.
    if (m_file.size() > kMaxFileNameBytes || m_parameters.size() > kMaxFileNameBytes)
        return 0;
    WidenInto(m_file, info->file, kDPKFileNameChars);
    WidenInto(m_parameters, info->parameters, kDPKFileNameChars);
    return 1;
}

void CDPKGoToAction::Load(const CDPKValue& value)
{
    // Starts as the value itself, so a bare array, string or name passes through unchanged, while
    // a dictionary is replaced by its D.
    CDPKValue target = value;
    if (const CDPKDict* dict = value.GetDict(); dict != nullptr)
        dict->Get(target, DPKNames::D);
    if (target.IsArray()) {
        auto destination = std::make_unique<CDPKDestination>();
        // An array that does not parse leaves the action with neither a destination nor a name, so
        // GetDestination answers null without a lookup.
        if (destination->Parse(target))
            m_destination = std::move(destination);
    } else if (CDPKString* text = target.GetString(); text != nullptr) {
        const char* name = text->GetUnicodeText();
        m_destinationName = name != nullptr ? name : "";
        m_named = 1;
    } else if (target.IsName()) {
        m_destinationName = target.GetName();
        m_named = 1;
    }
}

CDPKDestination* CDPKGoToAction::GetDestination()
{
    // A destination already parsed or resolved is returned as it is. Without a name or a document
    // there is nothing to look up, and the result is null.
    if (m_destination != nullptr || m_named == 0 || m_document == nullptr)
        return m_destination.get();
    const CDPKValue found = m_document->FindNamedDestination(m_destinationName.c_str());
    if (found.IsNull() || found.IsNone())
        return nullptr;
    auto destination = std::make_unique<CDPKDestination>();
    // Stored only after a successful parse, so a half-read destination is never kept and the next
    // call tries the lookup again.
    if (destination->Parse(found))
        m_destination = std::move(destination);
    return m_destination.get();
}

int CDPKGoToAction::GetInfo(void* block) { return FillGoTo(static_cast<__DPK_GOTOINFO*>(block)); }

int CDPKGoToAction::FillGoTo(__DPK_GOTOINFO* block)
{
    const CDPKDestination* d = GetDestination();
    if (block == nullptr || d == nullptr || m_document == nullptr)
        return 0;
    const int page = DestinationPage(*d, m_document);
    // Written before the boxes are checked, so the block's page can be set although the result is
    // 0. Callers must go by the return value.
    block->page = page;
    const DPKRect* q = m_document->GetCachedVisibleBox(page - 1);
    const DPKRect* r = m_document->GetCachedMediaBox(page - 1);
    if (q == nullptr || r == nullptr)
        return 0;
    // Copied as they stand; the flags are not rearranged for a rotated page below.
    block->fit = d->fit;
    block->hasLeft = d->hasLeft;
    block->hasTop = d->hasTop;
    block->hasRight = d->hasRight;
    block->hasBottom = d->hasBottom;
    // The destination moves by the MediaBox's offset from the visible box.
    double left = d->left - q->left + r->left;
    double bottom = d->bottom - q->bottom + r->bottom;
    double right = d->right - q->left + r->left;
    double top = d->top - q->bottom + r->bottom;
    const int rotation = m_document->MadePageRotation(page - 1);
    if (rotation == 90 || rotation == 270) {
        // Each new edge comes from a different old one, so all four are saved before any is
        // overwritten. With a visible box 800 high, left 100 and bottom 200 become left 200 and
        // bottom 700.
        const double h = q->top - q->bottom;
        const double oldLeft = left;
        const double oldBottom = bottom;
        const double oldRight = right;
        const double oldTop = top;
        left = oldBottom;
        bottom = h - oldLeft;
        right = oldTop;
        top = h - oldRight;
    }
    block->left = left;
    block->bottom = bottom;
    block->right = right;
    block->top = top;
    block->zoom = static_cast<float>(d->zoom);
    return 1;
}

void CDPKGoToRAction::Load(const CDPKValue& value)
{
    CDPKGoToAction::Load(value);
    const CDPKDict* dict = value.GetDict();
    if (dict == nullptr)
        return;
    CDPKValue newWindow;
    dict->Get(newWindow, DPKNames::NewWindow);
    // Without a boolean NewWindow the member keeps its initial 1, a new window.
    if (newWindow.IsBool())
        m_newWindow = newWindow.GetBool() ? 1 : 0;
    dict->Get(m_fileSpec, DPKNames::F);
    if (m_fileSpec.IsNull())
        m_fileSpec.Drop();
    CDPKLaunchAction::ReadFileName(m_fileSpec, m_fileName);
}

int CDPKGoToRAction::GetInfo(void* block)
{
    auto* info = static_cast<__DPK_GOTORINFO*>(block);
    // The destination is resolved before the first write, so an action without one leaves the
    // block untouched. FillGoTo can still fail later, after the window flag and file name are
    // written.
    if (info == nullptr || GetDestination() == nullptr)
        return 0;
    info->newWindow = m_newWindow;
    // Unlike a launch action, a file name that is too long does not fail the call: the field is
    // left as the caller passed it and the destination is still filled.
    if (m_fileName.size() <= kMaxFileNameBytes)
        WidenInto(m_fileName, info->fileName, kDPKFileNameChars);
    return FillGoTo(&info->destination);
}
