// CDPKAction: where an outline item or a link leads, read from an action
// dictionary or a destination: a destination in the document (GoTo), one in
// another file (GoToR), a file to launch, a URI, a named viewer action, or
// an action of another kind kept by its name. Each fills a fixed
// information block that can be read without knowing PDF. Strings are
// kept as the narrow bytes of the file.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Engine/PDF/Action/ActionInfo.h"
#include "Engine/PDF/Action/Destination.h"
#include "Engine/PDF/Object/PdfValue.h"

class IDPKDestinationSource;

class CDPKAction {
public:
    // The longest file name or parameters (bytes) a block takes, and the
    // longest URI: room for the text and its terminator.
    static constexpr size_t kMaxFileNameBytes = 258;
    static constexpr size_t kMaxUriBytes = 2046;

    CDPKAction() = default;
    CDPKAction(const CDPKAction&) = delete;
    CDPKAction& operator=(const CDPKAction&) = delete;
    virtual ~CDPKAction() = default;

    virtual int GetType() const = 0;
    // Fills the block of the action's kind: 1 filled, 0 not. Kinds 0 and 10
    // have no block: 1 for a non-null pointer, nothing written.
    virtual int GetInfo(void* block);
    // The parsed destination (GoTo and GoToR), named ones resolved on
    // request; null for every other kind or when there is none.
    virtual CDPKDestination* GetDestination() { return nullptr; }

    // The action of an action dictionary: null unless value is a dictionary
    // whose S is a name. baseUri is not used (callers pass an empty one).
    static std::unique_ptr<CDPKAction> Create(const CDPKValue& value, IDPKDestinationSource* document,
                                              const char* baseUri);
    // A GoTo action of a destination value (an array, a name, a string or a
    // dictionary with D).
    static std::unique_ptr<CDPKAction> CreateFromDest(const CDPKValue& value, IDPKDestinationSource* document);
    // The 1-based page a destination leads to: its page object's index, or
    // its page number, plus 1; 0 when its page object is no page.
    static int DestinationPage(const CDPKDestination& destination, IDPKDestinationSource* document);
};

// Any S this engine does not follow; keeps the name.
class CDPKOtherAction final : public CDPKAction {
public:
    explicit CDPKOtherAction(std::string name) : m_name(std::move(name)) {}
    int GetType() const override { return kDPKActionOther; }
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

class CDPKNamedAction final : public CDPKAction {
public:
    explicit CDPKNamedAction(std::string name) : m_name(std::move(name)) {}
    int GetType() const override { return kDPKActionNamed; }
    // N, empty when N is no name.
    const std::string& Name() const { return m_name; }

private:
    std::string m_name;
};

class CDPKURIAction final : public CDPKAction {
public:
    explicit CDPKURIAction(std::string uri) : m_uri(std::move(uri)) {}
    int GetType() const override { return kDPKActionURI; }
    // A URI of more than kMaxUriBytes leaves the block empty and answers 0.
    int GetInfo(void* block) override;
    const std::string& Uri() const { return m_uri; }

private:
    std::string m_uri;
};

class CDPKLaunchAction final : public CDPKAction {
public:
    int GetType() const override { return kDPKActionLaunch; }
    int GetInfo(void* block) override;
    // F, else Win's F and P.
    void Load(const CDPKDict& dictionary);
    // A string's bytes; a dictionary's Win, else F, when a string; anything
    // else leaves name unchanged.
    static void ReadFileName(const CDPKValue& value, std::string& name);
    const std::string& File() const { return m_file; }
    const std::string& Parameters() const { return m_parameters; }

private:
    std::string m_file;
    std::string m_parameters;
};

class CDPKGoToAction : public CDPKAction {
public:
    explicit CDPKGoToAction(IDPKDestinationSource* document) : m_document(document) {}
    int GetType() const override { return kDPKActionGoTo; }
    int GetInfo(void* block) override;
    // A named destination is looked up again on every call until it
    // resolves.
    CDPKDestination* GetDestination() override;
    // value: a dictionary's D, else the value itself: an array (parsed), a
    // string or a name (a named destination).
    virtual void Load(const CDPKValue& value);

    bool IsNamed() const { return m_named != 0; }
    const std::string& DestinationName() const { return m_destinationName; }

protected:
    // Fills a GoTo block from the resolved destination: 1, or 0 without a
    // destination or when its page has no boxes.
    int FillGoTo(__DPK_GOTOINFO* block);

    std::unique_ptr<CDPKDestination> m_destination;
    std::string m_destinationName;
    uint8_t m_named = 0;
    IDPKDestinationSource* m_document; // not owned
};

class CDPKGoToRAction final : public CDPKGoToAction {
public:
    explicit CDPKGoToRAction(IDPKDestinationSource* document) : CDPKGoToAction(document) {}
    int GetType() const override { return kDPKActionGoToR; }
    int GetInfo(void* block) override;
    // The GoTo load of D, NewWindow, and F with its file name.
    void Load(const CDPKValue& value) override;

    const std::string& FileName() const { return m_fileName; }
    bool NewWindow() const { return m_newWindow != 0; }

private:
    CDPKValue m_fileSpec;
    std::string m_fileName;
    uint8_t m_newWindow = 1;
};
