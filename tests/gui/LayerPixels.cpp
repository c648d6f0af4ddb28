#include "gui/LayerPixels.h"

#include "view/RasterBlit.h"

#include <wx/dcmemory.h>

#include <cstring>

// A bitmap caches its first conversion and the cache does not see later drawing
// through the device context, so the layer is copied out through its surface.
wxImage LayerImage(wxMemoryDC* dc, const wxSize& area)
{
    const wxSize size = area == wxDefaultSize ? dc->GetSize() : area;
    wxBitmap copy(size.x, size.y, -1);
    wxMemoryDC target(copy);
    RasterBlit::Blit(target, size.x, size.y, dc, wxCOPY);
    target.SelectObject(wxNullBitmap);
    return copy.ConvertToImage();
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
