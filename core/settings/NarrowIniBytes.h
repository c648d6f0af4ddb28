#ifndef TAVROLIN_CORE_SETTINGS_NARROWINIBYTES_H
#define TAVROLIN_CORE_SETTINGS_NARROWINIBYTES_H

#include <string>

// The settings file as the narrow-character build of the program wrote it,
// against what the toolkit's wide-character configuration object reads and
// writes. The narrow build escaped byte by byte, so it doubled every 0x5C,
// also the second byte of a Shift-JIS character such as 表 (95 5C, stored as
// 95 5C 5C), and undid that on reading. The wide object escapes characters,
// not bytes: it must see such a character with its second byte single.
// Comment lines were never escaped and pass unchanged.
class NarrowIniBytes {
public:
    // File bytes for the configuration object: the doubled second bytes made
    // single, a key marked as unchangeable ('!') hidden from the settings,
    // NUL bytes (which it cannot hold) as '?', every line ended by LF.
    static std::string FromFile(const std::string& fileBytes);
    // The configuration object's output for the file: second bytes 0x5C
    // doubled again, marked keys as they were, every line ended by CR LF.
    static std::string ToFile(const std::string& configBytes);
    // The file's lines ended by CR LF, as saving gives them back when nothing
    // in them is lost. Empty lines carry nothing and are left out, as the
    // configuration object leaves them out.
    static std::string WithCrLf(const std::string& fileBytes);
};

#endif
