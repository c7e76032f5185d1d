// The tag handlers of chapter elements: what an element contributes to the
// chapter's content beyond its style. They close text runs at the right
// boundaries, add block, list, table and ruby markers, turn "img" and
// "object" into pictures and "a" into links, and collect the SVG subset into
// SVG pictures. Elements without a handler only take part in styling.
#pragma once

#include "Engine/EPUB/TagHandler.h"

class CEPKBodyHandler : public CEPKTagHandler {
public:
    using CEPKTagHandler::CEPKTagHandler;
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader& reader) override;
    bool ReadsAttributes() const override { return false; }
};

class CEPKAnchorHandler : public CEPKTagHandler {
public:
    using CEPKTagHandler::CEPKTagHandler;
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader& reader) override;
};

class CEPKInlineHandler : public CEPKTagHandler {
public:
    using CEPKTagHandler::CEPKTagHandler;
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader& reader) override;
    bool ReadsAttributes() const override { return false; }
};

// Blocks, lists, list items, tables, table parts, line breaks and rules,
// ruby and its parts: the kind is the type of the start marker.
class CEPKBlockHandler : public CEPKTagHandler {
public:
    CEPKBlockHandler(int tagId, int kind) : CEPKTagHandler(tagId), m_kind(kind) {}
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader& reader) override;
    // Only tables, their parts and breaks read theirs.
    bool ReadsAttributes() const override;

private:
    int m_kind;
};

// "img" with its "src", "object" with its "data".
class CEPKPictureHandler : public CEPKTagHandler {
public:
    CEPKPictureHandler(int tagId, const wchar_t* sourceAttribute) : CEPKTagHandler(tagId), m_source(sourceAttribute) {}
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader& reader) override;

private:
    const wchar_t* m_source;
};

class CEPKSvgHandler : public CEPKTagHandler {
public:
    using CEPKTagHandler::CEPKTagHandler;
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader& reader) override;
};

class CEPKSvgImageHandler : public CEPKTagHandler {
public:
    using CEPKTagHandler::CEPKTagHandler;
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader&) override {}
};

class CEPKSvgShapeHandler : public CEPKTagHandler {
public:
    using CEPKTagHandler::CEPKTagHandler;
    void OnStart(CEPKXHTMLReader& reader, const wchar_t** attributes) override;
    void OnEnd(CEPKXHTMLReader&) override {}
};
