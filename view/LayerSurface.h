#ifndef TAVROLIN_VIEW_LAYERSURFACE_H
#define TAVROLIN_VIEW_LAYERSURFACE_H

#include <wx/gdicmn.h>

#include <vector>

class wxColour;
class wxDC;
typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

// The pixel memory behind the off-screen layers, which the toolkit's cairo
// back end keeps as one surface of 32-bit words per layer.

// The cairo context that draws for the device context, or null when cairo does not.
cairo_t* CairoOf(wxDC& dc);

// The device context's own pixel surface when it is one of 32-bit words, else null.
cairo_surface_t* PixelSurfaceOf(wxDC& dc);

// Gives the memory pages of a layer that lie wholly outside (0, 0, keep) back
// to the system, where the layer may have been drawn up to `drawn`. Those
// pixels read as zero until they are drawn again; pages that are never
// written again cost no memory.
void ReleasePagesOutside(wxDC& layer, const wxSize& keep, const wxSize& drawn);

// Fills the rectangles with an opaque colour by writing the layer's pixel words
// directly: exactly the pixels, and the pixel value, that cairo's unsmoothed
// fill of each rectangle gives, within the device context's clipping, at a
// fraction of the cost of one drawing call per rectangle. Returns false, having
// drawn nothing, where that cannot be done exactly (no pixel surface, a
// transformed or non-rectangular clip, a colour that is not opaque).
bool FillPixelRects(wxDC& layer, const wxColour& colour, const std::vector<wxRect>& rects);

#endif
