// The annotation steps of `orvia read` scripts, carried out on the active
// scene of the kit: a freehand stroke on the drawing the draw item opened,
// text typed into the open note before it closes, the annotation list
// printed (and one of its rows chosen), and the video on show.
#pragma once

#include "Platform/Views/Window.h"

#include <cstdio>
#include <string>
#include <vector>

// A stroke through the points of the window on the drawing being made;
// false with the reason when none is open.
bool ReadDrawStroke(pf::CWindow& window, const std::vector<pf::CPoint>& points, std::string& why);
// The text (UTF-8) typed into the open note, then its close button; false
// with the reason when no note is open.
bool ReadTypeNote(const std::string& text, std::string& why);
// The list of the book's annotations: "Page N:" for each group, then a line
// per annotation "  KIND TIME TEXT". A row number from 1 chooses that row
// (the kit goes to its annotation); false with the reason when the book
// has no list or no such row.
bool ReadPrintAnnotations(std::FILE* out, int choose, std::string& why);
// "Video: X,Y,W,H playing|paused" in the points of the page group, or
// "Video: none".
void ReadPrintVideo(std::FILE* out);
// The kind's word in the list's lines: note, highlight, underline,
// crossline, freehand, bookmark, or "kind N".
std::string ReadAnnotationKind(int32_t type);
