#include "view/LayerCompositor.h"

#include <wx/dc.h>
#include <wx/dcmemory.h>
#include <wx/graphics.h>

#include <cairo.h>

#include <algorithm>
#include <cstdint>

namespace {

cairo_t* CairoOf(wxDC& dc)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (!context || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return nullptr;
    return static_cast<cairo_t*>(context->GetNativeContext());
}

// The layer's own pixel surface when it is one of 32-bit words, else null.
cairo_surface_t* PixelSurfaceOf(wxMemoryDC* layer)
{
    cairo_t* cairo = CairoOf(*layer);
    if (!cairo)
        return nullptr;
    cairo_surface_t* surface = cairo_get_target(cairo);
    if (cairo_surface_get_type(surface) != CAIRO_SURFACE_TYPE_IMAGE)
        return nullptr;
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_RGB24 && format != CAIRO_FORMAT_ARGB32)
        return nullptr;
    cairo_surface_flush(surface);
    return surface;
}

const std::uint32_t* Row(cairo_surface_t* surface, int y)
{
    const unsigned char* data = cairo_image_surface_get_data(surface);
    return reinterpret_cast<const std::uint32_t*>(data + y * cairo_image_surface_get_stride(surface));
}

wxSize SurfaceSize(cairo_surface_t* surface)
{
    return wxSize(cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
}

} // namespace

LayerCompositor::~LayerCompositor()
{
    if (scratch)
        cairo_surface_destroy(scratch);
}

void LayerCompositor::Compose(wxDC& target, wxSize size, wxMemoryDC* base, wxMemoryDC* mask,
                              wxMemoryDC* image)
{
    if (ComposeWithCairo(target, size, base, mask, image))
        return;
    size.DecTo(base->GetSize());
    target.Blit(0, 0, size.x, size.y, base, 0, 0, wxCOPY);
    target.Blit(0, 0, size.x, size.y, mask, 0, 0, wxAND);
    target.Blit(0, 0, size.x, size.y, image, 0, 0, wxOR);
}

bool LayerCompositor::ComposeWithCairo(wxDC& target, wxSize size, wxMemoryDC* base, wxMemoryDC* mask,
                                       wxMemoryDC* image)
{
    cairo_t* screen = CairoOf(target);
    cairo_surface_t* layers[3] = {PixelSurfaceOf(base), PixelSurfaceOf(mask), PixelSurfaceOf(image)};
    if (!screen || !layers[0] || !layers[1] || !layers[2])
        return false;
    for (cairo_surface_t* layer : layers)
        size.DecTo(SurfaceSize(layer));
    if (size.x <= 0 || size.y <= 0)
        return true;

    cairo_surface_t* out = Scratch(size);
    if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS)
        return false;
    unsigned char* outData = cairo_image_surface_get_data(out);
    const int outStride = cairo_image_surface_get_stride(out);
    for (int y = 0; y < size.y; ++y) {
        const std::uint32_t* b = Row(layers[0], y);
        const std::uint32_t* m = Row(layers[1], y);
        const std::uint32_t* i = Row(layers[2], y);
        auto* o = reinterpret_cast<std::uint32_t*>(outData + y * outStride);
        for (int x = 0; x < size.x; ++x)
            o[x] = (b[x] & m[x]) | i[x];
    }
    cairo_surface_mark_dirty(out);

    cairo_save(screen);
    cairo_set_operator(screen, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(screen, out, 0, 0);
    cairo_rectangle(screen, 0, 0, size.x, size.y);
    cairo_fill(screen);
    cairo_restore(screen);
    return true;
}

cairo_surface_t* LayerCompositor::Scratch(wxSize size)
{
    if (scratch && SurfaceSize(scratch) == size)
        return scratch;
    if (scratch)
        cairo_surface_destroy(scratch);
    scratch = cairo_image_surface_create(CAIRO_FORMAT_RGB24, size.x, size.y);
    cairo_surface_flush(scratch);
    return scratch;
}
