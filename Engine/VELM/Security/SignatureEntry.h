// One entry of a document's signature list: a Signature element of the
// security part, naming the package part that holds the signature itself.
#pragma once

#include <cstdint>
#include <ctime>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"

class CXEKSignatureData;
class CXMLWriter;

// The clock of the signing times: std::time unless a test sets another
// (null restores it).
using XEKClock = std::time_t (*)();
void XEKSetSignatureClock(XEKClock clock);

class CXEKSignatureEntry;

// The entry's companion: its changed byte says the signature part must be
// written.
class CXEKSignatureEntryElement final : public CXEKElement {
public:
    explicit CXEKSignatureEntryElement(CXEKNode* owner) : CXEKElement(owner) {}

    // The Signature element's attributes and SignatureFile between the
    // Signature tags the security part writes: 0, 22 before format 1.1, 5,
    // 3030-3039, a location code.
    int WriteEntry(CXMLWriter* writer, int flag, int32_t version);
    // Writes the signature part when changed or every part is written: 0,
    // 23 before format 1.1, 3038, 3039, a location code.
    int SavePart(int flag, int32_t version);

    uint8_t changed = 0;

private:
    CXEKSignatureEntry& Entry() const;
};

class CXEKSignatureEntry final : public CXEKNode {
public:
    enum Type { kBinary = 1, kStandard = 2 };

    ~CXEKSignatureEntry() override;
    int GetTypeCode() const override { return 43; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKSignatureEntryElement* EnsureElement() { return EnsureCompanion<CXEKSignatureEntryElement>(); }

    // A new signature: 5 for a revision below 1 or no signature file; the
    // file is made absolute against the folder, new data made for the type,
    // the time stamped and the entry marked changed.
    int Init(int32_t type, int32_t id, int32_t revision, const CWideString& signatureFile, const CWideString& folder);
    // TimeStamp becomes the clock's UTC time as YYYY-MM-DDThh:mm:ssZ: 0, or 1
    // when the time cannot be broken down.
    int SetTimeStampNow();
    // Start hook: the entry joins the security part and takes its folder; a
    // location code without the part or its context.
    int AttachToSecurityPart(CXEKNode* part);
    // End hook: 1191 without SignatureFile; then the signature part is read
    // into new data (only binary signatures have data: a location code for
    // the others).
    int LoadSignatureFile();
    // A copy under the same parent with a copy of the data; null when that
    // fails.
    CXEKSignatureEntry* Clone() const;

    int32_t id = 0;
    int32_t revisionNumber = 0;
    int32_t type = kBinary;
    CWideString signatureFile;
    CWideString folder;
    CWideString timeStamp;
    CXEKSignatureData* data = nullptr;
};

// New signature data for a binary signature (null for other types).
CXEKSignatureData* XEKCreateSignatureData(int32_t type, const CWideString& path, CXEKSignatureEntry* entry);
