/*
 * Puts a view's base, mask and image layers on screen for one damaged rectangle at a time. Compose
 * first tries the cairo path, which reads the layers' pixel words directly. The part of the area
 * inside the overlay's clear rectangle is copied from the base layer in one fill. The bands
 * outside that rectangle, and the marks inside it, are then combined word by word in a scratch
 * surface and painted over the copy. When the target or any layer has no cairo pixel surface, or a
 * scratch surface cannot be made, the area is drawn instead by three toolkit blits with COPY, AND
 * and OR.
 */
#include "view/LayerCompositor.h"

#include "view/LayerSurface.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>

#include <cairo.h>

#include <cstdint>

namespace {

// Rows are found by the surface's stride, not by width times four, so any padding at the end of a
// row is skipped.
const std::uint32_t* Row(cairo_surface_t* surface, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
}

wxRect SurfaceRect(cairo_surface_t* surface)
{
    return wxRect(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
}

// The SOURCE operator replaces the screen pixels rather than blending them. The source's own (0,
// 0) is placed at origin. Saving and restoring the context leaves its operator and source as they
// were for later drawing.
void PaintOnScreen(cairo_t* screen, cairo_surface_t* source, const wxPoint& origin, const wxRect& area)
{
    cairo_save(screen);
    cairo_set_operator(screen, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(screen, source, origin.x, origin.y);
    cairo_rectangle(screen, area.x, area.y, area.width, area.height);
    cairo_fill(screen);
    cairo_restore(screen);
}

// The parts of `area` outside `known`: up to four bands around it.
std::vector<wxRect> PartsOutside(const wxRect& area, const wxRect& known)
{
    // Example: area (0,0,100,50) and known (20,10,30,20) give a top band (0,0,100,10), a bottom
    // band (0,30,100,20), a left band (0,10,20,20) and a right band (50,10,50,20); empty bands are
    // dropped.
    const wxRect inside = area.Intersect(known);
    if (inside.IsEmpty())
        return {area};
    const wxRect bands[] = {
        {area.x, area.y, area.width, inside.y - area.y},
        {area.x, inside.GetBottom() + 1, area.width, area.GetBottom() - inside.GetBottom()},
        {area.x, inside.y, inside.x - area.x, inside.height},
        {inside.GetRight() + 1, inside.y, area.GetRight() - inside.GetRight(), inside.height},
    };
    std::vector<wxRect> parts;
    for (const wxRect& band : bands) {
        if (!band.IsEmpty())
            parts.push_back(band);
    }
    return parts;
}

// (base AND mask) OR image over one area, through a scratch surface of its size.
bool CombineOnScreen(cairo_t* screen, cairo_surface_t* const (&layers)[3], const wxRect& area)
{
    // Each output word is computed from the three layers at the same position and never from the
    // screen, so overlapping parts simply give the same pixels again. The flush before the direct
    // writes and mark_dirty after them keep cairo in step with memory it did not write itself.
    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_RGB24, area.width, area.height);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(out);
        return false;
    }
    cairo_surface_flush(out);
    unsigned char* outData = cairo_image_surface_get_data(out);
    const int outStride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < area.height; ++y) {
        const std::uint32_t* b = Row(layers[0], area.y + y) + area.x;
        const std::uint32_t* m = Row(layers[1], area.y + y) + area.x;
        const std::uint32_t* i = Row(layers[2], area.y + y) + area.x;
        auto* o = reinterpret_cast<std::uint32_t*>(outData + y * outStride);
        for (int x = 0; x < area.width; ++x)
            o[x] = (b[x] & m[x]) | i[x];
    }
    cairo_surface_mark_dirty(out);
    PaintOnScreen(screen, out, area.GetTopLeft(), area);
    cairo_surface_destroy(out);
    return true;
}

} // namespace

void LayerCompositor::Compose(wxDC& target, const wxRect& area, wxMemoryDC* base, wxMemoryDC* mask,
                              wxMemoryDC* image, const OverlayExtent& overlay)
{
    // A false result means the cairo path could not be used, or stopped part way because a scratch
    // surface failed.
    if (ComposeWithCairo(target, area, base, mask, image, overlay))
        return;
    // The blits ignore the overlay extent and combine the whole area, so parts the cairo path
    // already drew are covered again.
    const wxRect onLayers = area.Intersect(wxRect(base->GetSize()));
    if (onLayers.IsEmpty())
        return;
    const wxPoint at = onLayers.GetTopLeft();
    const wxSize size = onLayers.GetSize();
    target.Blit(at, size, base, at, wxCOPY);
    target.Blit(at, size, mask, at, wxAND);
    target.Blit(at, size, image, at, wxOR);
}

bool LayerCompositor::ComposeWithCairo(wxDC& target, const wxRect& area, wxMemoryDC* base, wxMemoryDC* mask,
                                       wxMemoryDC* image, const OverlayExtent& overlay)
{
    cairo_t* screen = CairoOf(target);
    cairo_surface_t* const layers[3] = {PixelSurfaceOf(*base), PixelSurfaceOf(*mask), PixelSurfaceOf(*image)};
    if (!screen || !layers[0] || !layers[1] || !layers[2])
        return false;
    wxRect onLayers = area;
    // This Intersect changes onLayers in place, which leaves the area that every one of the three
    // layers covers.
    for (cairo_surface_t* layer : layers)
        onLayers.Intersect(SurfaceRect(layer));
    // An empty area counts as done, so nothing falls back to the blits.
    if (onLayers.IsEmpty())
        return true;

    const wxRect plain = wxRect(onLayers).Intersect(overlay.clear);
    if (!plain.IsEmpty())
        PaintOnScreen(screen, layers[0], wxPoint(0, 0), plain);
    // Nothing is known of the overlay outside clear, so those bands are combined. Inside clear
    // only the marks need combining, once they are cut to plain.
    std::vector<wxRect> combined = PartsOutside(onLayers, overlay.clear);
    for (const wxRect& mark : overlay.marks)
        combined.push_back(mark.Intersect(plain));
    for (const wxRect& part : combined) {
        if (!part.IsEmpty() && !CombineOnScreen(screen, layers, part))
            return false;
    }
    return true;
}
