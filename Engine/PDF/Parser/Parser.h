// CDPKParser: the file layer of one open PDF document, and the owner of its
// objects. Opening finds the cross-reference information (classic tables,
// cross-reference streams, hybrid files, or a table rebuilt from a scan of
// a damaged file), takes the trailer, detects linearization and reads the
// Encrypt dictionary; objects are then loaded one by one on request, parsed
// where the table says they lie (or read from their object stream),
// decrypted as they load and kept until the parser is released.
//
// What stream decoding asks of the document sits here too: the table
// through which filter ids may be remapped (a decoder put in place of a
// built-in one), and the standard
// security handler's answers (whether it is active, its version, the crypt
// filters, the RC4 object key of a stream's window). These stay virtual so
// that tests can stand in for a document; a document without an Encrypt
// dictionary answers that nothing is encrypted.
//
// Offsets are 32-bit positions in the whole-file byte stream: files of
// 2^31 - 1 bytes or more are not opened by the document.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Engine/PDF/Object/ObjectOwner.h"
#include "Engine/PDF/Object/PdfValue.h"
#include "Engine/PDF/Parser/DocInfo.h"
#include "Engine/PDF/Parser/XrefTable.h"
#include "Engine/PDF/Security/SecurityHandler.h"

class CDPKByteStream;
class CDPKCryptFilter;
class CDPKDict;
class CDPKDoc;
class CDPKLexer;
class CDPKNamePool;
class CDPKObjectParser;
class CDPKRawStream;
class CDPKSyntaxReader;
class CFontCache;

// An object stream's decoded data as the parser keeps it for the objects
// asked for from it.
struct DPKDecodedObjStm {
    int32_t stream = -1;
    // Where the objects start in bytes (First).
    int32_t first = 0;
    // Offset (from first) and object number of each object, in the order
    // the stream lists them.
    std::vector<int32_t> pairs;
    std::shared_ptr<const std::vector<uint8_t>> bytes;
};

class CDPKParser : public CDPKObjectOwner {
public:
    // Entries 1-9 of the filter-id table, one per filter id that may be
    // remapped (ASCIIHexDecode to JPXDecode).
    static constexpr int kFilterIdCount = 9;
    // "startxref" is looked for in this many bytes at the end of the file.
    static constexpr int32_t kStartXrefWindow = 1024;
    // The linearization dictionary must lie within this many bytes.
    static constexpr int32_t kLinearizationWindow = 1024;
    // A table never has more entries than this: the object numbers a PDF
    // file may use, however short the file.
    static constexpr int32_t kMaxObjectNumber = 8388607;
    // Objects loading objects (a stream's Length, an object stream) nest at
    // most this deep: each level may hold a value nested 256 deep on the
    // stack, and no sound file needs more than three.
    static constexpr int kMaxLoadDepth = 16;
    // Cross-reference stream fields are at most this wide.
    static constexpr int32_t kMaxFieldWidth = 8;
    // An object stream decodes to at most this many times the file's length,
    // and never beyond the cap: sound files compress their objects a few
    // times over, while a crafted filter chain expands a thousandfold. The
    // data past the bound is not read; the stream's objects from there on
    // are null and the rest of the document is unaffected.
    static constexpr int64_t kObjStmDecodeFactor = 64;
    static constexpr int64_t kMaxObjStmDecoded = int64_t(256) << 20;
    // Decoded object streams kept for later requests: at most this many,
    // together at most kDecodedObjStmBudget bytes. Writers spread the
    // objects of a page over many streams, so a walk in number order comes
    // back to most streams long after it first read them. A stream larger than the
    // budget has all its objects parsed at once instead.
    static constexpr size_t kDecodedObjStms = 1024;
    static constexpr size_t kDecodedObjStmBudget = size_t(8) << 20;

    CDPKParser();
    CDPKParser(const CDPKParser&) = delete;
    CDPKParser& operator=(const CDPKParser&) = delete;
    virtual ~CDPKParser();

    // ids 1-9 through the table; any other id unchanged.
    int32_t MapFilterId(int32_t id) const;
    // Entry index (1-9) becomes value; a value outside 1-12 makes that
    // filter produce no data. False for an index outside 1-9.
    bool SetFilterIdEntry(int index, int32_t value);

    // The font cache of the document that owns this parser, which the
    // document's fonts register their glyphs with; null until the document
    // sets one.
    virtual CFontCache* GetFontCache() { return m_fontCache; }
    void SetFontCache(CFontCache* cache) { m_fontCache = cache; }

    // Opening. stream is the whole-file window (a reference is taken); with
    // cacheStreams set, stream objects are kept like all other objects.
    // Afterwards IsOk tells whether the file is usable and
    // IsStandardHandler whether a password must be checked first
    // (Authenticate or AuthenticateWithCallback).
    void Open(CDPKByteStream* stream, int cacheStreams);
    // Drops every loaded object, the trailer, the security state and the
    // references on the stream and the name pool (the destructor does too).
    void Release();

    // True when password (length bytes, used as given) opens the file as user
    // or owner (and for a file without an Encrypt dictionary). Objects loaded
    // before are read again, decrypted. A failed check leaves the file closed
    // (IsOk false) until a password succeeds.
    bool Authenticate(const uint8_t* password, int length);
    // The empty password, then the engine's password provider (context is
    // handed to it); false closes the file (IsOk false).
    bool AuthenticateWithCallback(void* context);

    // The value of indirect object number/generation; the null value when the
    // object does not exist or cannot be loaded.
    void LoadObject(CDPKValue& out, int number, int generation) override;
    CDPKNamePool* GetNamePool() override { return m_namePool; }
    CDPKParser* GetFileParser() override { return this; }
    // The indirect object whose header starts at offset, parsed from a window
    // of length bytes (-1: to the end of the file); null when there is none.
    // header, when given, receives the number the object's header gives (-1
    // without a header).
    void ReadObjectAt(CDPKValue& out, int32_t offset, int32_t length, int32_t* header = nullptr);
    // A new record of the Info dictionary's texts, or null (no usable Info).
    DPKDocInfo* GetDocInfo();

    // Read by the document.
    bool IsOk() const { return m_ok; }
    bool IsStandardHandler() const { return m_security.IsStandardHandler(); }
    bool IsEncryptPresent() const { return m_security.IsEncryptPresent(); }
    bool IsOPresent() const { return m_security.IsOPresent(); }
    bool IsUPresent() const { return m_security.IsUPresent(); }
    int32_t GetPermissions() const { return m_security.GetP(); }
    bool UsesXrefStreams() const { return m_usesXrefStreams; }
    // The trailer's ID is an array of two elements: the strings, each cut at
    // its first zero byte (the file identifier as the document hands it
    // out), and whole (as a save writes it and the key derivation uses it).
    bool HasID() const { return m_hasID; }
    const std::string& GetIDString(int index) const { return m_idStrings[index != 0 ? 1 : 0]; }
    const std::string& GetIDBytes(int index) const { return m_idBytes[index != 0 ? 1 : 0]; }
    int32_t GetRootNumber() const { return m_rootNumber; }
    int32_t GetRootGeneration() const { return m_rootGeneration; }
    int32_t GetSize() const { return m_size; }
    const CDPKValue& GetTrailer() const { return m_trailer; }
    const CDPKValue& GetStreamTrailer() const { return m_streamTrailer; }
    int32_t GetStartXref() const { return m_startXref; }
    bool IsLinearized() const { return m_linearized; }
    const CDPKValue& GetLinearizationDict() const { return m_linearizationDict; }
    int32_t GetHintStreamOffset() const { return m_hintOffset; }
    int32_t GetPageCount() const { return m_pageCount; }
    // Page i's object number in a linearized file (GetPageCount entries);
    // null when the hint table was not read.
    const int32_t* GetPageObjectNumbers() const { return m_pageObjects.empty() ? nullptr : m_pageObjects.data(); }
    int32_t GetFirstPageObjectNumber() const { return m_firstPageObject; }
    int32_t GetSharedFirstPageEntries() const { return m_sharedFirstPage; }
    int32_t GetFirstSharedObjectNumber() const { return m_firstSharedObject; }
    int32_t GetFirstSharedObjectOffset() const { return m_firstSharedOffset; }
    int32_t GetSharedEntries() const { return m_sharedTotal; }
    // The document that opened the file, set by it after a successful open.
    void SetDocument(CDPKDoc* document) { m_document = document; }
    CDPKDoc* GetDocument() const { return m_document; }
    // Entry number of the table; null outside it.
    const DPKXrefEntry* GetXrefEntry(int32_t number) const;
    const CDPKSecurityHandler& GetSecurityHandler() const { return m_security; }
    // The 32-byte file key once an Encrypt dictionary was read, else null.
    const uint8_t* GetFileKey() const { return m_security.GetFileKey(); }

    // An encrypted document's objects are held decrypted, and nothing here
    // encrypts them again: writing them into the file would put plain text
    // under its Encrypt dictionary. The object writer refuses them.
    bool RefusesObjectWrites() override { return m_security.IsEncryptPresent(); }

    // The standard security handler has accepted a password and decrypts.
    virtual bool IsSecurityActive() { return m_security.IsActive(); }
    // Its version V: up to 2.1 strings and streams are decrypted with RC4 and
    // the object key (streams in their window), above it through crypt
    // filters (streams by a Crypt stage at the head of the chain).
    virtual double GetSecurityVersion() { return m_security.GetVersion(); }
    // The file key's length in bits.
    virtual int GetKeyLength() { return m_security.GetKeyLength(); }
    // The crypt filters named by StmF and StrF.
    virtual const char* GetStmFName() { return m_security.GetStmFName(); }
    virtual const char* GetStrFName() { return m_security.GetStrFName(); }
    // A new crypt filter copied from the one registered under name, owned by
    // the caller; null when the document has none of that name.
    virtual CDPKCryptFilter* FindCryptFilter(const char* name) { return m_security.FindCryptFilter(name); }
    // False for a stream stored in the clear in an encrypted document (a
    // cross-reference stream; the metadata stream when EncryptMetadata is
    // false): its chain gets no Crypt stage.
    virtual bool IsStreamEncrypted(const CDPKDict& dictionary);
    // Gives window the RC4 state of a stream's object key (keyBits long) for
    // object number/generation, so that its bytes are decrypted as it
    // refills; no RC4 state when the version is above 2.1 or no password was
    // accepted.
    virtual void SetObjectKey(CDPKRawStream* window, const uint8_t* key, int number, int generation, int keyBits);

private:
    // A lexer and an object parser over a window of the file; both go when
    // the step ends.
    class CSyntaxReader;

    // Opening (classic tables and the chain of sections).
    void Parse(CDPKByteStream* stream, int cacheStreams);
    int32_t ReadStartXref();
    int32_t ReadTrailer(int32_t offset);
    int ReadXrefChain(int32_t& offset);
    int ReadXrefTable(int32_t offset);
    // Takes Size, Root and ID from a trailer dictionary: false when Size is
    // no usable integer or Root no reference.
    bool TakeTrailerEntries(const CDPKValue& trailer, bool& hasSize, bool& hasRoot);
    // Size as the table may hold it: refused (false) when negative, else cut
    // to the format's maximum.
    bool SetSizeFrom(int32_t size);
    // The bound of object numbers for this file.
    int32_t MaxTableSize() const;
    // The entries that may be indexed: Size, and never beyond the table.
    int32_t TableLimit() const { return m_size < int32_t(m_table.size()) ? m_size : int32_t(m_table.size()); }
    // Marks offset as read; false when a section there was read before.
    bool FirstVisit(int32_t offset);

    // Cross-reference streams and object streams.
    void ReadTrailerDict(const CDPKValue& stream);
    int ReadXrefStream(int32_t& offset);
    bool ReadXrefStreamWidths(const CDPKValue& stream);
    bool ReadXrefStreamIndex(std::vector<int32_t>& list);
    bool ReadXrefStreamEntries();
    bool LoadObjectStream(int32_t number);
    bool ReadObjStmOffsets(int32_t n, CDPKObjectParser& parser, std::vector<int32_t>& pairs);
    // The decoded bytes of object stream k read into memory (at most the
    // decode bound) with its object numbers and offsets; false when k is no
    // usable object stream. cut turns true when the data ran into the bound.
    bool DecodeObjStm(int32_t k, DPKDecodedObjStm& out, bool& cut);
    // The index of number among stm's objects; SIZE_MAX when not listed.
    static size_t ObjStmIndexOf(const DPKDecodedObjStm& stm, int32_t number);
    // Object i of a decoded stream parsed from its offset into value; false
    // when the data does not hold it.
    bool ParseObjStmObject(const DPKDecodedObjStm& stm, size_t i, CDPKValue& value);
    // Stores object i of stream stm into the table when its entry still
    // waits for it: the parsed value, or null when the data does not hold
    // it (so that asking again does not decode the stream again).
    void StoreObjStmObject(const DPKDecodedObjStm& stm, size_t i);
    // Every object of a stream into the table: the objects of a stream cut
    // by the decode bound (whole objects parsed, the others null), or of one
    // too large to keep its bytes.
    void StoreAllObjStmObjects(const DPKDecodedObjStm& stm, bool cut);
    // Keeps stm's bytes for the objects of it asked for later, dropping the
    // oldest kept streams beyond the budget.
    void KeepDecodedObjStm(DPKDecodedObjStm&& stm);
    // Forgets every decoded stream kept (a table rebuilt, a password taken).
    void DropDecodedObjStms();
    // The most decoded bytes one object stream may give.
    int64_t ObjStmDecodeLimit() const;

    // Reconstruction of a damaged file.
    bool Reconstruct();
    // Root = the catalog dictionary that lies last in the file; false when
    // there is none.
    bool FindCatalog();
    // Enters the objects listed by the object streams numbered in streams.
    void RecoverObjectStreams(const std::vector<int32_t>& streams);
    // Calls visit(position, line) for every line of the file from its start.
    void ScanLines(const std::function<void(int32_t, const char*)>& visit);
    // Where the last header of object number lies in the file by a scan of
    // its lines (made once, on the first call); -1 when there is none.
    int32_t ScannedOffset(int32_t number);

    // Linearization.
    void ReadLinearization();
    bool ReadHintTable();

    // Security.
    bool ReadEncrypt();
    // After a password was accepted: objects loaded before go, so that they
    // load again decrypted (the Encrypt dictionary stays as read).
    void DropObjectsLoadedBeforeDecryption();

    // The indirect object the reader stands at (its header next), decrypted
    // once a password was accepted; out stays null without a header.
    void ParseIndirect(CDPKValue& out, CDPKSyntaxReader& reader, int32_t offset, int32_t length, int32_t* header);

    int InfoString(DPKDocInfo& record, const CDPKDict& info, const char* key, int slot);

    // Where the object loads in progress stand: a load of one of them again
    // (a stream whose Length is its own object) gives null.
    bool IsLoading(int32_t number) const;

    CDPKValue m_trailer;
    CDPKValue m_streamTrailer;
    CDPKNamePool* m_namePool = nullptr; // one reference
    CDPKDoc* m_document = nullptr;      // not owned
    bool m_linearized = false;
    CDPKValue m_linearizationDict;
    int32_t m_hintOffset = 0;
    int32_t m_pageCount = 0;
    std::vector<int32_t> m_pageObjects;
    int32_t m_sharedFirstPage = 0;
    int32_t m_firstSharedObject = 0;
    int32_t m_firstSharedOffset = 0;
    int32_t m_firstPageObject = 0;
    int32_t m_sharedTotal = 0;
    bool m_cacheStreams = false;
    CDPKByteStream* m_stream = nullptr; // one reference
    int32_t m_streamStart = 0;
    int32_t m_startXref = 0;
    CDPKXrefTable m_table;
    // The decoded bytes of the last object streams read, by stream number.
    // Only the objects asked for are parsed, each from its offset, and only
    // they stay in the table: a walk over every object of a file whose
    // numbers alternate between streams parses each object once and decodes
    // a stream again only after it left this list, while a file of hundreds
    // of streams (a page-tree walk touches most of them) is not held parsed
    // whole in memory.
    std::unordered_map<int32_t, DPKDecodedObjStm> m_decodedObjStms;
    // Their stream numbers, oldest first.
    std::deque<int32_t> m_decodedObjStmOrder;
    size_t m_decodedObjStmBytes = 0;
    int32_t m_size = 0;
    int32_t m_rootNumber = 0;
    int32_t m_rootGeneration = 0;
    bool m_ok = false;
    // The cross-reference information was read (or rebuilt) and the Encrypt
    // dictionary is usable: a password check may open the file.
    bool m_opened = false;
    bool m_usesXrefStreams = false;
    bool m_hasID = false;
    std::string m_idStrings[2];
    std::string m_idBytes[2];
    CDPKSecurityHandler m_security;
    int32_t m_widths[3] = {};
    CDPKValue m_xrefStream;
    std::vector<int32_t> m_visitedSections;
    std::vector<int32_t> m_loading;
    // Object headers found by a scan of the file, for entries that miss
    // their object: number to offset.
    bool m_scanned = false;
    std::unordered_map<int32_t, int32_t> m_scannedOffsets;
    // Readers over the whole file kept for object loads, one per level of
    // loads in progress (a load may need another, a stream its Length):
    // most objects are parsed without making a window and a lexer.
    std::vector<CDPKSyntaxReader*> m_readers;
    size_t m_readersInUse = 0;
    int32_t m_filterIds[kFilterIdCount + 1];
    CFontCache* m_fontCache = nullptr; // not owned
};
