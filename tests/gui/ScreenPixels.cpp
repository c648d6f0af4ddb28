/*
 * Reads a window's or a screen area's pixels from the X display into a wxImage. It finds the
 * image's most common colour and the colour whose luminance differs most from it, and it judges
 * light and dark by fixed luminance limits. Colours are packed into 24-bit keys so that a std::map
 * can count them.
 */
#include "gui/ScreenPixels.h"

#include "gui/GuiTestApp.h"

#include <wx/window.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cmath>
#include <cstdint>
#include <map>

namespace {

constexpr int kDrawMs = 100; // lets the display server and the toolkit finish drawing

std::uint32_t Key(const unsigned char* rgb)
{
    // Packs the pixel as 0xRRGGBB so that equal colours share one map key; FromKey unpacks it.
    return (std::uint32_t{rgb[0]} << 16) | (std::uint32_t{rgb[1]} << 8) | rgb[2];
}

wxColour FromKey(std::uint32_t key)
{
    return wxColour((key >> 16) & 0xff, (key >> 8) & 0xff, key & 0xff);
}

} // namespace

wxImage ScreenImage(wxWindow* window)
{
    // The window is redrawn and events are pumped so that the pixels read back are the ones just
    // drawn.
    window->Refresh();
    window->Update();
    AppFixture::Pump(kDrawMs);
    return ScreenImage(window->GetScreenRect());
}

// The toolkit's screen device context does not see the program's other
// windows under this toolkit; the display server's own copy does.
wxImage ScreenImage(const wxRect& rect)
{
    wxImage image(rect.GetSize());
    // Opens its own connection for each call and closes it at the end. If the display cannot be
    // opened, the image comes back blank at the area's size.
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return image;
    XImage* pixels = XGetImage(display, DefaultRootWindow(display), rect.x, rect.y, rect.width, rect.height,
                               AllPlanes, ZPixmap);
    if (pixels) {
        for (int y = 0; y < rect.height; ++y)
            for (int x = 0; x < rect.width; ++x) {
                const unsigned long pixel = XGetPixel(pixels, x, y);
                // Bits 16–23, 8–15 and 0–7 of the pixel are taken as red, green and blue.
                image.SetRGB(x, y, (pixel >> 16) & 0xff, (pixel >> 8) & 0xff, pixel & 0xff);
            }
        XDestroyImage(pixels);
    }
    XCloseDisplay(display);
    return image;
}

wxColour DominantColour(const wxImage& image)
{
    std::map<std::uint32_t, int> counts;
    const unsigned char* rgb = image.GetData();
    const int pixels = image.GetWidth() * image.GetHeight();
    for (int i = 0; i < pixels; ++i)
        ++counts[Key(rgb + 3 * i)];
    // Only a strictly larger count replaces the current best, so on a tie the colour with the
    // lowest key wins. An empty image gives an unset wxColour.
    auto most = counts.begin();
    for (auto it = counts.begin(); it != counts.end(); ++it)
        if (it->second > most->second)
            most = it;
    return most == counts.end() ? wxColour() : FromKey(most->first);
}

wxColour TextColour(const wxImage& image)
{
    const double background = DominantColour(image).GetLuminance();
    const unsigned char* rgb = image.GetData();
    const int pixels = image.GetWidth() * image.GetHeight();
    // Starts from the first pixel. Since farthest starts at -1, the first pixel always wins the
    // first comparison, and later ties keep the earlier pixel.
    std::uint32_t text = Key(rgb);
    double farthest = -1;
    for (int i = 0; i < pixels; ++i) {
        const double distance = std::fabs(FromKey(Key(rgb + 3 * i)).GetLuminance() - background);
        if (distance > farthest) {
            farthest = distance;
            text = Key(rgb + 3 * i);
        }
    }
    return FromKey(text);
}

bool IsLight(const wxColour& colour)
{
    // A colour with luminance between 0.35 and 0.75 counts as neither light nor dark.
    return colour.GetLuminance() >= 0.75;
}

bool IsDark(const wxColour& colour)
{
    return colour.GetLuminance() <= 0.35;
}
