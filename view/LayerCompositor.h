#ifndef TAVROLIN_VIEW_LAYERCOMPOSITOR_H
#define TAVROLIN_VIEW_LAYERCOMPOSITOR_H

#include <wx/gdicmn.h>

class wxDC;
class wxMemoryDC;
typedef struct _cairo_surface cairo_surface_t;

// Puts a view's three off-screen layers on screen as (base AND mask) OR image,
// so marker lines show in their own colours over the picture beneath.
// Cairo, which draws for the GTK 3 port, knows no AND or OR of pixels, so the
// raster operations are done here on the layers' pixel words and the result
// is copied out in one go; a device context that is not drawn by cairo gets
// the toolkit's own raster-operation blits.
class LayerCompositor {
public:
    LayerCompositor() = default;
    ~LayerCompositor();
    LayerCompositor(const LayerCompositor&) = delete;
    LayerCompositor& operator=(const LayerCompositor&) = delete;

    // Covers (0, 0, size) of the target from the origin of each layer.
    void Compose(wxDC& target, wxSize size, wxMemoryDC* base, wxMemoryDC* mask, wxMemoryDC* image);

private:
    bool ComposeWithCairo(wxDC& target, wxSize size, wxMemoryDC* base, wxMemoryDC* mask,
                          wxMemoryDC* image);
    cairo_surface_t* Scratch(wxSize size);

    cairo_surface_t* scratch = nullptr;
};

#endif
