#ifndef TAVROLIN_CORE_SETTINGS_SETTINGSFILE_H
#define TAVROLIN_CORE_SETTINGS_SETTINGSFILE_H

class ScopeBuff;
class SettingsConfig;

// "Tavrolin.ini" in the current directory: groups Setting0 to Setting7,
// Shift-JIS texts, CR LF line ends. Neither operation shows a message; read
// and write failures go to the toolkit's error log.

// A missing file or key leaves the model's value.
void LoadSettings(ScopeBuff& model);
// Merges the model's settings into what the file holds and rewrites it, with
// the file locked from that read to the rewrite's last step, so that no other
// program's save or start comes in between; a file that another program keeps
// locked for more than two seconds is not saved. Rewrites the file through a
// temporary file that takes its owner, group, permissions and extended
// attributes, or in place where a new file cannot (through a symbolic link
// that the system follows, the file it leads to; a character device takes the
// bytes in place, and a pipe, socket or folder is left alone). Content of the
// old file that would not come back unchanged, or a file that could not be
// read at all, is kept beside it as "Tavrolin.ini.bak", or as
// "Tavrolin.ini.bak2", "...bak3" and so on where the earlier copies are: no
// copy is overwritten. What LoadSettings reported about the file is not
// reported again; a failed save says that this session's settings were not
// saved.
void SaveSettings(const ScopeBuff& model);

// The same between the model and a configuration in memory.
void ReadSettings(const SettingsConfig& config, ScopeBuff& model);
void WriteSettings(const ScopeBuff& model, SettingsConfig& config);

#endif
