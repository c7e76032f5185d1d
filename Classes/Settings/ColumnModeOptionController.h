// The option screen of the column mode of reflowed pages in landscape (one or two columns), pushed on the settings'
// navigation stack. The reading screen knows it by its class: a switch between fixed pages and reflowed text pops it,
// as its choices belong to the other mode.
//
// Main thread only.
#pragma once

#include "Platform/Views/ViewController.h"

class ColumnModeOptionController : public pf::CViewController {
public:
    const char* ClassName() const override { return "ColumnModeOptionController"; }
};
