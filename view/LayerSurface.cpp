#include "view/LayerSurface.h"

#include <wx/colour.h>
#include <wx/dc.h>
#include <wx/graphics.h>

#include <cairo.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <optional>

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

// The word cairo writes for a colour on a surface of this format, read back
// from a fill of one pixel, so that no conversion rule is repeated here.
std::uint32_t PixelWord(const wxColour& colour, cairo_format_t format)
{
    std::uint32_t word = 0;
    cairo_surface_t* pixel = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(&word), format, 1,
                                                                 1, cairo_format_stride_for_width(format, 1));
    cairo_t* cairo = cairo_create(pixel);
    cairo_set_source_rgb(cairo, colour.Red() / 255.0, colour.Green() / 255.0, colour.Blue() / 255.0);
    cairo_paint(cairo);
    cairo_destroy(cairo);
    cairo_surface_finish(pixel);
    cairo_surface_destroy(pixel);
    return word;
}

bool IsIdentity(const cairo_matrix_t& m)
{
    return m.xx == 1 && m.yx == 0 && m.xy == 0 && m.yy == 1 && m.x0 == 0 && m.y0 == 0;
}

// The clip of the context as whole-pixel rectangles in surface coordinates, or
// none when it is not exactly that.
std::optional<std::vector<wxRect>> ClipRects(cairo_t* cairo)
{
    cairo_matrix_t matrix;
    cairo_get_matrix(cairo, &matrix);
    if (!IsIdentity(matrix))
        return std::nullopt;
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(cairo);
    std::optional<std::vector<wxRect>> rects;
    if (list->status == CAIRO_STATUS_SUCCESS) {
        rects.emplace();
        for (int i = 0; i < list->num_rectangles; ++i) {
            const cairo_rectangle_t& r = list->rectangles[i];
            const wxRect whole(static_cast<int>(r.x), static_cast<int>(r.y), static_cast<int>(r.width),
                               static_cast<int>(r.height));
            if (whole.x != r.x || whole.y != r.y || whole.width != r.width || whole.height != r.height) {
                rects.reset();
                break;
            }
            rects->push_back(whole);
        }
    }
    cairo_rectangle_list_destroy(list);
    return rects;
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
    const int keepHeight = keepWidth > 0 ? std::clamp(keep.y, 0, height) : 0;
    const int drawnHeight = std::clamp(drawn.y, 0, height);
    // Beside every kept row but the last, where the layer was drawn wider.
    if (drawn.x > keepWidth) {
        for (int y = 0; y < std::min(keepHeight - 1, drawnHeight); ++y)
            ReleaseWholePages(data + y * stride + keepWidth * kBytesPerPixel, data + (y + 1) * stride);
    }
    // After the last kept pixel nothing is kept: one range to the end of the
    // layer, so that the pages across the end of the last kept row and across
    // the end of the drawn area go back too. Pages never drawn cost nothing to
    // give back.
    unsigned char* const afterKept =
        keepHeight > 0 ? data + (keepHeight - 1) * stride + keepWidth * kBytesPerPixel : data;
    ReleaseWholePages(afterKept, data + height * stride);
    cairo_surface_mark_dirty(surface);
}

bool FillPixelRects(wxDC& layer, const wxColour& colour, const std::vector<wxRect>& rects)
{
    cairo_surface_t* surface = PixelSurfaceOf(layer);
    if (!surface || cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS || colour.Alpha() != wxALPHA_OPAQUE)
        return false;
    const std::optional<std::vector<wxRect>> clip = ClipRects(CairoOf(layer));
    if (!clip)
        return false;
    const std::uint32_t word = PixelWord(colour, cairo_image_surface_get_format(surface));
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const wxRect bounds(0, 0, cairo_image_surface_get_width(surface), cairo_image_surface_get_height(surface));
    for (const wxRect& visible : *clip) {
        const wxRect allowed = wxRect(visible).Intersect(bounds);
        for (const wxRect& rect : rects) {
            const wxRect area = wxRect(rect).Intersect(allowed);
            for (int y = area.y; y < area.y + area.height; ++y) {
                auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride) + area.x;
                std::fill(row, row + area.width, word);
            }
        }
    }
    cairo_surface_mark_dirty(surface);
    return true;
}
