// The annotations that carry a file or a media object, read only:
// FileAttachment and Sound (markup annotations), Movie and Screen. An
// embedded file is decoded on the first GetData through the list's
// attachment store, never while the page loads.
#pragma once

#include <memory>
#include <vector>

#include "Engine/PDF/Annot/AnnotValues.h"
#include "Engine/PDF/Annot/MarkupAnnot.h"

// The file getters of a read interface over the annotation's file
// dictionary record. They sit in a class of their own because the
// annotation's own dates (IDPKAnnotation::GetModDate,
// IDPKMarkupAnnotation::GetCreationDate) go by the same names.
template <class Interface>
class CDPKFileSpecReads : public Interface {
public:
    bool IsEmbedded() override { return m_file.IsEmbedded(); }
    const wchar_t* GetMimeType() override { return m_file.GetMimeType(); }
    int GetSize() override { return m_file.GetSize(); }
    const wchar_t* GetCreationDate() override { return m_file.GetCreationDate(); }
    const wchar_t* GetModDate() override { return m_file.GetModDate(); }
    const unsigned char* GetCheckSum() override { return m_file.GetCheckSum(); }
    void GetData(__DPK_FILEDATA* data) override { m_file.GetData(data); }
    int GetCheckSumLength() override { return m_file.GetCheckSumLength(); }

    CDPKFileSpec& FileSpec() { return m_file; }

protected:
    CDPKFileSpec m_file;
};

class CDPKFileAttachmentAnnot final : public CDPKMarkupBase,
                                      public CDPKFileSpecReads<IDPKFileAttachmentAnnotation> {
public:
    CDPKFileAttachmentAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}
    ~CDPKFileAttachmentAnnot() override { DPKClearFileSpec(m_file); }

    void* QueryInterface(int id) override;

protected:
    // Read only: no editor.
    CDPKAnnotationEditor* NewEditor() override { return nullptr; }

public:
    int GetIcon() override { return m_icon; }
    const wchar_t* GetFileName() override { return m_file.GetFileName(); }
    const wchar_t* GetUnicodeFileName() override { return m_file.GetUnicodeFileName(); }
    void SetAttachmentStore(CDPKAttachmentStore* store) override { m_file.SetStore(store); }

private:
    void Read(const CDPKValue& dictionary) override;

    int m_icon = 0;
};

class CDPKSoundAnnot final : public CDPKMarkupBase, public IDPKSoundAnnotation {
public:
    CDPKSoundAnnot(IDPKAnnotOwner* owner, int kind) : CDPKMarkupBase(owner, kind) {}

    void* QueryInterface(int id) override;

protected:
    // Read only: no editor.
    CDPKAnnotationEditor* NewEditor() override { return nullptr; }

public:
    int GetIcon() override { return m_icon; }
    double GetSamplingRate() override { return m_rate; }
    int GetChannels() override { return m_channels; }
    int GetBitsPerSample() override { return m_bits; }
    int GetEncoding() override { return m_encoding; }

private:
    void Read(const CDPKValue& dictionary) override;

    int m_icon = 0;
    int m_encoding = 0;
    double m_rate = 0;
    int m_channels = 1;
    int m_bits = 8;
};

class CDPKMovieAnnot final : public CDPKAnnotation, public CDPKFileSpecReads<IDPKMovieAnnotation> {
public:
    CDPKMovieAnnot(IDPKAnnotOwner* owner, int kind) : CDPKAnnotation(owner, kind) {}
    ~CDPKMovieAnnot() override { DPKClearFileSpec(m_file); }

    void* QueryInterface(int id) override;

protected:
    // Read only: no editor.
    CDPKAnnotationEditor* NewEditor() override { return nullptr; }

public:
    const wchar_t* GetTitle() override { return m_title.get(); }
    const int* GetAspect() override { return m_aspect.empty() ? nullptr : m_aspect.data(); }
    int GetAspectCount() override { return static_cast<int>(m_aspect.size()); }
    int GetRotation() override { return m_rotation; }
    bool GetPoster(__DPK_POSTERINFO* poster) override;
    const wchar_t* GetFileName() override { return m_file.GetFileName(); }
    const wchar_t* GetUnicodeFileName() override { return m_file.GetUnicodeFileName(); }
    void SetAttachmentStore(CDPKAttachmentStore* store) override { m_file.SetStore(store); }

private:
    void Read(const CDPKValue& dictionary) override;

    std::unique_ptr<wchar_t[]> m_title;
    std::vector<int> m_aspect;
    int m_rotation = 0;
    bool m_poster = false;
};

class CDPKScreenAnnot final : public CDPKAnnotation, public CDPKFileSpecReads<IDPKScreenAnnotation> {
public:
    CDPKScreenAnnot(IDPKAnnotOwner* owner, int kind) : CDPKAnnotation(owner, kind) {}
    ~CDPKScreenAnnot() override { DPKClearFileSpec(m_file); }

    void* QueryInterface(int id) override;

protected:
    // Read only: no editor.
    CDPKAnnotationEditor* NewEditor() override { return nullptr; }

public:
    // Only on the class: the Screen read interface has no file names.
    const wchar_t* GetFileName() { return m_file.GetFileName(); }
    const wchar_t* GetUnicodeFileName() { return m_file.GetUnicodeFileName(); }
    void SetAttachmentStore(CDPKAttachmentStore* store) override { m_file.SetStore(store); }

private:
    void Read(const CDPKValue& dictionary) override;
};
