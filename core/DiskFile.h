#ifndef TAVROLIN_CORE_DISKFILE_H
#define TAVROLIN_CORE_DISKFILE_H

#include <wx/string.h>

#include <cstddef>
#include <string>

// Whole-file reads and writes that never leave a file half written: a new
// content goes to a new file of our own beside the old one, is flushed to the
// disk and then renamed over it, so a failure at any step keeps the old file.
// Where that cannot do what rewriting the file in place would do, it gives
// way: a file that the user may not write stays as it is, and in a folder
// that takes no new file the file is rewritten in place.
// The kind of a file is decided on the file opened, never on an earlier look
// at its name, which may name something else by then; neither operation waits
// for a pipe or a terminal.
// Failures are reported through the toolkit's error log.
class DiskFile {
public:
    enum class ReadResult { Missing, Read, Unreadable };

    // Missing when there is no regular file at the path (a device or a pipe
    // is never read); Unreadable when it cannot be read or is larger than
    // maxBytes.
    static ReadResult Read(const wxString& path, std::size_t maxBytes, std::string& bytes);
    // Replaces the file's content. A symbolic link is followed: the file it
    // leads to gets the content, and the link stays a link. With keepOld, the
    // old file is kept beside it, its name followed by ".bak" (or, where that
    // name is taken, ".bak2", ".bak3" and so on), instead of being dropped.
    // Only a regular file is ever replaced: a character device takes the
    // content where it stands, and anything else (a pipe, a socket, a folder)
    // is left alone, which counts as a failure. A device that does not take
    // the whole content at once (a terminal whose other end reads nothing)
    // is not waited for: the failure says how many bytes it took.
    static bool Replace(const wxString& path, const std::string& bytes, bool keepOld);
};

#endif
