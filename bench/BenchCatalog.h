// The two sides of the catalog pairs counted alike: every entry of the
// kit's catalog (a tree of entry dictionaries, "children" under each) and
// of MuPDF's outline, with the sum of their pages (from 1), which both
// sides must agree on before the timing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "BenchAgree.h"
#include "Platform/Foundation/Value.h"

#ifdef ORVIA_HAVE_MUPDF
#include <mupdf/fitz.h>
#endif

// The entries of a catalog array and all below them.
inline int64_t BenchCatalogEntries(const pf::CValue& entries, int64_t* pageSum)
{
    int64_t count = 0;
    for (size_t i = 0; i < entries.Count(); ++i) {
        const pf::CValue entry = entries.At(i);
        *pageSum += entry.Get(u"page").AsInteger();
        count += 1 + BenchCatalogEntries(entry.Get(u"children"), pageSum);
    }
    return count;
}

// The result of one side's catalog: its entries (-1 when the side cannot
// run) and the sum of their pages.
struct BenchCatalogCount {
    int64_t entries = -1, pageSum = 0;
};

// Both sides' counts, found once untimed, as counters; false when they
// differ (the state failed).
inline bool BenchCatalogAgree(benchmark::State& state, const BenchCatalogCount& mine, const BenchCatalogCount& theirs)
{
    return BenchAgree(state, "entries", double(mine.entries), double(theirs.entries)) &&
           BenchAgree(state, "page_sum", double(mine.pageSum), double(theirs.pageSum));
}

#ifdef ORVIA_HAVE_MUPDF
// A context with the document handlers, warnings and errors kept quiet;
// null when it cannot be made.
inline fz_context* BenchMupdfQuietContext()
{
    fz_context* ctx = fz_new_context(nullptr, nullptr, FZ_STORE_DEFAULT);
    if (ctx != nullptr) {
        fz_register_document_handlers(ctx);
        fz_set_warning_callback(ctx, nullptr, nullptr);
        fz_set_error_callback(ctx, nullptr, nullptr);
    }
    return ctx;
}

// The items of an outline and all below them. fz_load_outline has resolved
// every item's page already (fz_outline.page): it is read, not resolved
// again.
inline int64_t BenchMupdfOutlineItems(fz_context* ctx, fz_document* doc, fz_outline* item, int64_t* pageSum)
{
    int64_t count = 0;
    for (; item != nullptr; item = item->next) {
        *pageSum += fz_page_number_from_location(ctx, doc, item->page) + 1;
        count += 1 + BenchMupdfOutlineItems(ctx, doc, item->down, pageSum);
    }
    return count;
}

// The outline loaded and walked; its items, -1 on failure. The locals live
// across fz_try: volatile.
inline int64_t BenchMupdfOutline(fz_context* ctx, fz_document* doc, int64_t* pageSum)
{
    fz_outline* volatile outline = nullptr;
    volatile int64_t count = 0;
    fz_try(ctx)
    {
        outline = fz_load_outline(ctx, doc);
        count = BenchMupdfOutlineItems(ctx, doc, outline, pageSum);
    }
    fz_always(ctx) { fz_drop_outline(ctx, outline); }
    fz_catch(ctx) { count = -1; }
    return count;
}

// The outline of a document open (open(ctx) gives it, null when it does
// not open) counted once, the document and the context dropped after.
template <typename Open>
BenchCatalogCount BenchMupdfCatalogOnce(fz_context* ctx, Open&& open)
{
    BenchCatalogCount count;
    fz_document* doc = ctx != nullptr ? open(ctx) : nullptr;
    if (doc != nullptr) {
        count.entries = BenchMupdfOutline(ctx, doc, &count.pageSum);
        fz_drop_document(ctx, doc);
    }
    if (ctx != nullptr)
        fz_drop_context(ctx);
    return count;
}

// The reference's timed loop: the document opened by open(ctx) before every
// iteration and dropped after it, outside the timing (an open document
// keeps the objects it has read), its outline loaded and walked inside.
template <typename Open>
void BenchMupdfCatalogLoop(benchmark::State& state, fz_context* ctx, Open&& open)
{
    int64_t sum = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fz_document* doc = open(ctx);
        if (doc == nullptr) {
            state.SkipWithError("MuPDF does not open the book");
            break;
        }
        state.ResumeTiming();
        int64_t pageSum = 0;
        sum += BenchMupdfOutline(ctx, doc, &pageSum) + pageSum;
        state.PauseTiming();
        fz_drop_document(ctx, doc);
        state.ResumeTiming();
    }
    benchmark::DoNotOptimize(sum);
}
#endif
