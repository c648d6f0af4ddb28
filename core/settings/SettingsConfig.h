#ifndef TAVROLIN_CORE_SETTINGS_SETTINGSCONFIG_H
#define TAVROLIN_CORE_SETTINGS_SETTINGSCONFIG_H

#include "core/settings/Cp932Conv.h"

#include <wx/string.h>

#include <memory>
#include <string>

class wxFileConfig;

// The settings file's content in the toolkit's INI configuration object, read
// from and written to bytes in the file's own form: Shift-JIS, the narrow
// build's escaping, CR LF. Group and key names match without regard to case
// (the toolkit does that itself); groups, keys and comments that nobody
// writes keep their lines.
class SettingsConfig {
public:
    explicit SettingsConfig(const std::string& fileBytes);
    ~SettingsConfig();
    SettingsConfig(const SettingsConfig&) = delete;
    SettingsConfig& operator=(const SettingsConfig&) = delete;

    // The value at a "Group/key" path after the toolkit's expansion of
    // environment variables; false when there is no such entry.
    bool Read(const wxString& path, wxString& value) const;
    // Replaces an existing entry in place, else adds one.
    void Write(const wxString& path, const wxString& value);
    std::string FileBytes() const;
    // False when the bytes read do not come back unchanged from FileBytes
    // (apart from line ends and empty lines): NUL bytes, a second byte 0x5C
    // that was not doubled, a duplicate code of the NEC or IBM extensions.
    bool KeepsEveryByte() const { return keepsEveryByte_; }

private:
    Cp932Conv conv_;
    std::unique_ptr<wxFileConfig> config_;
    bool keepsEveryByte_;
};

#endif
