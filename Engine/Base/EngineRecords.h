// Plain records that the engines exchange with the reading kit: a point and
// a box in document or device units.
#pragma once

struct __EK_POS {
    double x = 0;
    double y = 0;
};

struct __EK_BOX {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};
