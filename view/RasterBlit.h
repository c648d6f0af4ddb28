#ifndef TAVROLIN_VIEW_RASTERBLIT_H
#define TAVROLIN_VIEW_RASTERBLIT_H

#include <wx/dc.h>

// Copies an off-screen layer onto a device context with a raster operation:
// wxCOPY for a base layer, wxAND for a mask layer, wxOR for an image layer.
// The toolkit's cairo device contexts do not do bitwise operations: they copy
// for wxAND and add with saturation for wxOR, which would wipe the picture
// under a mask. There the layer is composed with cairo's multiply and add
// operators instead, which give the bitwise result for the layers' contents
// (masks are black or white; images are black wherever their mask is white).
class RasterBlit {
public:
    // Blits the source's area (0, 0, width, height) to (0, 0) of the target.
    static void Blit(wxDC& target, wxCoord width, wxCoord height, wxDC* source, wxRasterOperationMode operation);
};

#endif
