#ifndef TAVROLIN_VIEW_LAYERCOMPOSITOR_H
#define TAVROLIN_VIEW_LAYERCOMPOSITOR_H

#include "view/OverlayExtent.h"

#include <wx/gdicmn.h>

class wxDC;
class wxMemoryDC;

// Puts a view's three off-screen layers on screen as (base AND mask) OR image,
// so marker lines show in their own colours over the picture beneath.
// Cairo, which draws for the GTK 3 port, knows no AND or OR of pixels, so the
// raster operations are done here on the layers' pixel words. Where the
// overlay is known to show nothing the base layer goes to the screen as it is,
// so only the few columns under marker lines are combined pixel by pixel. A
// device context that is not drawn by cairo gets the toolkit's own
// raster-operation blits.
class LayerCompositor {
public:
    // Covers `area` of the target, each pixel from the same position of the layers.
    void Compose(wxDC& target, const wxRect& area, wxMemoryDC* base, wxMemoryDC* mask, wxMemoryDC* image,
                 const OverlayExtent& overlay);

private:
    bool ComposeWithCairo(wxDC& target, const wxRect& area, wxMemoryDC* base, wxMemoryDC* mask, wxMemoryDC* image,
                          const OverlayExtent& overlay);
};

#endif
