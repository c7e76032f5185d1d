// CDPKDict: the PDF dictionary object, a map from interned name handle to
// CDPKValue. Entries are ordered by the handle itself, not by insertion or
// text: built-in keys come in the built-in table's order, pool keys in the
// order of their copies' addresses. Every walk (GetAt, GetKeyAt, ForEach,
// reference visits) follows that order, which stays the same while the
// document lives, so two dictionaries with the same keys walk alike. Write
// alone puts the keys in text order, since the addresses of pool copies
// depend on what the process allocated before and a file must not.
//
// Reads resolve references through the owner (the document's parser) on
// every call and never store the result back; the Raw forms hand references
// out as they are. Keys given as text are interned in the owner's name pool
// first.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "Engine/PDF/Object/PdfObject.h"
#include "Engine/PDF/Object/PdfValue.h"

class CDPKDict final : public CDPKObject {
public:
    // Receives each key, the stored (unresolved) value, which it may change in
    // place, and the caller's data; 0 stops the walk.
    using EntryFunction = int (*)(const char* key, CDPKValue* value, void* user);

    // out = a new empty dictionary (tag 17) holding the caller's one reference.
    static void Create(CDPKValue& out, CDPKObjectOwner* owner, uint8_t indirect, int number, int generation);

    // Visits each entry's value in entry order.
    void VisitRefs(CDPKRefVisitor* visitor) override;
    void Destroy() override;
    int GetType() const override;
    int Write(IDPKCBFileOP* output) override;

    int GetCount() const { return static_cast<int>(m_entries.size()); }

    // out = the entry's value, a reference resolved; null when absent.
    void Get(CDPKValue& out, const char* name) const;
    void GetRaw(CDPKValue& out, const char* name) const;
    // The key as text. Without an owner there is no pool to intern into: the
    // text is matched against the keys' texts instead.
    void GetByName(CDPKValue& out, const char* text);
    void GetRawByName(CDPKValue& out, const char* text);

    // Replaces any entry for the key by a copy of value: 1, or 0 (nothing
    // changed) for a null key, a full dictionary or when memory runs out.
    int Set(const char* name, const CDPKValue& value);
    // Interns text (a malloc'd string the call takes over and frees), then
    // Set. Without an owner only a built-in name can be a key: any other text
    // is refused with 0.
    int SetByName(char* text, const CDPKValue& value);
    // 1 when an entry was removed, 0 when the key was absent.
    int Remove(const char* name);

    // True when the Type entry, not resolved, is the name handle.
    bool HasType(const char* name) const;
    // The value of the n-th entry (n <= 0 the first), resolved; null when n
    // is not below the count.
    void GetAt(CDPKValue& out, int n) const;
    // The key of the n-th entry (n < 1 the first); null when n is not below
    // the count.
    const char* GetKeyAt(int n) const;
    // Calls function for each entry in entry order: 0 as soon as a call
    // returns 0, else 1. The function may set and remove entries.
    int ForEach(EntryFunction function, void* user);

    // Set by the parser when the file's text of the dictionary ends without
    // its ">>" (at "endobj", another object or the end of the data): what
    // the dictionary holds is a guess, which a reader may use where
    // guessing is harmless but not where a guess would lock a file.
    bool IsUnclosed() const { return m_unclosed; }
    void SetUnclosed() { m_unclosed = true; }

private:
    using EntryMap = std::map<const char*, CDPKValue, std::less<const char*>>;

    CDPKDict(CDPKObjectOwner* owner, uint8_t indirect, int number, int generation);
    ~CDPKDict() override;

    // The entry at position n (0 <= n < count). A walk by position is kept
    // linear by remembering the last position found.
    EntryMap::const_iterator EntryAt(int n) const;
    // The handle of text in this dictionary's terms: interned in the owner's
    // pool, or without an owner the key whose text equals it (null if none).
    const char* KeyForText(const char* text);
    void ForgetCursor() { m_cursorIndex = -1; }

    EntryMap m_entries;
    mutable EntryMap::const_iterator m_cursor;
    mutable int m_cursorIndex = -1;
    bool m_unclosed = false;
};
