// The document's editing companion: it records that the document changed
// and carries the edits of the document as a whole. Here: protecting the
// document with passwords, dividing its pages into security segments and
// signing it.
#pragma once

#include <cstdint>

#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/Structure/SecuritySegment.h"

class CXEKDoc;
class CXEKSecurityPart;
class CXEKSignatureEntry;
class IXEKAnnot;
struct XEKSignParams;

class CXEKDocElement final : public CXEKPartElement {
public:
    explicit CXEKDocElement(CXEKNode* owner) : CXEKPartElement(owner) {}

    // Drops the password security and the segments. The package entry
    // forgets its security part when no signature is left in it.
    int RemoveSecurity();
    // The new passwords; each change makes a new content key, so every part
    // is written again. 53 for a format 1.0 package whose document has no
    // password yet: that format cannot carry one.
    int SetUserPassword(const wchar_t* password);
    int SetOwnerPassword(const wchar_t* password);

    int RemoveSegment(int32_t segID);
    int RemoveAllSegments();
    // A new segment over firstPage..lastPage (in either order).
    int AddSegment(int32_t firstPage, int32_t lastPage, int32_t* segID);
    // Replaces the segment's page ranges with count pairs.
    int SetSegmentPageRanges(int32_t segID, const XEKPageRange* ranges, int count);
    // A named component, or without a name the resource parts of every page
    // the segment covers.
    int AddSegmentComponent(int32_t segID, const wchar_t* name);

    // Signs the document (type 1) with the signer's key: a new signature
    // entry, over the digest of the parts as the package holds them, and a
    // new revision of the document. A visible annotation is linked to the
    // signature's ID. saved tells whether the document was saved.
    int Sign(int type, const XEKSignParams* signer, int* saved, IXEKAnnot* annotation);

    // The editable security part, made first when the document has none.
    int EnsureSecurityForEdit();
    int AddSignature(int type, const XEKSignParams* signer, int* created, int32_t id, int32_t revision,
                     int32_t version, int32_t profile);
    int SignEntry(CXEKSignatureEntry& entry, const XEKSignParams& signer, int* created, int32_t version,
                  int32_t profile);

private:
    CXEKDoc& Doc() const;
    // The editable copy of the document's security part; null without one.
    CXEKSecurityPart* EditableSecurity() const;
    int SetPassword(bool user, const wchar_t* password);
};
