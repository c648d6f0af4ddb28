#ifndef TAVROLIN_CORE_SETTINGSFILE_H
#define TAVROLIN_CORE_SETTINGSFILE_H

class ScopeBuff;

// "Tavrolin.ini" in the current directory, Shift-JIS, CR LF.
void LoadSettings(ScopeBuff& model);
void SaveSettings(const ScopeBuff& model);

#endif
