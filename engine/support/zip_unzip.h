// Extracting a zip archive (libzip) into the save area.
#pragma once

#include <cstdint>

// Reads the archive (from the save area when it is there, else from the
// bundle) and writes every entry of non-zero size to the destination folder
// of the save area joined with the entry's name, creating folders. Entries
// whose name is absolute or climbs out of the folder ("..") are refused with
// a console line; files are created 0644 (stored permissions are not
// applied). An archive that lists more than 65,535 entries, or whose
// entries would write more than 1032 times its size (and over 64 MiB), is
// refused whole with a console line ("UNZIP: Refused ..."). The entries are
// written as copies beside their files and put in place together, with two
// syncs of the save area in all (save_area.h), so many small files cost no
// sync each; a crash part way leaves each file old or new, whole. Returns the
// number of entries in the archive, 0 when it cannot be opened ("Unable to
// open %s for decompression") or is refused.
int32_t Command_ZipUnzip(const char* archive, const char* destination);
