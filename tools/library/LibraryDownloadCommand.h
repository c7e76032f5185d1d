// `orvia library [--home DIR] [--services FILE] download --kind opds|shucang|cloud
// --id ID [--type 4-7] [--title T] [--author A] [--host URL] [--user U
// --password P] URL|USERBOOKID`: one store download through the download
// queue, as a store screen starts it: "Progress:" lines, "Saved:" (the file,
// relative to the container), "Added:" (the library record's title and
// group) and "Finished:". SIGINT or SIGTERM end it as the application's end
// does: the queue file keeps it, the temporary file stays.
//
// `downloads` lists the queue file (identifier, type, URL, path, bytes in
// the temporary file, TAB-separated); `downloads resume ID` continues one
// from its temporary file, `downloads delete ID` removes it.
//
// Exit 0; 1 naming the failure; 2 usage.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

bool IsLibraryDownloadVerb(const std::vector<std::string>& args);
int RunLibraryDownload(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);
