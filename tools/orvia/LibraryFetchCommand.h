// `orvia library [--home DIR] [--services FILE] fetch URL [--request QUERY]
// [--user-agent UA] [--authorization VALUE] [-o FILE]`: one exchange
// through the store's connection, as a store screen makes it. Without -o a
// GET: "URL:" (as sent), "Status:", "Bytes:" and the body on standard
// output. With -o a resumable download through FILE.temp (a second run
// after a cut continues it): "URL:", the "Progress:" fractions, "Saved:".
// Exit status: 0 done, 1 the exchange failed (its description on standard
// error), 2 usage error.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

// The subcommand the arguments name is fetch (the options before it skipped).
bool IsFetchVerb(const std::vector<std::string>& args);

// args: what follows "library".
int RunLibraryFetch(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
