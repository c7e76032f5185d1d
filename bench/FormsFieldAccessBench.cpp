// FormsFieldAccess: 100,000 field writes and reads by qualified name
// ("form:path") over a Forms part of 100 forms with 100 fields each: ours
// through the part's SetFieldValue and GetFieldText (the form by name, the
// field through the data document's path lookup); the reference through
// pugixml, the same documents found by form name and the same paths looked
// up and set directly. Every iteration starts from freshly loaded data on
// both sides, outside the timing: the data documents' values and ours'
// memory of the paths it has walked do not carry over from the last one.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Interactive/Forms.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kForms = 100;
constexpr int kFields = 100;
constexpr int kCalls = 100000;

std::string DataXml()
{
    std::string xml = "<?xml version='1.0' encoding='UTF-8'?><data>";
    for (int f = 0; f < kFields; ++f)
        xml += "<field" + std::to_string(f) + ">value " + std::to_string(f) + "</field" + std::to_string(f) + ">";
    return xml + "</data>";
}

// The call sequence both sides run: form and field by a fixed generator.
struct Call {
    int form;
    int field;
};
const std::vector<Call>& Calls()
{
    static const std::vector<Call> calls = [] {
        std::vector<Call> out;
        uint32_t seed = 777;
        for (int i = 0; i < kCalls / 2; ++i) {
            seed = seed * 1103515245u + 12345u;
            out.push_back({int(seed >> 8) % kForms, int(seed >> 20) % kFields});
        }
        return out;
    }();
    return calls;
}

void FormsFieldAccessOurs(benchmark::State& state)
{
    CXEKDocContext context(L"/tmp/");
    CXEKForms forms(nullptr, L"/Doc_0/Forms.xml");
    forms.SetContext(&context);
    const std::string data = DataXml();
    std::vector<CXEKForm*> made;
    for (int f = 0; f < kForms; ++f) {
        CXEKForm* form = forms.EnsureElement()->AddForm((L"form" + std::to_wstring(f)).c_str());
        form->formDataHolder = std::make_unique<CXEKFormData>();
        made.push_back(form);
    }
    std::vector<std::wstring> names;
    for (const Call& call : Calls())
        names.push_back(L"form" + std::to_wstring(call.form) + L":/data/field" + std::to_wstring(call.field));
    size_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // A load replaces the document, and with it the remembered paths.
        for (CXEKForm* form : made)
            if (form->formDataHolder->Load(&context, reinterpret_cast<const uint8_t*>(data.data()),
                                           int(data.size())) != 0)
                state.SkipWithError("the form data does not load");
        state.ResumeTiming();
        for (size_t i = 0; i < names.size(); ++i) {
            forms.SetFieldValue(names[i].c_str(), L"changed text");
            const wchar_t* text = nullptr;
            forms.GetFieldText(names[(i * 7) % names.size()].c_str(), &text);
            total += text != nullptr ? text[0] : 0;
        }
    }
    benchmark::DoNotOptimize(total);
}

void FormsFieldAccessRef(benchmark::State& state)
{
    const std::string data = DataXml();
    std::map<std::string, pugi::xml_document> documents;
    std::vector<std::pair<std::string, std::string>> names;
    for (const Call& call : Calls())
        names.emplace_back("form" + std::to_string(call.form), "/data/field" + std::to_string(call.field));
    size_t total = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (int f = 0; f < kForms; ++f)
            if (!documents["form" + std::to_string(f)].load_buffer(data.data(), data.size()))
                state.SkipWithError("pugixml does not load the data");
        state.ResumeTiming();
        for (size_t i = 0; i < names.size(); ++i) {
            documents[names[i].first].first_element_by_path(names[i].second.c_str()).text().set("changed text");
            const auto& read = names[(i * 7) % names.size()];
            total += documents[read.first].first_element_by_path(read.second.c_str()).text().get()[0];
        }
    }
    benchmark::DoNotOptimize(total);
}

} // namespace

BENCHMARK(FormsFieldAccessOurs)->Name("FormsFieldAccess/ours")->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(FormsFieldAccessRef)->Name("FormsFieldAccess/ref")->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace ORVIA_UNITY_ID
