// The option screen of the page layout of fixed pages in landscape (single, fit width, double, double with a front
// page), pushed on the settings' navigation stack. The reading screen knows it by its class: a switch between fixed
// pages and reflowed text pops it, as its choices belong to the other mode.
//
// Main thread only.
#pragma once

#include "Platform/Views/ViewController.h"

class PageLayoutOptionController : public pf::CViewController {
public:
    const char* ClassName() const override { return "PageLayoutOptionController"; }
};
