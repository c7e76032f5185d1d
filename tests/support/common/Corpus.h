// The real documents of the corpus tests, fetched by scripts/fetch-corpus.sh
// into a cache outside the checkout: ORVIA_CORPUS_DIR, or
// $HOME/.cache/orvia-corpus, holds them by name in docs/.
#pragma once

#include <string>

// The path of a corpus document, or "" when it is not there (not fetched,
// no network).
std::string CorpusDocument(const std::string& name);
// The folder the documents are looked for in.
std::string CorpusFolder();

// Skips the current test when the document is missing.
#define ORVIA_CORPUS_DOCUMENT_OR_SKIP(var, name)                                                                       \
    const std::string var = CorpusDocument(name);                                                                      \
    if (var.empty())                                                                                                   \
    GTEST_SKIP() << (name) << " is not in " << CorpusFolder() << " (run scripts/fetch-corpus.sh with network)"
