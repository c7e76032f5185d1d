// `orvia library store --kind library|cloud --host URL [--user U --password P]
// [--device PROFILE] REQUEST [ARGS]`: the library store's and the Cloud
// store's requests through their clients and parsers, as their screens make
// them. A login comes first when a user is given; then a line per record
// (identifier, title, creator, publisher, price or count, TAB-separated),
// "Total:", "Pay page:", "Download:" or "Token: yes", and every alert the
// parsers show as "Alert: TITLE: MESSAGE". Exit 0; 1 on a failure (its
// message printed); 2 usage.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The store's kind the arguments name is library or cloud.
bool IsStoreQueryKind(const std::vector<std::string>& args);
int RunStoreQueries(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
