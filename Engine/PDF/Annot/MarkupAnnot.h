// CDPKMarkupBase: what the markup annotations share between the base and
// their subtype classes: author, creation date, opacity, intent, the reply
// type and the links to their pop-up and to the annotation they reply to.
// CDPKPopupAnnot: a pop-up window, linked back to the annotation it belongs
// to. The links point at annotations of the same list; the list sets them
// after every annotation is read.
#pragma once

#include <memory>

#include "Engine/PDF/Annot/Annotation.h"

// Reply types.
constexpr int kDPKReplyTypeReply = 0;
constexpr int kDPKReplyTypeGroup = 1;

class CDPKMarkupBase : public CDPKAnnotation, public IDPKMarkupAnnotation {
public:
    CDPKMarkupBase(IDPKAnnotOwner* owner, int kind) : CDPKAnnotation(owner, kind) {}

    void* QueryInterface(int id) override;
    bool IsMarkup() const override { return true; }

    IDPKAnnotation* GetPopup() override { return m_popup; }
    const wchar_t* GetTitle() override { return m_title.get(); }
    double GetOpacity() override { return m_opacity; }
    const wchar_t* GetCreationDate() override { return m_creationDate.get(); }
    IDPKAnnotation* GetInReplyTo() override { return m_inReplyTo; }
    int GetReplyType() override { return m_replyType; }
    const wchar_t* GetIntent() override { return m_intent.get(); }

    void SetPopup(CDPKAnnotation* popup) { m_popup = popup; }
    void SetInReplyTo(CDPKAnnotation* annotation) { m_inReplyTo = annotation; }

protected:
    friend class CDPKMarkupBaseEditor;

    CDPKAnnotationEditor* NewEditor() override;
    // The markup keys, then the common ones.
    void WriteShared() override;
    // Stores the dictionary, reads the common keys and then the markup keys;
    // each subtype reads its own after it.
    void Read(const CDPKValue& dictionary) override;
    void ReadMarkup();

private:
    int m_replyType = kDPKReplyTypeReply;
    CDPKAnnotation* m_popup = nullptr;     // not owned
    CDPKAnnotation* m_inReplyTo = nullptr; // not owned
    std::unique_ptr<wchar_t[]> m_title;
    std::unique_ptr<wchar_t[]> m_creationDate;
    std::unique_ptr<wchar_t[]> m_intent;
    double m_opacity = 1.0;
};

class CDPKPopupAnnot final : public CDPKAnnotation, public IDPKPopupAnnotation {
public:
    CDPKPopupAnnot(IDPKAnnotOwner* owner, int kind) : CDPKAnnotation(owner, kind) {}

    void* QueryInterface(int id) override;
    IDPKAnnotation* GetParent() override { return m_parent; }
    bool GetOpen() override { return m_open; }

    void SetParent(CDPKAnnotation* parent) { m_parent = parent; }

private:
    friend class CDPKPopupAnnotEditor;

    CDPKAnnotationEditor* NewEditor() override;
    // Open and Parent; a pop-up has no markup keys.
    void WriteKind() override;
    void Read(const CDPKValue& dictionary) override;

    CDPKAnnotation* m_parent = nullptr; // not owned
    bool m_open = false;
};
