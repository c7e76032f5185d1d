// A model member that names another part of the package by its path: an
// image's data, a launched file, an extension's data part, an annotation's
// attachment. The path is kept as written until its owner resolves it. Its
// companion can hold new content for the part (a file on disk or bytes in
// memory) until the document is saved.
#pragma once

#include <vector>

#include "Engine/Base/FilePath.h"
#include "Engine/Base/WideString.h"
#include "Engine/VELM/PageContent/Node.h"
#include "Engine/VELM/PageContent/Resources/FileData.h"

class CXEKPartRef;
class CXEKPartStream;
class IEosStream;
class IXEKStream;

class CXEKPartRefData final : public CXEKPartElement {
public:
    explicit CXEKPartRefData(CXEKNode* owner) : CXEKPartElement(owner) {}
    ~CXEKPartRefData() override;

    // The file whose content replaces the part's: 5 for an empty path;
    // in-memory content is dropped.
    int SetPath(const CWideString& path);
    int SetPathW(const wchar_t* path);
    // Bytes that replace the part's, copied: 5 for a record without bytes
    // (the old content stays), 8 without memory; a replacement file is
    // dropped.
    int SetData(const XEKFileData* data);
    // An engine stream over the replacement (the file, or a copy of the
    // bytes), opened for reading and owned by the caller: 1 without one.
    int OpenDataStream(IEosStream** out);
    // The part moves into the copy folder of the new context, its content
    // copied from the old package under the copy's segments. A part that
    // cannot be copied keeps its old path, unless a replacement is held
    // (the save writes it under the new path). No change mark.
    void SetContext(CXEKDocContext* context, const XEKPartCopyInfo* copy) override;
    // The part's stored bytes (not a replacement) written into the target's
    // package under targetPath, read with the source segment's key and
    // written with the target segment's. A null target copies under the
    // part's own path into its context's target package. The reference
    // takes targetPath only when a target was given and the copy succeeded.
    // 0 also when a path is empty (nothing copied), or a code.
    int CopyPart(int32_t sourceSegment, int32_t targetSegment, CXEKDocContext* target, const CWideString& targetPath);
    // Writes the part while the document is saved: the replacement, or, when
    // the document's security changed, the stored part read with readKey
    // and enciphered anew with writeKey. Nothing (0) when neither. A save
    // into the document's own package drops the replacement and clears the
    // change; one into another package keeps both for a later save. A
    // failed write leaves everything as it was.
    int WritePart(const CXEKPartKey& readKey, const CXEKPartKey& writeKey);

    const CWideString& GetSourcePath() const { return m_sourcePath; }
    // Content (a file or bytes) is held to replace the part's at the save.
    bool HoldsReplacement() const { return IsModified() && (!m_sourcePath.IsEmpty() || m_data.data != nullptr); }
    const XEKFileData& GetData() const { return m_data; }

private:
    CXEKPartRef& Owner() const;

    CWideString m_sourcePath;
    XEKFileData m_data;
};

class CXEKPartRef : public CXEKNode {
public:
    CXEKPartRef() = default;
    // Streams handed out and not given back go with the reference.
    ~CXEKPartRef() override;
    int GetTypeCode() const override { return 21; }
    CXEKElement* GetElement() override { return EnsureElement(); }
    CXEKPartRefData* EnsureElement() { return EnsureCompanion<CXEKPartRefData>(); }

    void SetPath(const wchar_t* text) { m_path = text != nullptr ? text : L""; }
    // A path as written, relative to the folder of the part that holds the
    // reference, made absolute: "." and ".." resolved, a path that starts
    // with a separator kept. False when ".." climbed above the root.
    bool ResolvePath(const CWideString& folder) { return CombinePath(m_path, folder); }
    // The part's bytes into out (its old data is not freed): the replacement
    // of a modified companion (its file, else its in-memory copy; 1 when it
    // holds neither), otherwise the stored part deciphered with the key.
    int ReadPart(const CXEKPartKey& key, XEKFileData* out);
    // A read-only stream over the same bytes as ReadPart, kept by the
    // reference until RemoveChild gives it back: 5 without out, 8 without
    // memory, else 0 or a code; *out is set only on success.
    int CreatePartStream(const CXEKPartKey& key, IXEKStream** out);
    // Takes back a stream from CreatePartStream: closed and deleted. A
    // stream the reference did not hand out is only closed.
    void RemoveChild(IXEKStream* stream);
    int GetOpenStreamCount() const { return static_cast<int>(m_openStreams.size()); }

    const CWideString& GetPath() const { return m_path; }
    CWideString& GetPathRef() { return m_path; }

private:
    CWideString m_path;
    std::vector<CXEKPartStream*> m_openStreams;
};
