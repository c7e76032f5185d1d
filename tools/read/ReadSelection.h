// The text-selection steps of `orvia read` scripts, carried out on the
// active scene of the kit: handle drags, edit menu items by title key,
// found positions marked, and the selection printed.
#pragma once

#include "Platform/Views/TouchDriver.h"
#include "Platform/Views/Window.h"

#include <cstdio>
#include <string>

// Drags the start or end handle of the selection to a point of the window;
// false with the reason when no selection shows.
bool ReadDragHandle(pf::CTouchDriver& fingers, pf::CWindow& window, bool end, pf::CPoint to, std::string& why);
// Chooses the item of the edit menu on show whose title key (or "<<") is
// given and carries out its action; false with the reason when the menu or
// the item is not on show.
bool ReadChooseMenu(pf::CTouchDriver& fingers, const std::string& key, std::string& why);
// "Selection: TEXT", one "Rect: page N X,Y,W,H" per rectangle in the points
// of its page view, and "Pasteboard: TEXT" once something was copied.
void ReadPrintSelection(std::FILE* out);
