#ifndef TAVROLIN_CORE_SETTINGS_FILEINFOLDER_H
#define TAVROLIN_CORE_SETTINGS_FILEINFOLDER_H

#include <wx/string.h>

#include <string>
#include <sys/stat.h>

// A file that is open, found by its name in the folder where it lies, with
// that folder held open: every later step (a new file beside it, a rename, a
// copy) takes place in that very folder, and no step walks a path again, so
// that no link put on the way meanwhile can lead it elsewhere.
// Names are the system's bytes; messages show them through Shown.
class FileInFolder {
public:
    FileInFolder() = default;
    ~FileInFolder();
    FileInFolder(const FileInFolder&) = delete;
    FileInFolder& operator=(const FileInFolder&) = delete;

    // Finds `file`, opened through `path`: where `path` itself names it, in
    // the folder of `path`; else (at the end of links) where the system says
    // the file lies, once `path` is seen to lead there still. 0 when found;
    // else the system's error, ENOENT when the name found or `path` no longer
    // leads to `file` (moved or replaced meanwhile).
    // Called once, before anything else.
    int Find(int file, const std::string& path);

    const std::string& Name() const { return name_; }
    // A name of the folder as messages show it: as `path` named the file, or
    // from the root where links led elsewhere.
    wxString Shown(const std::string& name) const;

    // Creates a new file for writing with the first of `base`, `base`2,
    // `base`3 ... that is free, never through a name that something holds
    // already (a link there would lead the content elsewhere): its descriptor,
    // or -1 with errno set; `made` is the name tried last.
    int CreateNumbered(const std::string& base, mode_t mode, std::string& made) const;
    // Moves `from` to the first of `base`, `base`2 ... that is free when it
    // moves, never replacing anything: 0, or the system's error (EEXIST when
    // every name is taken); `moved` is the name tried last.
    int MoveToNumbered(const std::string& from, const std::string& base, std::string& moved) const;
    // Gives the file at `from` a second name, the first of `base`, `base`2 ...
    // that is free, never replacing anything: 0, or the system's error (EEXIST
    // when every name is taken); `linked` is the name tried last.
    int LinkToNumbered(const std::string& from, const std::string& base, std::string& linked) const;
    // How many of `base`, `base`2 ... are names of the file of `status`.
    nlink_t CountNumbered(const std::string& base, const struct stat& status) const;
    // Renames `from` over `to`, whatever is at `to`: 0, or the error.
    int RenameOver(const std::string& from, const std::string& to) const;
    void Remove(const std::string& name) const;
    // Makes what was created, renamed or removed in the folder durable.
    void Sync() const;

private:
    // Moves `from` to `to` unless something is at `to`: 0, or the error.
    int MoveWithoutReplacing(const std::string& from, const std::string& to) const;
    // Holds `folder` open when `name` in it is the file of `status`.
    int Take(const std::string& folder, const std::string& name, const struct stat& status);
    template <typename TakeName>
    static int TakeFreeName(const std::string& base, std::string& name, TakeName take);

    int folder_ = -1;
    std::string shownFolder_; // as messages show it, ending in '/' unless empty
    std::string name_;
};

#endif
