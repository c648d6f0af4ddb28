#ifndef TAVROLIN_CORE_SETTINGS_FILEATTRIBUTES_H
#define TAVROLIN_CORE_SETTINGS_FILEATTRIBUTES_H

// Gives the open file `to` what the open file `from` carries beside its
// content: owner and group, extended attributes (an access-control list among
// them) and permission bits; `to` keeps no attribute that `from` lacks.
// False, with errno set, at the first that cannot be given.
bool CarryOverAttributes(int from, int to);

#endif
