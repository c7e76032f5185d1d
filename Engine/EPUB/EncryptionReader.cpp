/*
 * Turns the encryption file into a flat list of entries while the XML is being parsed. Read lends
 * the caller's list to the object and starts the parse, which calls back the element and text
 * handlers. These keep a stack of states, one for each open element, so that a name counts only
 * under the right parent. Between the start and end of an EncryptedKey or EncryptedData element,
 * m_entry points at its entry in the list, and the handlers fill that entry in. The list pointer,
 * the entry pointer and the states hold for one Read only.
 */
#include "Engine/EPUB/EncryptionReader.h"

#include "Engine/EPUB/EPKResult.h"
#include "Engine/EPUB/Keywords.h"

namespace {

// Reader states: the element the reader is inside.
constexpr int kEncryptionDocument = 0; // kDocumentState
// Given to an element that is unknown or in the wrong place. No branch of OnStartElement accepts
// this state as a parent, so everything below such an element is ignored as well.
constexpr int kEncryptionIgnored = 1;
constexpr int kEncryption = 2;
constexpr int kEncryptedData = 3;
constexpr int kEncryptedKey = 4;
constexpr int kEncryptionMethod = 5;
constexpr int kKeyInfo = 6;
constexpr int kKeyName = 7;
constexpr int kRetrievalMethod = 8;
constexpr int kCipherData = 9;
constexpr int kCipherValue = 10;
constexpr int kCipherReference = 11;

} // namespace

int CEPKEncryptionReader::Read(CZipArchive* archive, std::vector<std::unique_ptr<EPKEncryptionEntry>>* entries)
{
    if (entries == nullptr)
        return EPKResult::kPartArguments;
    m_entries = entries;
    const int result = ReadPackagePart(archive, EPKKeywords::kEncryptionFile, this, true);
    // Cleared after success and failure alike: a parse can end inside an element, as it does after
    // a KeyName, and would leave states and an entry pointer behind for the next Read. The list
    // itself belongs to the caller.
    ResetStates();
    m_entry = nullptr;
    m_entries = nullptr;
    return result;
}

const wchar_t* CEPKEncryptionReader::LocalName(const wchar_t* name) const
{
    const wchar_t* local = name;
    // The result starts as the full name, so a name with neither prefix comes back whole; "enc" is
    // tried only when "ds" did not match.
    if (!StripPrefix(name, EPKKeywords::kDsPrefix, &local))
        StripPrefix(name, EPKKeywords::kEncPrefix, &local);
    return local;
}

void CEPKEncryptionReader::Assign(CWideString& field, const wchar_t** attributes, const wchar_t* name) const
{
    field = FindAttribute(attributes, name);
}

int CEPKEncryptionReader::OnStartElement(const wchar_t* name, const wchar_t** attributes)
{
    const int state = TopState();
    if (state < 0)
        return 0;
    const wchar_t* local = LocalName(name);
    // The branches for KeyInfo and CipherData test this kind before they use m_entry, so neither
    // entry kind may have the value 0.
    const int kind = m_entry != nullptr ? m_entry->kind : 0;
    int next = kEncryptionIgnored;
    if (state == kEncryptionDocument && NamesEqual(local, EPKKeywords::kEncryption)) {
        next = kEncryption;
    } else if (state == kEncryption &&
               (NamesEqual(local, EPKKeywords::kEncryptedKey) || NamesEqual(local, EPKKeywords::kEncryptedData))) {
        const bool key = NamesEqual(local, EPKKeywords::kEncryptedKey);
        auto entry = std::make_unique<EPKEncryptionEntry>();
        entry->kind = key ? EPKEncryptionKind::kEncryptedKey : EPKEncryptionKind::kEncryptedData;
        Assign(entry->id, attributes, EPKKeywords::kIdAttribute);
        // The plain pointer is taken before ownership moves into the list. It stays good when the
        // list grows, since only the owning pointers move and not the entries.
        m_entry = entry.get();
        m_entries->push_back(std::move(entry));
        next = key ? kEncryptedKey : kEncryptedData;
    } else if ((state == kEncryptedData || state == kEncryptedKey) && m_entry != nullptr) {
        if (NamesEqual(local, EPKKeywords::kEncryptionMethod)) {
            Assign(m_entry->algorithm, attributes, EPKKeywords::kAlgorithm);
            next = kEncryptionMethod;
        } else if (NamesEqual(local, EPKKeywords::kKeyInfo)) {
            next = kKeyInfo;
        } else if (NamesEqual(local, EPKKeywords::kCipherData)) {
            next = kCipherData;
        }
    } else if (state == kKeyInfo && kind == EPKEncryptionKind::kEncryptedData &&
               NamesEqual(local, EPKKeywords::kRetrievalMethod)) {
        Assign(m_entry->retrievalUri, attributes, EPKKeywords::kUri);
        Assign(m_entry->retrievalType, attributes, EPKKeywords::kTypeAttribute);
        next = kRetrievalMethod;
    } else if (state == kKeyInfo && kind == EPKEncryptionKind::kEncryptedKey &&
               NamesEqual(local, EPKKeywords::kKeyName)) {
        m_entry->keyName.Clear();
        next = kKeyName;
    } else if (state == kCipherData && kind == EPKEncryptionKind::kEncryptedData &&
               NamesEqual(local, EPKKeywords::kCipherReference)) {
        Assign(m_entry->cipherReference, attributes, EPKKeywords::kUri);
        next = kCipherReference;
    } else if (state == kCipherData && kind == EPKEncryptionKind::kEncryptedKey &&
               NamesEqual(local, EPKKeywords::kCipherValue)) {
        // This field has two uses: the URI of the CipherReference for encrypted data, and the text
        // of the CipherValue for an encrypted key.
        m_entry->cipherReference.Clear();
        next = kCipherValue;
    }
    // Exactly one state is pushed here, even for an ignored element, to match the one pop in
    // OnEndElement; without it the parent's state would be lost at the child's end.
    PushState(next);
    return 0;
}

int CEPKEncryptionReader::OnEndElement(const wchar_t*)
{
    const int ended = PopState();
    // A KeyName ends the reading as the root's end does, so entries that come later in the file
    // are not collected.
    if (ended == kEncryption || ended == kKeyName)
        Stop();
    // One pointer is enough because entries do not nest: an EncryptedKey inside the KeyInfo of an
    // EncryptedData is ignored and never gets this state.
    if (ended == kEncryptedData || ended == kEncryptedKey)
        m_entry = nullptr;
    return 0;
}

int CEPKEncryptionReader::OnCharacterData(const wchar_t* text, int)
{
    if (m_entry == nullptr || m_entry->kind != EPKEncryptionKind::kEncryptedKey)
        return 0;
    // The element's text may arrive in several pieces: the field was emptied
    // when the element began and takes all of them.
    const int state = TopState();
    CWideString* field = state == kKeyName       ? &m_entry->keyName
                         : state == kCipherValue ? &m_entry->cipherReference
                                                 : nullptr;
    if (field != nullptr)
        field->Append(text);
    return 0;
}
