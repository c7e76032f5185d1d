// Hands out the names of the parts the engine adds to one package: each kind
// from its fixed template, made unique where the kind must not collide (with
// the package's parts and folders and with the names handed out before,
// letter case ignored), and remembered.
#pragma once

#include <functional>
#include <list>
#include <memory>
#include <set>

#include "Engine/Base/WideString.h"

class CVPKPackage;

class CXEKPartNamer {
public:
    explicit CXEKPartNamer(CVPKPackage* package) : m_package(package) {}
    virtual ~CXEKPartNamer() { Clear(); }
    CXEKPartNamer(const CXEKPartNamer&) = delete;
    CXEKPartNamer& operator=(const CXEKPartNamer&) = delete;

    CVPKPackage* GetPackage() const { return m_package; }
    const CWideString& GetPrefix() const { return m_prefix; }
    void SetPrefix(const CWideString& prefix) { m_prefix = prefix; }

    // Each answers 0 with the name in out; 1 when every retry name of a
    // unique kind is taken (out unchanged); 8 when the name cannot be
    // remembered.
    int NewPagePartName(int number, CWideString& out);
    int NewTemplatePagePartName(int number, CWideString& out);
    int NewDocumentPartName(int index, CWideString& out);
    int NewResPartName(const CWideString& folder, CWideString& out);
    // Only the folder's own name ("Res", "Res_(2)", ...), for a folder
    // beside the given part.
    int NewResFolderName(const CWideString& partPath, CWideString& out);
    int NewStyleTablePartName(const CWideString& folder, CWideString& out);
    int NewStructureRootPartName(const CWideString& folder, CWideString& out);
    int NewFormsPartName(const CWideString& folder, CWideString& out);
    int NewSecurityPartName(const CWideString& folder, CWideString& out);
    int NewEmbeddedFontClusterName(const CWideString& folder, const CWideString& id, CWideString& out);
    int NewFontPartName(const CWideString& folder, const CWideString& ext, const CWideString& id, CWideString& out);
    int NewMediaPartName(const CWideString& folder, const CWideString& ext, const CWideString& id, CWideString& out);
    int NewImagePartName(const CWideString& folder, const CWideString& ext, const CWideString& id,
                         const CWideString& suffix, CWideString& out);
    int NewCGUFolder(const CWideString& folder, const CWideString& id, CWideString& out);
    int NewCoverPartName(const CWideString& infix, const CWideString& ext, CWideString& out);
    int NewSignaturePartName(int number, CWideString& out);
    int NewFormDataPartName(const CWideString& name, int isDefault, CWideString& out);
    int NewExtensionPartName(const CWideString& name, CWideString& out);
    int NewLaunchFilePartName(const CWideString& ext, CWideString& out);

    // Remembers a copy of the name unless an equal one (case ignored) is
    // there: 0, or 8.
    int AddName(const CWideString& name);
    // Forgets every name.
    void Clear();

private:
    struct NoCaseLess {
        bool operator()(const CWideString* a, const CWideString* b) const
        {
            return a->CompareNoCase(b->GetString()) < 0;
        }
    };
    // Builds a candidate: retry 0 the first name, from 2 the retry names.
    using Template = std::function<CWideString(unsigned retry)>;

    bool IsFree(const CWideString& name) const;
    // Tries the first name, then the retry names 2 to 9999; the free name
    // goes to out and, through remember (when not null), into the names
    // in use.
    int MakeUnique(const Template& make, CWideString& out, const Template& remember);
    // The name into out, remembered when asked.
    int Hand(const CWideString& name, CWideString& out, bool remember);

    CVPKPackage* m_package;
    CWideString m_prefix;
    std::set<const CWideString*, NoCaseLess> m_namesInUse;
    std::list<std::unique_ptr<CWideString>> m_namesMade;
};
