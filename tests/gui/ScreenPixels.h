#ifndef TAVROLIN_TESTS_SCREENPIXELS_H
#define TAVROLIN_TESTS_SCREENPIXELS_H

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxWindow;

// What the user sees of a window: its pixels as the display shows them, read
// back from the screen after the toolkit has drawn it.

// The window's whole area on screen, frame and border included, once drawn.
wxImage ScreenImage(wxWindow* window);
// Any area of the screen, as it is now.
wxImage ScreenImage(const wxRect& area);
// The colour that covers most of the image: a field's background.
wxColour DominantColour(const wxImage& image);
// The pixel that differs most in brightness from the dominant colour: a field's text.
wxColour TextColour(const wxImage& image);
bool IsLight(const wxColour& colour);
bool IsDark(const wxColour& colour);

#endif
