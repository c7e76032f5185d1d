// The content sink that binds a decoded binary XML part without making XML
// text: every event goes straight to a binding handler, values typed. An
// element whose start the handler refuses is dropped with its attributes,
// content and end.
#pragma once

#include <cstdint>
#include <string>

#include "Engine/VELM/SXC/ISXCContentSink.h"

class CXEKSaxEvents;
struct CXEKBindValue;

class CSXCMemoryStream final : public ISXCContentSink {
public:
    CSXCMemoryStream() = default;

    void StartDocument() override;
    void EndDocument() override;
    void StartElement(const wchar_t* name) override;
    void EndElement(const wchar_t* name) override;
    void StartAttribute(const wchar_t* name) override;
    void EndAttribute() override;
    void Text(const wchar_t* text, int32_t length) override;
    void NarrowText(const char* text, int32_t length) override;
    void Boolean(bool value) override;
    void Integer(int32_t value) override;
    void Double(double value) override;

    void SetHandler(CXEKSaxEvents* handler) { m_handler = handler; }
    void SetUserData(void* userData) { m_userData = userData; }
    CXEKSaxEvents* GetHandler() const { return m_handler; }
    void* GetUserData() const { return m_userData; }

private:
    // To the pending attribute, else as element content.
    void Deliver(const CXEKBindValue& value);
    bool Dropping() const { return m_handler == nullptr || m_skipDepth > 0; }

    CXEKSaxEvents* m_handler = nullptr;
    void* m_userData = nullptr;
    bool m_attributePending = false;
    const wchar_t* m_attributeName = nullptr; // the decoder's, valid until EndAttribute
    int32_t m_skipDepth = 0;
    std::wstring m_copy; // a text cut to its length
};
