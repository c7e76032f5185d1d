// Matches the events of an XML document against a binary schema with a stack
// of open declarations, and feeds the structure builder and the value store
// of the encoder while it does. A document is accepted only when its root
// element was closed without a mismatch and every node could be encoded so
// that it decodes back to the same items.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/VELM/SXC/ISXCSaxHandler.h"

class CSXCSchemaRef;
class CSXCStructureBuilder;
class CSXCValueStore;
struct SXCDecl;

class CSXCValidator : public ISXCSaxHandler {
public:
    // Open declarations the validator follows at most; deeper documents and
    // schemas whose required groups contain themselves are refused.
    static constexpr size_t kMaxDepth = 256;

    CSXCValidator(const CSXCSchemaRef* schema, CSXCStructureBuilder* builder, CSXCValueStore* store);

    void Characters(const wchar_t* text, int32_t length) override;
    void StartElement(const wchar_t* ns, const wchar_t* localName, const wchar_t* qName,
                      CSXCAttributes& attributes) override;
    void EndElement(const wchar_t* ns, const wchar_t* localName, const wchar_t* qName) override;
    void StartDocument(const char* source) override;
    void EndDocument() override {}

    // The document is accepted when complete and failed are both set: the
    // root's end closes the run.
    bool IsAccepted() const { return m_complete && m_failed; }

private:
    struct Frame {
        const SXCDecl* decl = nullptr;
        const SXCDecl* textOwner = nullptr;
        int32_t count = 0;
        int32_t index = 0;
        std::vector<int32_t> seen;
    };

    bool Open(const SXCDecl* decl);
    bool Close(bool discard);
    bool FlushText(const SXCDecl* owner, bool terminate);
    bool Match(std::wstring_view name);
    const SXCDecl* Search(size_t frame, std::wstring_view name, int32_t start);
    bool DescendRequired(const SXCDecl* decl);
    bool AfterEnd(const SXCDecl* ended);
    bool MatchAttributes(CSXCAttributes& attributes);
    void Reject();
    // Prints the first message of a run on standard output.
    void Report(const char* message, const wchar_t* text, size_t length);

    const CSXCSchemaRef* m_schema;
    CSXCStructureBuilder* m_builder;
    CSXCValueStore* m_store;
    std::vector<Frame> m_frames;
    size_t m_top = 0;   // frames in use; m_frames is kept for reuse
    std::string m_text; // character data (UTF-8) since the last tag
    bool m_failed = false;
    bool m_complete = false;
    bool m_reported = false;
};
