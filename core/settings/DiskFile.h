#ifndef TAVROLIN_CORE_SETTINGS_DISKFILE_H
#define TAVROLIN_CORE_SETTINGS_DISKFILE_H

#include <wx/string.h>

#include <cstddef>
#include <functional>
#include <string>

// Whole-file reads and writes that never leave a file half written: a new
// content goes to a new file of our own beside the old one, is flushed to the
// disk and then renamed over it, so a failure at any step keeps the old file,
// and the name leads to the old file or the new one at every moment.
// The new file carries what the old one had (owner, group, permissions,
// extended attributes); where it cannot, or where the old file has other
// names, or in a folder that takes no new file, the old file is rewritten in
// place instead, with room for the new content taken before a byte of it
// changes, and the old content kept whole in a copy beside it until the new
// one is on the disk.
// One program at a time saves a file, whichever way: it holds the file's
// lock from its read of the old content to its last step, and readers wait
// for it to end and then read what the name leads to. A file that the user
// may not write stays as it is.
// The name is looked up by the system and under its rules (a link that the
// system would not follow for the user is not followed); the kind of a file
// is decided on the file opened, never on an earlier look at its name, which
// may name something else by then; neither operation waits for a pipe or a
// terminal, nor for good for another program that keeps the file locked.
// Failures are reported through the toolkit's error log.
class DiskFile {
public:
    enum class ReadResult { Missing, Read, Unreadable };

    // Missing when there is nothing at the path, or no regular file (a device
    // or a pipe is never read); Unreadable when it cannot be looked at or
    // read (reported with the system's reason), or is larger than maxBytes.
    // While another program saves the file, the read waits for the save and
    // then reads what the name leads to, the file that the save put there
    // among them. A file that another program keeps locked for more than two
    // seconds is read all the same, with a warning.
    static ReadResult Read(const wxString& path, std::size_t maxBytes, std::string& bytes);

    // What a save writes, made from what the file held when the save began.
    struct Content {
        std::string bytes;
        // The old file is kept beside the new one, its name followed by
        // ".bak" (or, where that name is taken, ".bak2", ".bak3" and so on);
        // under such a name there is only ever a whole copy.
        bool keepCopy = false;
    };
    // Given what Read would give for the old file, without its reports (the
    // caller has had them when it read the file before): a device is given
    // as Missing.
    using MakeContent = std::function<Content(ReadResult old, const std::string& oldBytes)>;

    // Replaces the file's content with what `make` makes of the old one; a
    // file missing is created first. The file is locked before it is read and
    // stays locked to the save's last step; a file that another program keeps
    // locked for more than two seconds in all is left as it is. Where the
    // name no longer leads to the file locked (another program's save moved
    // or replaced it meanwhile), the save starts again on what it leads to,
    // as often as the two seconds allow.
    // A symbolic link is followed: the file it leads to gets the content, and
    // the link stays a link. A file that is rewritten in place has a copy of
    // the old one while it is rewritten, which stays where the rewrite fails
    // on the way (the failure names it), and where the program is killed in
    // the middle; where no copy can be made (a full disk, a file that cannot
    // be read), the file is not written, unless its folder takes no new file
    // and no copy is to be kept. Where a file size limit leaves no room for a
    // file to be written, the new one or a copy, nothing is written.
    // Only a regular file is ever replaced: a character device takes the
    // content where it stands, and anything else (a pipe, a socket, a folder)
    // is left alone, which counts as a failure. A device that does not take
    // the whole content at once (a terminal whose other end reads nothing)
    // is not waited for: the failure says how many bytes it took.
    static bool Update(const wxString& path, std::size_t maxBytes, const MakeContent& make);
};

#endif
