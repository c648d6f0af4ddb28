/*
 * Passes text through the Shift-JIS code page and back, to show what the file will hold.
 */
#include "core/settings/SettingText.h"

#include "core/settings/Cp932Conv.h"

wxString SettingText::AsSaved(const wxString& text)
{
    const Cp932Conv codePage;
    const wxScopedCharBuffer bytes = text.mb_str(codePage);
    return wxString(bytes.data(), codePage, bytes.length());
}
