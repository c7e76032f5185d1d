// The Forms part over hostile parts: the input is cut at each "\n@@\n"
// into the Forms part ("/Doc_0/Forms.xml") and two data parts
// ("/Doc_0/a.xml" and "/Doc_0/b.xml", which the Forms part may name), the
// rest into field names. In a package in memory the part is loaded, its
// fields looked up and set by the names from the input (and by the same
// names with the colon first, last and doubled), saved, loaded again and
// merged into a copy of itself; then a fixture control of every kind bound
// to those fields is drawn into a small buffer.
//
// Every failure must be a code: no crash, no leak, no unbounded memory.
#include <memory>
#include <string>
#include <vector>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/FormControl.h"
#include "Engine/VELM/Interactive/Forms.h"
#include "Engine/VELM/Package/VPKPackage.h"
#include "Engine/VELM/Package/VPKResult.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/VelmLogCheck.h"
#include "fuzz/VelmMemoryPackage.h"

namespace ORVIA_UNITY_ID {

namespace {

const wchar_t kForms[] = L"/Doc_0/Forms.xml";

CVPKPackage* Package() { return VelmFuzzPackage(nullptr); }

std::vector<std::string> Pieces(const uint8_t* data, size_t size)
{
    const std::string all(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> out;
    size_t start = 0;
    while (out.size() < 3) {
        const size_t cut = all.find("\n@@\n", start);
        if (cut == std::string::npos)
            break;
        out.push_back(all.substr(start, cut - start));
        start = cut + 4;
    }
    out.push_back(all.substr(start));
    while (out.size() < 4)
        out.emplace_back();
    return out;
}

std::unique_ptr<CXEKForms> Load(CXEKDocContext& context)
{
    auto forms = std::make_unique<CXEKForms>(nullptr, kForms);
    forms->SetContext(&context);
    const int result = forms->LoadPart();
    // A part that is missing or does not bind answers the package's or the
    // binding's code.
    FUZZ_CHECK(result >= 0);
    return forms;
}

// Names from the last piece, one a line, with their colon moved about.
std::vector<std::wstring> Names(const std::string& text, const CXEKForms& forms)
{
    std::vector<std::wstring> names;
    size_t start = 0;
    while (start <= text.size() && names.size() < 16) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        CWideString line;
        line.SetUTF8(text.substr(start, std::min<size_t>(end - start, 200)).c_str());
        names.emplace_back(line.GetString());
        start = end + 1;
    }
    for (int i = 0; i < forms.GetFormCount() && i < 4; ++i) {
        const std::wstring name = forms.GetForm(i)->name.GetString();
        names.push_back(name + L":/data/v");
        names.push_back(L":" + name);
        names.push_back(name + L":");
        names.push_back(name + L"::/x");
    }
    return names;
}

void DrawControls(CXEKDocContext& context, const std::vector<std::wstring>& names)
{
    std::vector<uint32_t> pixels(48 * 48, 0xFFFFFFFF);
    __EK_BITMAPBUFFER_DEV buffer{48, 48, kBitmapFormatOpaque, 48 * 4, 96,
                                 reinterpret_cast<unsigned char*>(pixels.data())};
    CDrawDevice device;
    FUZZ_CHECK(device.AttachTarget(1, &buffer, 0, nullptr, nullptr));
    CFloatMatrix matrix;
    matrix.a = matrix.d = 2;
    auto border = [] {
        auto* made = new CXEKTextAppearance();
        made->lineWidth = 1;
        return made;
    };
    std::vector<std::unique_ptr<CXEKFormControl>> controls;
    controls.emplace_back(new CXEKCheckBox());
    controls.emplace_back(new CXEKTextField());
    controls.emplace_back(new CXEKImageField());
    controls.emplace_back(new CXEKDropdownList());
    controls.emplace_back(new CXEKListBox());
    auto* group = new CXEKRadioGroup();
    controls.emplace_back(group);
    group->radio = new std::vector<CXEKRadio*>();
    for (int r = 0; r < 2; ++r) {
        auto* radio = new CXEKRadio();
        radio->SetParent(group);
        radio->width = radio->height = 8;
        radio->uiBoundary = CDoubleRect(0, 0, 8, 8);
        radio->uiBorder = border();
        radio->value = r == 0 ? L"a" : L"";
        group->radio->push_back(radio);
    }
    for (size_t i = 0; i < controls.size(); ++i) {
        CXEKFormControl& control = *controls[i];
        control.SetContext(&context);
        control.width = 20;
        control.height = 16;
        control.binding = names.empty() ? L"" : names[i % names.size()].c_str();
        if (auto* field = dynamic_cast<CXEKFieldControl*>(&control)) {
            field->uiBoundary = CDoubleRect(1, 1, 19, 15);
            field->uiBorder = border();
        }
        if (auto* list = dynamic_cast<CXEKListControl*>(&control)) {
            list->uiBoundary = CDoubleRect(1, 1, 19, 15);
            CXEKFormControlElement* editor = control.EnsureElement();
            editor->AddItem(nullptr, L"one", L"a");
            editor->AddItem(nullptr, L"two", L"");
        }
        control.Draw(&device, matrix, nullptr);
        // A value written through the control reaches the forms or is a code.
        const int set = control.EnsureElement()->SetBoundValue(L"v");
        FUZZ_CHECK(set == 0 || set == 1 || set == 8 || set > 10000);
        control.Draw(&device, matrix, nullptr);
    }
    device.DetachTarget();
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 64 * 1024)
        return 0;
    const std::vector<std::string> pieces = Pieces(data, size);
    CXEKDocContext context(L"/tmp/");
    FUZZ_CHECK(context.SetPackage(Package()) == 0);
    context.SetFormat(0x102, 16);
    context.GetDiagLog().enabled = true;
    const wchar_t* paths[] = {kForms, L"/Doc_0/a.xml", L"/Doc_0/b.xml"};
    // An empty piece leaves its part out, so nothing of an earlier input
    // stays behind.
    for (int i = 0; i < 3; ++i) {
        const CWideString path(paths[i]);
        if (Package()->GetPathKind(path) == 2)
            Package()->RemovePart(path);
        if (!pieces[i].empty())
            FUZZ_CHECK(context.WritePartFromBuffer(paths[i], pieces[i].data(), int64_t(pieces[i].size()),
                                                   CXEKPartKey(), kXEKFilterDeflate) == 0);
    }

    std::unique_ptr<CXEKForms> forms = Load(context);
    const std::vector<std::wstring> names = Names(pieces[3], *forms);
    if (forms->GetFormCount() > 0)
        FuzzGatePassed();
    for (const std::wstring& name : names) {
        const int set = forms->SetFieldValue(name.c_str(), L"fuzz \U0001F600");
        FUZZ_CHECK(set == 0 || set == 1 || set == 8 || set > 10000);
        const wchar_t* text = nullptr;
        const int got = forms->GetFieldText(name.c_str(), &text);
        FUZZ_CHECK(got == 0 || got == 4 || got > 10000);
    }
    DrawControls(context, names);
    const int saved = forms->SavePart(16, 0x102);
    // A form's data part is named by the input: the package refuses to
    // write under a name it cannot hold, and the save says so.
    FUZZ_CHECK(saved == 0 || saved == 8 || (saved >= 1140 && saved <= 1152) || saved == VPKResult::kBadPath ||
               saved > 10000);

    std::unique_ptr<CXEKForms> again = Load(context);
    std::unique_ptr<CXEKForms> copy = Load(context);
    XEKFormRename rename;
    if (again->GetFormCount() > 0) {
        const int merged = copy->MergeFrom(again.get(), &rename);
        FUZZ_CHECK(merged == 0 || merged == 8 || merged > 10000);
    }
    context.formFields = copy.get();
    DrawControls(context, names);
    copy.reset();
    again.reset();
    forms.reset();
    CheckVelmLog(context.GetDiagLog(), true, 1999);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
