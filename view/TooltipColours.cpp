/*
 * Picks tooltip colours from the system theme, falls back to light yellow with black text, and
 * paints enabled controls with them.
 */
#include "view/TooltipColours.h"

#include <wx/settings.h>
#include <wx/window.h>

namespace {

const wxColour kClassicTooltipYellow(255, 255, 225);
constexpr double kLightLuminance = 0.5;

bool IsOpaque(const wxColour& colour)
{
    return colour.Alpha() == wxALPHA_OPAQUE;
}

} // namespace

TooltipColours TooltipColours::FromTheme()
{
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOBK);
    // Either failing condition gives the fallback pair, whatever the theme's text colour.
    if (!IsOpaque(background) || background.GetLuminance() < kLightLuminance)
        return {kClassicTooltipYellow, *wxBLACK};
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_INFOTEXT);
    // Light or translucent theme text would vanish on a light background, so black replaces it.
    const bool readable = IsOpaque(text) && text.GetLuminance() < kLightLuminance;
    return {background, readable ? text : *wxBLACK};
}

void TooltipColours::ApplyTo(wxWindow& control)
{
    // Null colours return the control to the toolkit's defaults.
    if (!control.IsThisEnabled()) {
        control.SetBackgroundColour(wxNullColour);
        control.SetForegroundColour(wxNullColour);
        return;
    }
    const TooltipColours colours = FromTheme();
    control.SetBackgroundColour(colours.background);
    control.SetForegroundColour(colours.text);
}
