// The two sides of the catalog pairs counted alike: every entry of the
// kit's catalog (a tree of entry dictionaries, "children" under each) and
// of MuPDF's outline, with the sum of their pages (from 1), which both
// sides must agree on before the timing.
#pragma once

#include <cstdint>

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

#ifdef ORVIA_HAVE_MUPDF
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
#endif
