#ifndef TAVROLIN_CORE_SETTINGS_SETTINGTEXT_H
#define TAVROLIN_CORE_SETTINGS_SETTINGTEXT_H

#include <wx/string.h>

// A setting's text as the settings file holds it. The file is Shift-JIS, so a
// character the code page has no code for is written as '?', and one it has
// under another code point reads back as the code page's own form. Fields that
// show a setting's text show this form, so that what the user sees is what
// the next run reads.
class SettingText {
public:
    // What a save writes and the next load reads back for `text`.
    static wxString AsSaved(const wxString& text);
};

#endif
