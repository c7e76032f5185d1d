// PlistRead, PlistWrite: 100,000 bookmark-like dictionaries (title text, page
// integer, progress real, visibility boolean, creation date and a 64-byte
// digest; about 30 MB of XML) read from the same bytes into our value tree
// and into libplist's (plist_from_xml), and written from the same tree
// (plist_to_xml on libplist's copy of it).
#include <benchmark/benchmark.h>

#include "Platform/Foundation/PlistCodec.h"

#include <random>
#include <string>

#if ORVIA_HAVE_LIBPLIST
#include <plist/plist.h>
#endif

namespace ORVIA_UNITY_ID {

namespace {

using namespace pf;

// One seeded tree of bookmarks feeds all the benchmarks. Our writer turns it into XML once, and
// both readers parse those bytes; our writer is timed on the tree itself, libplist's on the tree
// it parsed from the same XML. Tree and bytes are function statics fetched before the timed loops,
// so building them is not measured. Without libplist only our two benchmarks are registered.
constexpr int kBookmarks = 100000;

const CValue& Bookmarks()
{
    static const CValue list = [] {
        // The ampersand, the angle brackets and the Chinese words make the codecs handle XML
        // escapes and text outside ASCII. The modulus below must match the number of words.
        static const char16_t* const words[] = {u"chapter", u"note", u"\u7B2C\u4E00\u7AE0", u"R&D", u"<page>",
                                                u"reading", u"margin", u"\u4E66\u7B7E"};
        std::mt19937 gen(63);
        CArray items;
        items.reserve(kBookmarks);
        for (int i = 0; i < kBookmarks; ++i) {
            std::u16string title;
            for (int w = 0; w < 3; ++w)
                title += std::u16string(words[gen() % 8]) + u" ";
            // Three words, each followed by a space, then the last digit of the index: item 17 may
            // read "note R&D margin #7".
            title += std::u16string(u"#") + static_cast<char16_t>(u'0' + i % 10);
            CData digest(64);
            // The digest is drawn before the other fields, and the braced list below evaluates
            // left to right, so the seed gives the same tree each time.
            for (uint8_t& b : digest)
                b = static_cast<uint8_t>(gen());
            items.push_back(CValue::Dictionary({
                {u"Title", CValue::Text(std::move(title))},
                {u"PageNumber", CValue::Integer(static_cast<int64_t>(gen() % 5000))},
                {u"Progress", CValue::Real(static_cast<double>(gen() % 100000) / 99991.0)},
                {u"Visible", CValue::Boolean(gen() % 2 == 0)},
                {u"Created", CValue::Date(1300000000.0 + static_cast<double>(gen() % 300000000))},
                {u"Digest", CValue::Data(std::move(digest))},
            }));
        }
        return CValue::Array(std::move(items));
    }();
    return list;
}

const std::string& BookmarkBytes()
{
    static const std::string bytes = [] {
        std::string out;
        WritePlist(Bookmarks(), out);
        return out;
    }();
    return bytes;
}

// Each side reads or writes once before it is timed, so that neither pays
// for the first growth of the process's heap, and each read side runs six
// passes: a single pass of either is mostly the heap's page faults.
void PlistReadOurs(benchmark::State& state)
{
    const std::string& bytes = BookmarkBytes();
    {
        // The scope frees the warm-up tree before timing, so its memory can be used again by the
        // loop.
        CValue warm;
        ReadPlist(bytes, warm);
    }
    for (auto _ : state) {
        CValue value;
        // Zero means success; the count also catches a read that ends early. value is destroyed
        // within the pass, so freeing the tree is timed, as plist_free is on the other side.
        if (ReadPlist(bytes, value) != 0 || value.Count() != kBookmarks) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(value);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(PlistReadOurs)->Name("PlistRead/ours")->Unit(benchmark::kMillisecond)->Iterations(6);

void PlistWriteOurs(benchmark::State& state)
{
    const CValue& list = Bookmarks();
    // Keeps the length of the last output for the byte rate, and stays 0 if the first pass fails.
    size_t size = 0;
    {
        std::string warm;
        WritePlist(list, warm);
    }
    for (auto _ : state) {
        // A fresh string each pass, so its growth is part of the time.
        std::string out;
        if (WritePlist(list, out) != 0) {
            state.SkipWithError("write failed");
            break;
        }
        size = out.size();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(PlistWriteOurs)->Name("PlistWrite/ours")->Unit(benchmark::kMillisecond);

#if ORVIA_HAVE_LIBPLIST

void PlistReadRef(benchmark::State& state)
{
    const std::string& bytes = BookmarkBytes();
    {
        plist_t warm = nullptr;
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &warm);
        if (warm)
            plist_free(warm);
    }
    for (auto _ : state) {
        // Starts as null so that a failed parse can be told by the pointer.
        plist_t tree = nullptr;
        plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &tree);
        if (!tree || plist_array_get_size(tree) != kBookmarks) {
            state.SkipWithError("libplist read failed");
            // A tree with the wrong count still has to be freed before leaving the loop.
            if (tree)
                plist_free(tree);
            break;
        }
        plist_free(tree);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(PlistReadRef)->Name("PlistRead/ref")->Unit(benchmark::kMillisecond)->Iterations(6);

void PlistWriteRef(benchmark::State& state)
{
    const std::string& bytes = BookmarkBytes();
    plist_t tree = nullptr;
    // Parsed once outside the timing; the tree is only read by the loop and freed after it.
    plist_from_xml(bytes.data(), static_cast<uint32_t>(bytes.size()), &tree);
    if (!tree) {
        state.SkipWithError("libplist read failed");
        return;
    }
    uint32_t size = 0;
    {
        char* warm = nullptr;
        plist_to_xml(tree, &warm, &size);
        if (warm)
            plist_to_xml_free(warm);
    }
    for (auto _ : state) {
        char* out = nullptr;
        // libplist allocates the text on each call, so each pass must free it. size is the length
        // of libplist's own XML, which the rate below is based on.
        plist_to_xml(tree, &out, &size);
        if (!out) {
            state.SkipWithError("libplist write failed");
            break;
        }
        benchmark::DoNotOptimize(out);
        plist_to_xml_free(out);
    }
    plist_free(tree);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(size));
}
BENCHMARK(PlistWriteRef)->Name("PlistWrite/ref")->Unit(benchmark::kMillisecond);

#endif

} // namespace

}  // namespace ORVIA_UNITY_ID
