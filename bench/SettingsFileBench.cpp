// SettingsSave, SettingsLoad: the reading settings' file. A full model (every
// field away from its default, the six font paths under Documents, an
// account with a password) is saved 10,000 times into "setting.plist" of a
// scratch container through the settings operation, and loaded 10,000 times
// from that file into the model. The reference keeps the same values in
// plain structs (one slot per key) and goes through libplist: it builds the
// same nine-element array, writes it with plist_to_xml and puts it in place
// by the same write-aside-and-rename; it reads the file, parses it with
// plist_from_xml and takes the same keys into its slots. Before the timing
// the reference's file must read back as ours, and both sides count the keys
// they wrote or read per save or load.
//
// OptionTapSave: 2,000 taps on the page-animation option screen's rows over
// an open book (each on another row than the marked one): the screen tells
// the settings root, which stores the value, saves the whole file and
// forwards it to the reading screen (a stand-in that counts). The reference
// writes the same file 2,000 times through libplist with the value changed
// as the taps change it, by the same write-aside-and-rename. Both end with
// the same bytes in the file and count their writes.
#include <benchmark/benchmark.h>

#include "Classes/Settings/PageAnimationOptionController.h"
#include "Classes/Settings/SettingViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingFileFields.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/FoundationResult.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"
#include "tests/support/common/ScratchFolder.h"

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#if ORVIA_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kRounds = 10000;

// The scratch container and the operation holding the full model.
struct SettingsBench {
    ScratchFolder home;
    SettingOptionsDataOperation operation;
    SettingsBench()
    {
        ORGloble::setContainerHome(home.Path());
        BookSettingData& d = *operation.settingData();
        int n = 0;
        for (const SettingFileField& field : SettingFileFields()) {
            ++n;
            std::string text;
            switch (field.kind) {
            case ESettingKind::kInteger:
                text = std::to_string(n % 4);
                break;
            case ESettingKind::kReal:
                text = std::to_string(0.125 * n);
                break;
            case ESettingKind::kBoolean:
            case ESettingKind::kIntegerFlag:
                text = n % 2 ? "1" : "0";
                break;
            case ESettingKind::kText:
            case ESettingKind::kFontName:
                text = "Font " + std::to_string(n) + " \xE5\xAE\x8B\xE4\xBD\x93";
                break;
            case ESettingKind::kFontPath:
                text = "/Documents/Resources/Fonts/font" + std::to_string(n) + ".ttf";
                break;
            }
            SetSettingFieldText(field, text, d);
        }
    }
    std::string File() const { return ORGloble::getSettingPlistFilePath(); }
};

// Made once; its scratch container goes when the process ends.
SettingsBench& Bench()
{
    static SettingsBench bench;
    ORGloble::setContainerHome(bench.home.Path());
    return bench;
}

int64_t KeyCount()
{
    return static_cast<int64_t>(SettingFileFields().size()) + 1; // with "Version"
}

void SettingsSaveOurs(benchmark::State& state)
{
    SettingsBench& bench = Bench();
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            if (bench.operation.saveSettings() != 0) {
                state.SkipWithError("save failed");
                return;
            }
        }
    }
    state.counters["keys"] = static_cast<double>(KeyCount());
    state.counters["bytes"] = static_cast<double>(ScratchFolder::ReadFile(bench.File()).size());
}
BENCHMARK(SettingsSaveOurs)->Name("SettingsSave/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void SettingsLoadOurs(benchmark::State& state)
{
    SettingsBench& bench = Bench();
    if (bench.operation.saveSettings() != 0) {
        state.SkipWithError("save failed");
        return;
    }
    const std::string expected = SettingFieldText(SettingFileFields().back(), *bench.operation.settingData());
    int64_t keys = 0;
    for (auto _ : state) {
        keys = 0;
        for (int i = 0; i < kRounds; ++i) {
            SettingOptionsDataOperation operation;
            const std::shared_ptr<BookSettingData>& data = operation.loadSettings();
            benchmark::DoNotOptimize(data.get());
            keys += KeyCount();
        }
    }
    SettingOptionsDataOperation check;
    if (SettingFieldText(SettingFileFields().back(), *check.loadSettings()) != expected)
        state.SkipWithError("the model read back differs");
    state.counters["keys"] = static_cast<double>(keys / kRounds);
}
BENCHMARK(SettingsLoadOurs)->Name("SettingsLoad/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

constexpr int kTaps = 2000;

// The reading screen as the root forwards to it: it counts the changes.
class CountingReader : public SettingViewControllerForReadingDelegate {
public:
    uint64_t answeredSetters() const override { return uint64_t(EReadingSetter::kPageAnimation); }
    void setPageAnimation(int32_t value) override
    {
        ++forwarded;
        last = value;
    }
    int64_t forwarded = 0;
    int32_t last = -1;
};

// The row of tap i: never the marked one (the previous tap's).
int TapRow(int i) { return (i + 1) % 3; }

void OptionTapSaveOurs(benchmark::State& state)
{
    SettingsBench& bench = Bench();
    if (bench.operation.saveSettings() != 0) {
        state.SkipWithError("save failed");
        return;
    }
    auto reader = std::make_shared<CountingReader>();
    auto root = std::make_shared<SettingViewController>();
    root->setNCallerId(1);
    root->setDelegate(reader);
    auto screen = std::make_shared<PageAnimationOptionController>();
    screen->setDelegateDataSource(root);
    screen->setDelegateParentController(root);
    screen->setLastIndexPath(pf::CIndexPath{0, 0});
    screen->View()->LayoutIfNeeded();
    pf::CTableView& table = *screen->tableView();
    for (auto _ : state) {
        reader->forwarded = 0;
        for (int i = 0; i < kTaps; ++i)
            screen->DidSelectRow(table, pf::CIndexPath{0, TapRow(i)});
    }
    const std::string bytes = ScratchFolder::ReadFile(bench.File());
    root->settingData()->pageAnimation = TapRow(kTaps - 1);
    state.counters["writes"] = static_cast<double>(reader->forwarded);
    state.counters["bytes"] = static_cast<double>(bytes.size());
    if (reader->last != TapRow(kTaps - 1) || pf::ReadPlistFile(bench.File()) != root->operation().settingsArray())
        state.SkipWithError("the taps did not reach the file and the reader");
}
BENCHMARK(OptionTapSaveOurs)->Name("OptionTapSave/ours")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#if ORVIA_HAVE_LIBPLIST

// One stored key's value in a plain struct.
struct Slot {
    int64_t integer = 0;
    double real = 0;
    bool flag = false;
    std::string text;
};

// The model's values as the reference keeps them: a slot per key of the
// table, texts in UTF-8, font paths in their stored form.
std::vector<Slot> PlainSlots(const BookSettingData& data)
{
    std::vector<Slot> slots;
    for (const SettingFileField& field : SettingFileFields()) {
        Slot slot;
        const std::string text = SettingFieldText(field, data);
        switch (field.kind) {
        case ESettingKind::kInteger:
            slot.integer = std::stoll(text);
            break;
        case ESettingKind::kReal:
            slot.real = static_cast<double>(std::stof(text));
            break;
        case ESettingKind::kBoolean:
        case ESettingKind::kIntegerFlag:
            slot.flag = text == "true" || text == "1";
            break;
        default:
            slot.text = text;
            break;
        }
        slots.push_back(std::move(slot));
    }
    return slots;
}

struct KeyName {
    std::string utf8;
};

const std::vector<KeyName>& KeyNames()
{
    static const std::vector<KeyName> names = [] {
        std::vector<KeyName> out;
        for (const SettingFileField& field : SettingFileFields())
            out.push_back({pf::ToUTF8(std::u16string(field.key))});
        return out;
    }();
    return names;
}

// The nine-element array of the slots; the number of keys set.
plist_t BuildPlist(const std::vector<Slot>& slots, int64_t* keys)
{
    plist_t root = plist_new_array();
    plist_t header = plist_new_dict();
    plist_dict_set_item(header, "Version", plist_new_uint(11));
    plist_array_append_item(root, header);
    *keys = 1;
    const std::vector<SettingFileField>& fields = SettingFileFields();
    plist_t elements[9] = {};
    for (int e = 1; e <= 8; ++e) {
        elements[e] = plist_new_dict();
        plist_array_append_item(root, elements[e]);
    }
    for (size_t i = 0; i < fields.size(); ++i) {
        const Slot& slot = slots[i];
        plist_t value = nullptr;
        switch (fields[i].kind) {
        case ESettingKind::kInteger:
            value = plist_new_uint(static_cast<uint64_t>(slot.integer));
            break;
        case ESettingKind::kReal:
            value = plist_new_real(slot.real);
            break;
        case ESettingKind::kBoolean:
            value = plist_new_bool(slot.flag ? 1 : 0);
            break;
        case ESettingKind::kIntegerFlag:
            value = plist_new_uint(slot.flag ? 1 : 0);
            break;
        default:
            value = plist_new_string(slot.text.c_str());
            break;
        }
        plist_dict_set_item(elements[fields[i].element], KeyNames()[i].utf8.c_str(), value);
        ++*keys;
    }
    return root;
}

int SaveRef(const std::vector<Slot>& slots, const std::string& path, int64_t* keys)
{
    plist_t root = BuildPlist(slots, keys);
    char* xml = nullptr;
    uint32_t size = 0;
    plist_to_xml(root, &xml, &size);
    plist_free(root);
    if (!xml)
        return pf::kIOError;
    const int result = pf::WriteFileAtomically(path, std::string_view(xml, size));
    plist_to_xml_free(xml);
    return result;
}

// The file's keys into the slots; the number of keys read, -1 when the file
// is no array.
int64_t LoadRef(const std::string& path, std::vector<Slot>& slots)
{
    std::string bytes;
    if (pf::ReadWholeFile(path, size_t(16) << 20, bytes) != 0)
        return -1;
    plist_t root = nullptr;
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &root);
    if (!root || plist_get_node_type(root) != PLIST_ARRAY) {
        if (root)
            plist_free(root);
        return -1;
    }
    int64_t keys = 0;
    if (plist_t header = plist_array_get_item(root, 0)) {
        uint64_t version = 0;
        if (plist_t v = plist_dict_get_item(header, "Version")) {
            plist_get_uint_val(v, &version);
            ++keys;
        }
        benchmark::DoNotOptimize(version);
    }
    const std::vector<SettingFileField>& fields = SettingFileFields();
    const uint32_t count = plist_array_get_size(root);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (uint32_t(fields[i].element) >= count)
            continue;
        plist_t element = plist_array_get_item(root, uint32_t(fields[i].element));
        plist_t value = element ? plist_dict_get_item(element, KeyNames()[i].utf8.c_str()) : nullptr;
        if (!value)
            continue;
        Slot& slot = slots[i];
        switch (plist_get_node_type(value)) {
        case PLIST_UINT: {
            uint64_t v = 0;
            plist_get_uint_val(value, &v);
            slot.integer = static_cast<int64_t>(v);
            slot.flag = v != 0;
            slot.real = static_cast<double>(v);
            break;
        }
        case PLIST_REAL:
            plist_get_real_val(value, &slot.real);
            break;
        case PLIST_BOOLEAN: {
            uint8_t v = 0;
            plist_get_bool_val(value, &v);
            slot.flag = v != 0;
            break;
        }
        case PLIST_STRING: {
            char* text = nullptr;
            plist_get_string_val(value, &text);
            slot.text = text ? text : "";
            std::free(text);
            break;
        }
        default:
            break;
        }
        ++keys;
    }
    plist_free(root);
    return keys;
}

void SettingsSaveRef(benchmark::State& state)
{
    SettingsBench& bench = Bench();
    const std::vector<Slot> slots = PlainSlots(*bench.operation.settingData());
    int64_t keys = 0;
    // The reference's file must read back as ours before it is timed.
    if (SaveRef(slots, bench.File(), &keys) != 0 ||
        pf::ReadPlistFile(bench.File()) != bench.operation.settingsArray()) {
        state.SkipWithError("the reference's file differs from ours");
        return;
    }
    for (auto _ : state) {
        for (int i = 0; i < kRounds; ++i) {
            if (SaveRef(slots, bench.File(), &keys) != 0) {
                state.SkipWithError("save failed");
                return;
            }
        }
    }
    state.counters["keys"] = static_cast<double>(keys);
    state.counters["bytes"] = static_cast<double>(ScratchFolder::ReadFile(bench.File()).size());
}
BENCHMARK(SettingsSaveRef)->Name("SettingsSave/ref")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void SettingsLoadRef(benchmark::State& state)
{
    SettingsBench& bench = Bench();
    if (bench.operation.saveSettings() != 0) {
        state.SkipWithError("save failed");
        return;
    }
    const std::vector<Slot> expected = PlainSlots(*bench.operation.settingData());
    int64_t keys = 0;
    for (auto _ : state) {
        keys = 0;
        for (int i = 0; i < kRounds; ++i) {
            std::vector<Slot> slots(SettingFileFields().size());
            const int64_t read = LoadRef(bench.File(), slots);
            if (read < 0) {
                state.SkipWithError("load failed");
                return;
            }
            keys += read;
            benchmark::DoNotOptimize(slots.data());
        }
    }
    std::vector<Slot> slots(SettingFileFields().size());
    LoadRef(bench.File(), slots);
    if (slots.back().real != expected.back().real || slots[20].text != expected[20].text)
        state.SkipWithError("the reference read other values");
    state.counters["keys"] = static_cast<double>(keys / kRounds);
}
BENCHMARK(SettingsLoadRef)->Name("SettingsLoad/ref")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void OptionTapSaveRef(benchmark::State& state)
{
    SettingsBench& bench = Bench();
    if (bench.operation.saveSettings() != 0) {
        state.SkipWithError("save failed");
        return;
    }
    // The model the root loads from that file, as plain slots.
    SettingOptionsDataOperation loaded;
    std::vector<Slot> slots = PlainSlots(*loaded.loadSettings());
    size_t animation = 0;
    while (animation < SettingFileFields().size() && SettingFileFields()[animation].key != u"PageAnimation")
        ++animation;
    int64_t keys = 0, writes = 0;
    for (auto _ : state) {
        writes = 0;
        for (int i = 0; i < kTaps; ++i) {
            slots[animation].integer = TapRow(i);
            if (SaveRef(slots, bench.File(), &keys) != 0) {
                state.SkipWithError("save failed");
                return;
            }
            ++writes;
        }
    }
    loaded.settingData()->pageAnimation = TapRow(kTaps - 1);
    state.counters["writes"] = static_cast<double>(writes);
    state.counters["bytes"] = static_cast<double>(ScratchFolder::ReadFile(bench.File()).size());
    if (pf::ReadPlistFile(bench.File()) != loaded.settingsArray())
        state.SkipWithError("the reference's file differs from ours");
}
BENCHMARK(OptionTapSaveRef)->Name("OptionTapSave/ref")->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

#endif

} // namespace

} // namespace ORVIA_UNITY_ID
