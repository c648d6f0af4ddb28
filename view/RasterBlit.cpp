/*
 * Copies an off-screen layer to the origin of a target with a raster operation. Cairo operators
 * are used when both contexts are drawn by cairo and the operation is COPY, AND or OR; the
 * toolkit's own Blit handles every other case.
 */
#include "view/RasterBlit.h"

#include <wx/graphics.h>

#include <cairo.h>

namespace {

cairo_t* CairoOf(const wxDC& dc)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (context == nullptr || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return nullptr;
    return static_cast<cairo_t*>(context->GetNativeContext());
}

// MULTIPLY by a black-or-white mask keeps or zeroes each channel. ADD of an image then fills in
// the zeroed pixels. Any other operation copies.
cairo_operator_t CairoOperator(wxRasterOperationMode operation)
{
    switch (operation) {
    case wxAND:
        return CAIRO_OPERATOR_MULTIPLY;
    case wxOR:
        return CAIRO_OPERATOR_ADD;
    default:
        return CAIRO_OPERATOR_SOURCE;
    }
}

bool IsComposedOperation(wxRasterOperationMode operation)
{
    return operation == wxCOPY || operation == wxAND || operation == wxOR;
}

} // namespace

void RasterBlit::Blit(wxDC& target, wxCoord width, wxCoord height, wxDC* source, wxRasterOperationMode operation)
{
    cairo_t* to = CairoOf(target);
    cairo_t* from = source != nullptr ? CairoOf(*source) : nullptr;
    if (to == nullptr || from == nullptr || !IsComposedOperation(operation)) {
        target.Blit(0, 0, width, height, source, 0, 0, operation);
        return;
    }
    cairo_surface_t* layer = cairo_get_target(from);
    // The flush writes pending drawing into the layer before it is read as a source.
    cairo_surface_flush(layer);
    // Saving and restoring the context leaves the target's operator and source unchanged
    // afterwards.
    cairo_save(to);
    cairo_set_operator(to, CairoOperator(operation));
    cairo_set_source_surface(to, layer, 0, 0);
    // Nearest filtering keeps the layer's pixel values exact instead of interpolating them.
    cairo_pattern_set_filter(cairo_get_source(to), CAIRO_FILTER_NEAREST);
    cairo_rectangle(to, 0, 0, width, height);
    cairo_fill(to);
    cairo_restore(to);
}
