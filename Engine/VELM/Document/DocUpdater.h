// The document's updater: patches the parts a reader's changes touch
// (Document.xml for extensions) in place and saves the package.
#pragma once

#include <cstdint>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/IXEKDocUpdater.h"

// Changes an open document through its package: extension entries are patched straight into
// Document.xml, while form values first collect in the forms' current data. An extension change
// goes through ReadRootPart, a change of the parsed tree and WriteRootPart. Form data instead
// waits for Save, which writes the changed data parts. The calls share the document pointer and
// one changed flag.
class CXEKDoc;
class CXEKExtension;
class CXMLDOMDocument;

class CXEKDocUpdater final : public IXEKDocUpdater {
public:
    // Each failure has its own number within this one file code, so a returned code tells which
    // step of which call went wrong. Keep the numbers distinct when adding one.
    static constexpr int kFile = EngineResult::LocationFile::kXEKDocUpdater;
    static constexpr int kSaveFailed = EngineResult::Location(kFile, 91);
    static constexpr int kNoPartName = EngineResult::Location(kFile, 132);
    static constexpr int kWriteFromFile = EngineResult::Location(kFile, 157);
    static constexpr int kWriteFromBuffer = EngineResult::Location(kFile, 159);
    static constexpr int kAddReadRoot = EngineResult::Location(kFile, 169);
    static constexpr int kAddParseRoot = EngineResult::Location(kFile, 173);
    static constexpr int kAddNoRoot = EngineResult::Location(kFile, 175);
    static constexpr int kAddNoEntry = EngineResult::Location(kFile, 187);
    static constexpr int kSetPartID = EngineResult::Location(kFile, 196);
    static constexpr int kSetName = EngineResult::Location(kFile, 197);
    static constexpr int kSetVersion = EngineResult::Location(kFile, 198);
    static constexpr int kSetAuthor = EngineResult::Location(kFile, 199);
    static constexpr int kSetCompany = EngineResult::Location(kFile, 200);
    static constexpr int kSetData = EngineResult::Location(kFile, 205);
    static constexpr int kAddWriteRoot = EngineResult::Location(kFile, 210);
    // Removal has its own codes for reading, parsing and writing the root part, although adding
    // does the same steps. ReadRootPart therefore takes its two codes as parameters.
    static constexpr int kRemoveReadRoot = EngineResult::Location(kFile, 248);
    static constexpr int kRemoveParseRoot = EngineResult::Location(kFile, 252);
    static constexpr int kRemoveNoRoot = EngineResult::Location(kFile, 254);
    static constexpr int kRemoveNoList = EngineResult::Location(kFile, 255);
    static constexpr int kRemoveNoEntry = EngineResult::Location(kFile, 256);
    static constexpr int kRemoveEntry = EngineResult::Location(kFile, 257);
    static constexpr int kRemoveWriteRoot = EngineResult::Location(kFile, 259);
    static constexpr int kFormsInProfileA = EngineResult::Location(kFile, 282);
    static constexpr int kFormDataMade = EngineResult::Location(kFile, 284);
    static constexpr int kSetFieldNoForms = EngineResult::Location(kFile, 324);
    static constexpr int kSetFieldNoData = EngineResult::Location(kFile, 327);
    static constexpr int kSetFieldValue = EngineResult::Location(kFile, 329);
    static constexpr int kLoadDataNoForms = EngineResult::Location(kFile, 342);
    static constexpr int kLoadDataNoData = EngineResult::Location(kFile, 345);
    static constexpr int kLoadData = EngineResult::Location(kFile, 347);
    static constexpr int kSaveForms = EngineResult::Location(kFile, 350);

    // Keeps the plain pointer without a check or a copy. No destructor is declared here to free
    // it, so the document must outlive its updater.
    explicit CXEKDocUpdater(CXEKDoc* doc) : m_doc(doc) {}

    void* QueryInterface(int interfaceId) override;
    // Same as Save with flags 0; the result of Save is passed on unchanged.
    int SaveWithMode(int mode) override { return Save(mode, 0); }
    int Save(int mode, int flags) override;
    int AddExtension(const XEKExtensionRecord* record) override;
    int RemoveExtension(const wchar_t* partID) override;
    // Form values go into the current data of the document's forms; Save
    // writes the data parts that changed.
    int SetFormFieldValue(const wchar_t* path, const wchar_t* value) override;
    int LoadFormData(int formIndex, const uint8_t* bytes, int count) override;

    bool IsChanged() const { return m_changed != 0; }

private:
    // Document.xml parsed; null with the code in *result.
    CXMLDOMDocument* ReadRootPart(int readFailed, int parseFailed, int* result);
    // The caller supplies the code to report, which lets one helper serve both adding
    // (kAddWriteRoot) and removing (kRemoveWriteRoot).
    int WriteRootPart(const CXMLDOMDocument& document, int writeFailed);
    // Writes the entry's "ExtPart" into Document.xml (a new one when the
    // entry is new).
    int PatchExtension(const CXEKExtension& entry, bool isNew);
    // The form's current data, made when missing: 0, 5, or a code.
    int EnsureFormData(class CXEKForm* form, int failed);

    CXEKDoc* m_doc;
    // Starts at 0, so a new updater reports no change; IsChanged takes every other value as
    // changed.
    uint8_t m_changed = 0;
};
