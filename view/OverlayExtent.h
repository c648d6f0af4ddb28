#ifndef TAVROLIN_VIEW_OVERLAYEXTENT_H
#define TAVROLIN_VIEW_OVERLAYEXTENT_H

#include <wx/gdicmn.h>

#include <vector>

// Where a view's overlay (its mask and image layers) leaves the picture beneath
// unchanged: everywhere inside `clear` but on the marks, the areas of what has
// been drawn on the overlay since it was last cleared. Nothing is known of the
// overlay outside `clear`.
struct OverlayExtent {
    wxRect clear;
    std::vector<wxRect> marks;
};

#endif
