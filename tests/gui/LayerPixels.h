#ifndef TAVROLIN_TESTS_LAYERPIXELS_H
#define TAVROLIN_TESTS_LAYERPIXELS_H

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxMemoryDC;
class wxWindow;

// Reading pictures back from off-screen layers.

// The layer's area from (0, 0), the whole layer by default.
wxImage LayerImage(wxMemoryDC* dc, const wxSize& size = wxDefaultSize);
// What a view's paint handler puts on screen: (base AND mask) OR image, pixel by pixel.
wxImage ComposeLayers(const wxImage& base, const wxImage& mask, const wxImage& image);
wxColour PixelOf(const wxImage& image, int x, int y);
// The first pixel, row by row, where two images of one size differ; (-1, -1) when none does.
wxPoint FirstDifference(const wxImage& a, const wxImage& b);
// Whether any pixel of the rectangle has the colour.
bool AnyPixelIs(const wxImage& image, const wxRect& area, const wxColour& colour);
// What the display shows of a window's client area, as it is now.
wxImage ClientScreenImage(wxWindow* window);
// Whether any memory page of the layer that lies wholly outside (0, 0, view)
// holds memory of its own, i.e. has been written since it was last given back.
bool AnyPageHeldOutside(wxMemoryDC* layer, const wxSize& view);

#endif
