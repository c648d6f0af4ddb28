#include "gui/LayerPixels.h"

#include "gui/ScreenPixels.h"

#include <wx/dcmemory.h>
#include <wx/graphics.h>
#include <wx/window.h>

#include <cairo.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

// A bitmap caches its first conversion to an image and the cache does not see
// later drawing through the device context, so the pixels are read from the
// layer's own cairo surface.
wxImage LayerImage(wxMemoryDC* dc, const wxSize& area)
{
    const wxSize size = area == wxDefaultSize ? dc->GetSize() : area;
    wxGraphicsContext* context = dc->GetGraphicsContext();
    if (context == nullptr)
        return dc->GetSelectedBitmap().ConvertToImage().GetSubImage(wxRect(size));
    cairo_surface_t* surface = cairo_get_target(static_cast<cairo_t*>(context->GetNativeContext()));
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    wxImage image(size);
    for (int y = 0; y < size.y; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + y * stride);
        for (int x = 0; x < size.x; ++x)
            image.SetRGB(x, y, (row[x] >> 16) & 0xFF, (row[x] >> 8) & 0xFF, row[x] & 0xFF);
    }
    return image;
}

wxImage ComposeLayers(const wxImage& base, const wxImage& mask, const wxImage& image)
{
    wxImage screen = base.Copy();
    const size_t bytes = static_cast<size_t>(base.GetWidth()) * base.GetHeight() * 3;
    unsigned char* out = screen.GetData();
    for (size_t i = 0; i < bytes; ++i)
        out[i] = (out[i] & mask.GetData()[i]) | image.GetData()[i];
    return screen;
}

wxColour PixelOf(const wxImage& image, int x, int y)
{
    return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

wxPoint FirstDifference(const wxImage& a, const wxImage& b)
{
    const int width = a.GetWidth();
    const size_t bytes = static_cast<size_t>(width) * a.GetHeight() * 3;
    const unsigned char* pa = a.GetData();
    const unsigned char* pb = b.GetData();
    if (std::memcmp(pa, pb, bytes) == 0)
        return wxPoint(-1, -1);
    size_t i = 0;
    while (pa[i] == pb[i])
        ++i;
    const int pixel = static_cast<int>(i / 3);
    return wxPoint(pixel % width, pixel / width);
}

bool AnyPixelIs(const wxImage& image, const wxRect& area, const wxColour& colour)
{
    for (int y = area.GetTop(); y <= area.GetBottom(); ++y) {
        for (int x = area.GetLeft(); x <= area.GetRight(); ++x) {
            if (PixelOf(image, x, y) == colour)
                return true;
        }
    }
    return false;
}

wxImage ClientScreenImage(wxWindow* window)
{
    return ScreenImage(wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize()));
}

namespace {

// Per page of the process, one 64-bit word of flags in /proc/self/pagemap.
constexpr std::uint64_t kPagePresent = std::uint64_t{1} << 63;
constexpr std::uint64_t kPageFromFile = std::uint64_t{1} << 61;
constexpr std::uint64_t kPageExclusive = std::uint64_t{1} << 56;

// A page holds memory of its own once it has been written. A page that has
// only been read maps, where the system has one, its shared page of zeros,
// which belongs to no process and costs nothing; such reads do not count.
bool HoldsMemory(std::uint64_t flags)
{
    return (flags & kPagePresent) && (flags & kPageExclusive) && !(flags & kPageFromFile);
}

// The page-map words of `count` pages from page number `first`; none when the
// map cannot be read.
std::optional<std::vector<std::uint64_t>> PageFlags(std::uintptr_t first, std::size_t count)
{
    std::vector<std::uint64_t> flags(count);
    const int map = open("/proc/self/pagemap", O_RDONLY);
    if (map < 0)
        return std::nullopt;
    const auto bytes = static_cast<ssize_t>(count * sizeof(std::uint64_t));
    const bool read = pread(map, flags.data(), bytes, static_cast<off_t>(first * sizeof(std::uint64_t))) == bytes;
    close(map);
    if (!read)
        return std::nullopt;
    return flags;
}

// Whether any whole page between the two addresses holds memory of its own.
// An unreadable page map counts as held, so that the check cannot pass unseen.
bool AnyPageHeld(const unsigned char* from, const unsigned char* to)
{
    const std::uintptr_t page = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = (reinterpret_cast<std::uintptr_t>(from) + page - 1) / page;
    const std::uintptr_t last = reinterpret_cast<std::uintptr_t>(to) / page;
    if (first >= last)
        return false;
    const std::optional<std::vector<std::uint64_t>> flags = PageFlags(first, last - first);
    return !flags || std::any_of(flags->begin(), flags->end(), HoldsMemory);
}

} // namespace

bool AnyPageHeldOutside(wxMemoryDC* layer, const wxSize& view)
{
    cairo_surface_t* surface = cairo_get_target(static_cast<cairo_t*>(layer->GetGraphicsContext()->GetNativeContext()));
    cairo_surface_flush(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    const int height = cairo_image_surface_get_height(surface);
    for (int y = 0; y < view.y; ++y) {
        if (AnyPageHeld(data + y * stride + view.x * 4, data + (y + 1) * stride))
            return true;
    }
    return AnyPageHeld(data + view.y * stride, data + height * stride);
}
