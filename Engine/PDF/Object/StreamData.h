// CDPKStreamData: the dictionary and bytes of a stream the engine makes
// itself (an annotation's appearance stream, the cross-reference stream of
// an incremental save), held in memory until a stream object takes it over
// and writes it. A stream whose Filter is FlateDecode is compressed once,
// just before it is written, with zlib.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine/PDF/Object/PdfValue.h"

class CDPKObjectOwner;

class CDPKStreamData {
public:
    CDPKStreamData();
    CDPKStreamData(const CDPKStreamData&) = delete;
    CDPKStreamData& operator=(const CDPKStreamData&) = delete;
    virtual ~CDPKStreamData();

    // A new empty holder: no owner, no dictionary, no data; null when memory
    // runs out.
    static CDPKStreamData* Create();

    // Replaces the data by a copy of length bytes (followed by one NUL that is
    // not counted). New bytes are plain bytes again: a later Compress
    // compresses them. False, and nothing changed, for a negative length,
    // null bytes with a length above 0, or when memory runs out. bytes may
    // point into the current data.
    bool SetData(const uint8_t* bytes, int32_t length);
    // owner and a copy of dictionary, then SetData.
    bool SetDataAndDict(CDPKObjectOwner* owner, const uint8_t* bytes, int32_t length, const CDPKValue& dictionary);
    // A copy of the data; length receives its count. Null only when memory
    // runs out (an empty holder gives an empty array).
    std::unique_ptr<uint8_t[]> GetDataCopy(int32_t& length) const;

    // Replaces the data by their zlib compression, once: true when the data
    // are compressed (now or already), false when compression failed (the
    // data then stay as they were).
    bool Compress();

    const uint8_t* GetData() const { return m_data.get(); }
    int32_t GetLength() const { return m_length; }
    bool IsCompressed() const { return m_compressed != 0; }
    const CDPKValue& GetDictionary() const { return m_dictionary; }
    CDPKObjectOwner* GetOwner() const { return m_owner; }

private:
    CDPKObjectOwner* m_owner = nullptr; // not owned
    CDPKValue m_dictionary;
    std::unique_ptr<uint8_t[]> m_data;
    int32_t m_length = 0;
    uint8_t m_compressed = 0;
};
