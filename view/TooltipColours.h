#ifndef TAVROLIN_VIEW_TOOLTIPCOLOURS_H
#define TAVROLIN_VIEW_TOOLTIPCOLOURS_H

#include <wx/colour.h>

class wxWindow;

// The colours of everything that wears the tooltip look: the input fields and
// choices, and the background of the waveform views. The theme's tooltip
// colours are taken when its background is opaque and light; some themes give
// tooltips a dark or translucent background, on which the black waveforms and
// the typed text would vanish, and the classic light tooltip yellow with black
// text stands in for those.
struct TooltipColours {
    wxColour background;
    wxColour text;

    static TooltipColours FromTheme();
    // An enabled control takes the tooltip colours; a disabled one the
    // toolkit's own colours, so that it looks greyed as the toolkit greys it.
    static void ApplyTo(wxWindow& control);
};

#endif
