#include "view/LayerSurface.h"

#include <wx/dc.h>
#include <wx/graphics.h>

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace {

constexpr int kBytesPerPixel = 4;

// Hands back the whole pages between the two addresses; parts of pages stay.
void ReleaseWholePages(unsigned char* from, unsigned char* to)
{
    static const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page * page;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) / page * page;
    if (first < last)
        madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

} // namespace

cairo_t* CairoOf(wxDC& dc)
{
    wxGraphicsContext* context = dc.GetGraphicsContext();
    if (!context || context->GetRenderer() != wxGraphicsRenderer::GetCairoRenderer())
        return nullptr;
    return static_cast<cairo_t*>(context->GetNativeContext());
}

cairo_surface_t* PixelSurfaceOf(wxDC& dc)
{
    cairo_t* cairo = CairoOf(dc);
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

void ReleasePagesOutside(wxDC& layer, const wxSize& keep, const wxSize& drawn)
{
    cairo_surface_t* surface = PixelSurfaceOf(layer);
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS)
        return;
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int keepWidth = std::clamp(keep.x, 0, cairo_image_surface_get_width(surface));
    const int keepHeight = std::clamp(keep.y, 0, height);
    const int drawnHeight = std::clamp(drawn.y, 0, height);
    if (drawn.x > keepWidth) {
        for (int y = 0; y < std::min(keepHeight, drawnHeight); ++y)
            ReleaseWholePages(data + y * stride + keepWidth * kBytesPerPixel, data + (y + 1) * stride);
    }
    if (drawnHeight > keepHeight)
        ReleaseWholePages(data + keepHeight * stride, data + drawnHeight * stride);
    cairo_surface_mark_dirty(surface);
}
