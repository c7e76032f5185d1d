// `orvia library store` and `orvia library shops`, run by
// orvia_library_kit: a feed store read through its client and parser, as
// its screens read it, and the shops of the store list.
//   store --kind opds --host URL [entries | feed URL | search WORDS [--template T] | describe]
//   store --kind shucang [--user U --password P] [public | private | feed URL | search WORDS [--template T]]
//     one line per entry: item type, identifier, title, authors and the
//     chosen link, TAB-separated; then "Next:", "Previous:", "Search:" and
//     "Pages:" (OPDS) or "Total:" (Shucang) lines as the page reported
//     them. describe prints the catalogue's shop record. A search without
//     --template takes the search link of the store's first page.
//   shops                    index, type, URL, title and user of each shop
//   shops delete N           removes shop N
//   shops add URL [--kind K] probes a shop as the store list does (K 0, 1
//                            or 2, OPDS by default) and prints it
// --home DIR names the container, --services FILE the addresses (the
// Shucang site). Exit 0; 1 naming the failure (network, status, no feed);
// 2 usage.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

bool IsLibraryStoreVerb(const std::vector<std::string>& args);
int RunLibraryStore(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
