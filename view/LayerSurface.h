#ifndef TAVROLIN_VIEW_LAYERSURFACE_H
#define TAVROLIN_VIEW_LAYERSURFACE_H

#include <wx/gdicmn.h>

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

#endif
