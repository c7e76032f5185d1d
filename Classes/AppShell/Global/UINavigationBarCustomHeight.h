// Every navigation bar of the process gets the application's height: the
// library's own bar (tagged 6001 in its interface) is 61 points high, every
// other 45, and each keeps that height whenever it is laid out again.
#pragma once

#include "Platform/Views/Controls/NavigationBar.h"

class UINavigationBarCustomHeight {
public:
    static constexpr int kLibraryBarTag = 6001;
    static constexpr double kLibraryBarHeight = 61;
    static constexpr double kBarHeight = 45;

    // The height a bar takes after its layout; origin and width stay.
    static void layoutSubviews(pf::CNavigationBar& bar);
    // Makes every bar's layout end with the rule above (the launch does it).
    static void install();
    static void uninstall();
};
