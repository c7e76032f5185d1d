// The annotation of a graphic unit as the reading kit reads and edits it:
// the read interface on the annotation and the editor on its companion, both
// reached through QueryInterface by their ids. Texts are the model's own
// characters, null when empty.
#pragma once

#include <cstdint>

// Interface ids of the annotation.
enum XEKAnnotInterfaceID {
    kXEKIIDAnnot = 14,
    kXEKIIDAnnotEditor = 94,
};

class IXEKAnnot {
public:
    // 0 the annotation object, 14 this interface, 94 the editor (its
    // companion is made when missing); null for other ids.
    virtual void* QueryInterface(int id) = 0;
    virtual const wchar_t* GetCreator() const = 0;
    virtual const wchar_t* GetLastModDate() const = 0;
    virtual int32_t GetType() const = 0;
    virtual const wchar_t* GetRemark() const = 0;
    virtual const wchar_t* GetAssociate() const = 0;
    // Bit 0 to 4 of the flag word as 0 or 1; 0 for other bits.
    virtual int GetFlagBit(int bit) const = 0;
    // The signature number of a stamp with a gallery; else 0.
    virtual int32_t GetSignature() const = 0;

protected:
    ~IXEKAnnot() = default;
};

class IXEKAnnotEditor {
public:
    // 94 this editor, 14 the annotation's read interface; other ids as the
    // annotation answers them.
    virtual void* QueryInterface(int id) = 0;
    // The four text and type setters stamp the modification date with the
    // current time; null clears a text.
    virtual void SetCreator(const wchar_t* text) = 0;
    virtual void SetType(int32_t type) = 0;
    virtual void SetRemark(const wchar_t* text) = 0;
    virtual void SetAssociate(const wchar_t* text) = 0;
    // Sets or clears bit 0 to 4 of the flag word; the date stays.
    virtual void SetFlagBit(int bit, bool value) = 0;
    // 0 after the stamp took the number, 1 (nothing changed) for another
    // type or the number 0.
    virtual int SetSignature(int32_t number) = 0;

protected:
    ~IXEKAnnotEditor() = default;
};
