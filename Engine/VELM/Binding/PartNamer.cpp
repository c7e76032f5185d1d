/*
 * Builds part names from fixed templates and a folder or prefix, and records them so that later
 * names avoid them. Kinds that must not collide go through MakeUnique, which tries candidates
 * until IsFree accepts one; the others go through Hand, which takes the name as it is, without
 * testing it. Names are recorded by AddName, except where Hand is told not to remember. The set of
 * names in use only points at strings that the list of made names owns, so the two must change
 * together.
 */
#include "Engine/VELM/Binding/PartNamer.h"

#include <new>
#include <string>

#include "Engine/Base/EngineResult.h"
#include "Engine/Base/FilePath.h"
#include "Engine/VELM/Package/VPKPackage.h"

namespace {

// The retry numbers of the unique kinds run from 2 up to this one.
constexpr unsigned kLastRetry = 9999;

CWideString Number(long long value) { return CWideString(std::to_wstring(value).c_str()); }

// "." + ext, or nothing for an empty extension.
CWideString Dotted(const CWideString& ext) { return ext.IsEmpty() ? CWideString() : L"." + ext; }

// "(" + retry + ")", or nothing for the first name.
CWideString Retry(unsigned retry) { return retry == 0 ? CWideString() : L"(" + Number(retry) + L")"; }

} // namespace

// A name is taken when the package knows its path or when it was handed out before; without a
// package only the second test counts. The set compares the strings behind its pointers, so the
// address of a temporary name is good enough for the lookup.
bool CXEKPartNamer::IsFree(const CWideString& name) const
{
    if (m_package != nullptr && m_package->GetPathKind(name) != 0)
        return false;
    return m_namesInUse.find(&name) == m_namesInUse.end();
}

int CXEKPartNamer::AddName(const CWideString& name)
{
    if (m_namesInUse.find(&name) != m_namesInUse.end())
        return EngineResult::kOk;
    try {
        // The copy is stored in the list before the set points at it, and the unique_ptr keeps its
        // address fixed. If the insert fails, a spare string is left behind but no dangling
        // pointer.
        m_namesMade.push_back(std::make_unique<CWideString>(name));
        m_namesInUse.insert(m_namesMade.back().get());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

void CXEKPartNamer::Clear()
{
    // The set is emptied first, because its pointers refer to the strings the list frees.
    m_namesInUse.clear();
    m_namesMade.clear();
}

int CXEKPartNamer::Hand(const CWideString& name, CWideString& out, bool remember)
{
    // The name is remembered before out is written, so a failure leaves out unchanged.
    if (remember) {
        const int added = AddName(name);
        if (added != EngineResult::kOk)
            return added;
    }
    out = name;
    return EngineResult::kOk;
}

int CXEKPartNamer::MakeUnique(const Template& make, CWideString& out, const Template& remember)
{
    // The retries run 0, 2, 3 and on to 9999. Number 1 is skipped, so page 5 gets Page_5 first and
    // Page_5(2) next.
    for (unsigned retry = 0; retry <= kLastRetry; retry = retry == 0 ? 2 : retry + 1) {
        // With a remember template, the name tested and recorded is not the one returned: a
        // resource folder is checked by its full path but handed out as its bare name.
        const CWideString tested = remember ? remember(retry) : make(retry);
        if (!IsFree(tested))
            continue;
        if (remember) {
            const int added = AddName(tested);
            if (added != EngineResult::kOk)
                return added;
            out = make(retry);
            return EngineResult::kOk;
        }
        return Hand(tested, out, true);
    }
    return EngineResult::kFailed;
}

int CXEKPartNamer::NewPagePartName(int number, CWideString& out)
{
    return MakeUnique([&](unsigned i) { return m_prefix + L"Page_" + Number(number) + Retry(i) + L"/Content.xml"; },
                      out, nullptr);
}

int CXEKPartNamer::NewTemplatePagePartName(int number, CWideString& out)
{
    return MakeUnique(
        [&](unsigned i) { return m_prefix + L"TemplatePage_" + Number(number) + Retry(i) + L"/Content.xml"; }, out,
        nullptr);
}

int CXEKPartNamer::NewDocumentPartName(int index, CWideString& out)
{
    // The index counts from 0 and the name from 1: index 0 gives /Doc_1/Document.xml, then
    // /Doc_1(2)/Document.xml. It is widened before the addition so that the largest int does not
    // overflow.
    return MakeUnique(
        [&](unsigned i) { return L"/Doc_" + Number(static_cast<long long>(index) + 1) + Retry(i) + L"/Document.xml"; },
        out, nullptr);
}

int CXEKPartNamer::NewResPartName(const CWideString& folder, CWideString& out)
{
    // The retry number is the name's own number here, without brackets: retry 0 gives Res_1.xml
    // and the next retry, 2, gives Res_2.xml.
    return MakeUnique([&](unsigned i) { return folder + L"Res_" + Number(i == 0 ? 1 : i) + L".xml"; }, out, nullptr);
}

int CXEKPartNamer::NewResFolderName(const CWideString& partPath, CWideString& out)
{
    CWideString folder;
    GetParentFolder(partPath, folder);
    const Template name = [](unsigned i) { return i == 0 ? CWideString(L"Res") : L"Res_" + Retry(i); };
    return MakeUnique(name, out, [&](unsigned i) { return folder + name(i) + L"/"; });
}

int CXEKPartNamer::NewStyleTablePartName(const CWideString& folder, CWideString& out)
{
    return Hand(folder + L"StyleTable.xml", out, true);
}

int CXEKPartNamer::NewStructureRootPartName(const CWideString& folder, CWideString& out)
{
    return Hand(folder + L"StructureRoot.xml", out, true);
}

int CXEKPartNamer::NewFormsPartName(const CWideString& folder, CWideString& out)
{
    return Hand(folder + L"Forms.xml", out, true);
}

int CXEKPartNamer::NewSecurityPartName(const CWideString& folder, CWideString& out)
{
    return Hand(folder + L"Sec.xml", out, true);
}

int CXEKPartNamer::NewEmbeddedFontClusterName(const CWideString& folder, const CWideString& id, CWideString& out)
{
    return Hand(folder + L"EmbeddedFontCluster_" + id + L".efc", out, true);
}

int CXEKPartNamer::NewFontPartName(const CWideString& folder, const CWideString& ext, const CWideString& id,
                                   CWideString& out)
{
    return Hand(folder + L"Font_" + id + Dotted(ext), out, true);
}

int CXEKPartNamer::NewMediaPartName(const CWideString& folder, const CWideString& ext, const CWideString& id,
                                    CWideString& out)
{
    return Hand(folder + L"Media_" + id + Dotted(ext), out, true);
}

int CXEKPartNamer::NewImagePartName(const CWideString& folder, const CWideString& ext, const CWideString& id,
                                    const CWideString& suffix, CWideString& out)
{
    // An empty suffix drops its underscore as well: id 7 with suffix a and extension png gives
    // Image_7_a.png, without the suffix Image_7.png.
    const CWideString tail = suffix.IsEmpty() ? CWideString() : L"_" + suffix;
    return Hand(folder + L"Image_" + id + tail + Dotted(ext), out, true);
}

int CXEKPartNamer::NewCGUFolder(const CWideString& folder, const CWideString& id, CWideString& out)
{
    // This folder name is not remembered, so handing it out does not make IsFree refuse it later.
    return Hand(folder + L"CGU_" + id + L"/", out, false);
}

int CXEKPartNamer::NewCoverPartName(const CWideString& infix, const CWideString& ext, CWideString& out)
{
    return MakeUnique([&](unsigned i) { return L"/DocInfo" + infix + L"Cover" + Retry(i) + Dotted(ext); }, out,
                      nullptr);
}

int CXEKPartNamer::NewSignaturePartName(int number, CWideString& out)
{
    return Hand(m_prefix + L"Signature/Signature_" + Number(number) + L".xml", out, false);
}

int CXEKPartNamer::NewFormDataPartName(const CWideString& name, int isDefault, CWideString& out)
{
    return Hand(m_prefix + name + (isDefault != 0 ? L"_DefaultData.xml" : L"_Data.xml"), out, true);
}

int CXEKPartNamer::NewExtensionPartName(const CWideString& name, CWideString& out)
{
    return MakeUnique([&](unsigned i) { return m_prefix + L"Extension/" + name + Retry(i) + L".dat"; }, out, nullptr);
}

int CXEKPartNamer::NewLaunchFilePartName(const CWideString& ext, CWideString& out)
{
    return MakeUnique([&](unsigned i) { return m_prefix + L"LaunchAction/File" + Retry(i) + Dotted(ext); }, out,
                      nullptr);
}
