// `orvia library [--home DIR] fonts [--slot N] [--current NAME]`: the font
// list of one font slot (0 VELM Chinese, 1 VELM Latin, 2 TXT, 3 PDF, 4 EPUB
// Chinese, 5 EPUB Latin) as its screen builds it: the default entry, each
// user font of Documents/Resources/Fonts and each installed family offered,
// a line each: the section ("user" or "system"), TAB, the name shown, TAB,
// the path a choice of the row sends, and a TAB and "*" where the check mark
// stands. --current names the slot's current font (else the stored one).
//
// `orvia library read BOOK --set-font SLOT NAME|FILE` chooses a font the
// same way while the book is open (ApplyFontThroughRoot).
#pragma once

#include "Classes/Settings/SettingViewController.h"

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

bool IsLibraryFontsVerb(const std::vector<std::string>& args);
int RunLibraryFonts(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

// A choice in the slot's font list sent to the root's font callback of the
// slot, as a tap on the row sends it: "" or "default" the default entry, an
// existing font file by its path, else the row (user or installed) whose
// shown name it is. False with why for an unknown slot or name.
bool ApplyFontThroughRoot(const std::shared_ptr<SettingViewController>& root, int slot, const std::string& choice,
                          std::string& why);
