#ifndef TAVROLIN_CORE_SETTINGS_SETTINGKEY_H
#define TAVROLIN_CORE_SETTINGS_SETTINGKEY_H

#include <wx/string.h>

#include <vector>

class ScopeDrawParam;

// One key of a setting's group in the settings file: its name and how its
// value goes between the file and the setting.
struct SettingKey {
    // The keys of a group, in the order in which they are read and written.
    static const std::vector<SettingKey>& All();

    const char* name;
    // The value to write.
    wxString (*save)(const ScopeDrawParam& setting);
    // Takes a value read into the setting; a number that is not a valid
    // 32-bit decimal or is out of range leaves the field as it is.
    void (*load)(ScopeDrawParam& setting, const wxString& value);
};

#endif
