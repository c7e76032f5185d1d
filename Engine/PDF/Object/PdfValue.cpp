/*
 * Manages the object reference a tagged value handle may own, and follows PDF references to the
 * values they name. Copies add a count, moves transfer it, and the setters release the old one
 * before they store new content. Resolve and VisitRef both load objects through an owner: Resolve
 * follows a chain to its first value that is not a reference, while VisitRef hands each newly
 * marked object to a visitor.
 */
#include "Engine/PDF/Object/PdfValue.h"

#include <cstring>
#include <limits>
#include <utility>

#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/RefVisitor.h"

namespace {

// The process-wide values are constant-initialised, so they exist before any
// dynamic initialiser can ask for them.
constinit const CDPKValue g_none;

} // namespace

const CDPKValue& CDPKValue::None() { return g_none; }

const CDPKValue& CDPKValue::Null()
{
    static constinit const CDPKValue null(kDPKTagNull, 0);
    return null;
}

const CDPKValue& CDPKValue::Marker(int code)
{
    static constinit const CDPKValue markers[kDPKMarkerValueCount] = {
        CDPKValue(kDPKTagMarker, 0), CDPKValue(kDPKTagMarker, 1),  CDPKValue(kDPKTagMarker, 2),
        CDPKValue(kDPKTagMarker, 3), CDPKValue(kDPKTagMarker, 4),  CDPKValue(kDPKTagMarker, 5),
        CDPKValue(kDPKTagMarker, 6), CDPKValue(kDPKTagMarker, 7),  CDPKValue(kDPKTagMarker, 8),
        CDPKValue(kDPKTagMarker, 9), CDPKValue(kDPKTagMarker, 10), CDPKValue(kDPKTagMarker, 11)};
    if (code < 0 || code >= kDPKMarkerValueCount)
        return g_none;
    return markers[code];
}

CDPKValue::CDPKValue(const CDPKValue& other) : m_tag(other.m_tag), m_payload(other.m_payload)
{
    if (IsHeap() && m_payload.object)
        m_payload.object->AddRef();
}

CDPKValue::CDPKValue(CDPKValue&& other) noexcept : m_tag(other.m_tag), m_payload(other.m_payload)
{
    other.m_tag = kDPKTagNone;
    other.m_payload = Payload{};
}

CDPKValue& CDPKValue::operator=(const CDPKValue& other)
{
    if (other.IsHeap() && other.m_payload.object)
        other.m_payload.object->AddRef();
    // Copied before the release: releasing the old object may destroy the
    // container other lives in.
    const int32_t tag = other.m_tag;
    const Payload payload = other.m_payload;
    ReleaseObject();
    m_tag = tag;
    m_payload = payload;
    return *this;
}

CDPKValue& CDPKValue::operator=(CDPKValue&& other) noexcept
{
    if (this != &other) {
        const int32_t tag = other.m_tag;
        const Payload payload = other.m_payload;
        // Emptied before the release, since destroying the old object may also destroy the
        // container other lives in, and other's destructor must not release the object being
        // moved.
        other.m_tag = kDPKTagNone;
        other.m_payload = Payload{};
        ReleaseObject();
        m_tag = tag;
        m_payload = payload;
    }
    return *this;
}

void CDPKValue::ReleaseObject()
{
    if (IsHeap() && m_payload.object) {
        CDPKObject* object = m_payload.object;
        // The handle is already empty when Release runs, so a destruction that leads back to this
        // handle cannot release the object twice.
        m_tag = kDPKTagNone;
        m_payload = Payload{};
        object->Release();
    }
}

void CDPKValue::Drop()
{
    ReleaseObject();
    m_tag = kDPKTagNone;
    m_payload = Payload{};
}

void CDPKValue::SetNone() { Drop(); }

void CDPKValue::SetNull()
{
    Drop();
    m_tag = kDPKTagNull;
}

void CDPKValue::SetInteger(int32_t value)
{
    Drop();
    m_tag = kDPKTagInteger;
    m_payload.word = value;
}

void CDPKValue::SetReal(double value)
{
    Drop();
    m_tag = kDPKTagReal;
    m_payload.real = value;
}

void CDPKValue::SetBool(bool value)
{
    Drop();
    m_tag = kDPKTagBool;
    m_payload.boolean = value ? 1 : 0;
}

void CDPKValue::SetName(const char* handle)
{
    Drop();
    m_tag = kDPKTagName;
    // Only the pointer is stored, so the characters must outlive the handle; IsPageDict compares
    // names by this address.
    m_payload.name = handle;
}

bool CDPKValue::SetRef(int number, int generation)
{
    constexpr int kLow = std::numeric_limits<int16_t>::min();
    constexpr int kHigh = std::numeric_limits<int16_t>::max();
    // Checked before Drop, so a refusal keeps the old content: 32767 fits, 32768 does not.
    if (number < kLow || number > kHigh || generation < kLow || generation > kHigh)
        return false;
    Drop();
    m_tag = kDPKTagRef;
    m_payload.ref.number = static_cast<int16_t>(number);
    m_payload.ref.generation = static_cast<int16_t>(generation);
    return true;
}

void CDPKValue::SetKeyword(const char* text)
{
    Drop();
    m_tag = kDPKTagKeyword;
    // Drop has zeroed the four bytes and at most three are written, so a NUL remains at the end.
    // "true" is kept as "tru", and IsKeyword("true") is then false.
    for (int i = 0; i < 3 && text && text[i]; ++i)
        m_payload.keyword[i] = text[i];
}

void CDPKValue::SetMarker(int code)
{
    Drop();
    m_tag = kDPKTagMarker;
    m_payload.word = code;
}

void CDPKValue::SetEndOfInput()
{
    Drop();
    m_tag = kDPKTagEndOfInput;
}

void CDPKValue::SetErrorToken()
{
    Drop();
    m_tag = kDPKTagError;
}

void CDPKValue::SetObject(int32_t tag, CDPKObject* object)
{
    if (!object || !(tag & 1)) {
        SetNull();
        return;
    }
    // The handle takes its own reference and leaves the caller's alone. If it already holds this
    // object, a count of 1 goes to 2 and back, not to 0.
    object->AddRef();
    ReleaseObject();
    m_tag = tag;
    m_payload = Payload{};
    m_payload.object = object;
}

bool CDPKValue::IsKeyword(const char* text) const
{
    return m_tag == kDPKTagKeyword && text && std::strcmp(m_payload.keyword, text) == 0;
}

void CDPKValue::MakeDirect() const
{
    // Changes the shared object, so every handle to it sees it as direct; inline values are left
    // alone.
    if (CDPKObject* object = GetObject())
        object->SetIdentity(0, 0, 0);
}

void CDPKValue::Resolve(CDPKValue& out, const CDPKValue& reference, CDPKObjectOwner* owner)
{
    int number = 0;
    int generation = 0;
    if (!reference.GetRef(number, generation)) {
        out = reference;
        return;
    }
    // reference may be out itself, so its numbers are taken before out is
    // touched.
    CDPKValue current;
    for (int step = 0; step < kMaxReferenceChain; ++step) {
        if (!owner) {
            out = Null();
            return;
        }
        owner->LoadObject(current, number, generation);
        // With 5 0 R leading to 8 0 R and then to 42, the first pass replaces 5 by 8 and the
        // second moves 42 into out.
        if (!current.GetRef(number, generation)) {
            out = std::move(current);
            return;
        }
    }
    out = Null();
}

void CDPKValue::VisitRefs(CDPKRefVisitor* visitor) const
{
    if (m_tag == kDPKTagRef)
        VisitRef(visitor, m_payload.ref.number, m_payload.ref.generation);
    else if (CDPKObject* object = GetObject())
        object->VisitRefs(visitor);
}

void CDPKValue::VisitRef(CDPKRefVisitor* visitor, int number, int generation)
{
    // Marking before loading ends cycles: when 5 refers to 6 and 6 back to 5, the second Mark of 5
    // gives 0 and the walk stops there.
    if (!visitor || !visitor->Mark(number, generation))
        return;
    CDPKObjectOwner* parser = visitor->GetParser();
    if (!parser)
        return;
    CDPKValue loaded;
    parser->LoadObject(loaded, number, generation);
    if (!loaded.IsNone() && !loaded.IsNull() && !loaded.IsPageDict())
        visitor->Visit(loaded);
}
