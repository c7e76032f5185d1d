// The reference side of the page search pairs: poppler-glib opening a PDF
// and finding a word on every page with poppler_page_find_text (the page's
// text extracted once a search, case folded, every hit a rectangle).
#pragma once

#ifdef ORVIA_HAVE_POPPLER_GLIB
#include <poppler.h>

#include <cstdint>
#include <string>

// The document, or null when it does not open.
inline PopplerDocument* BenchPopplerOpen(const std::string& path)
{
    gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
    PopplerDocument* document = uri != nullptr ? poppler_document_new_from_file(uri, nullptr, nullptr) : nullptr;
    g_free(uri);
    return document;
}

// Every page searched once for word (UTF-8); the hits, the sum of their
// left edges added to where.
inline int64_t BenchPopplerFind(PopplerDocument* document, const std::string& word, double* where)
{
    int64_t hits = 0;
    const int pages = poppler_document_get_n_pages(document);
    for (int n = 0; n < pages; ++n) {
        PopplerPage* page = poppler_document_get_page(document, n);
        if (page == nullptr)
            continue;
        GList* found = poppler_page_find_text(page, word.c_str());
        for (GList* at = found; at != nullptr; at = at->next) {
            *where += static_cast<PopplerRectangle*>(at->data)->x1;
            ++hits;
        }
        g_list_free_full(found, reinterpret_cast<GDestroyNotify>(poppler_rectangle_free));
        g_object_unref(page);
    }
    return hits;
}
#endif
