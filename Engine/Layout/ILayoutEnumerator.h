// The enumerator through which every block processor reports its layout.
#pragma once

class ILayoutEnumerator {
public:
    // Back to the start: the next NextChar or NextLine reports the first record.
    virtual void Reset() = 0;
    // Empties the record and line lists and the character count.
    virtual void Clear() = 0;
    // Six doubles a, b, c, d, e, f mapping layout coordinates to the caller's.
    virtual void GetMatrix(double matrix[6]) = 0;
    // Characters of the processor's text that the layouts so far consumed.
    virtual int GetCharCount() = 0;
    virtual bool NextChar() = 0;
    // Copies the current record into the caller's buffer (the record type is
    // the enumerator family's).
    virtual void GetCharInfo(void* record) = 0;
    virtual ~ILayoutEnumerator() = default;
};
