// Extracting a zip archive (libzip) into the save area.
#pragma once

#include <cstdint>
#include <string>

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
// sync each; a crash part way leaves each file old or new, whole. An entry
// that cannot be read whole or fails its CRC check, that declares more than
// 256 MiB (first "UNZIP: Refused entry ..."), or that cannot be written, is
// left out ("UNZIP: Failed to write compressed file entry :o") and the
// others are still written. Returns the number of entries in the
// archive, 0 when it cannot be opened ("Unable to open %s for
// decompression") or is refused.
int32_t Command_ZipUnzip(const char* archive, const char* destination);

// Why an unpacking of every entry or none did not write them.
enum class UnzipFailure {
    None,
    Unreadable,  // not opened, or refused whole
    Damaged,     // an entry does not inflate whole or fails its CRC check
    DiskFull,    // ENOSPC or EDQUOT writing an entry
    NotWritten,  // any other failure to write or place an entry
    Missing,     // the required file is not among the entries
    TooLarge,    // an entry declares more bytes than one entry may have
    Clash,       // an entry needs a name as a file where it is a folder, or the reverse
};
struct UnzipOutcome {
    int32_t entries = 0;  // as Command_ZipUnzip answers
    UnzipFailure failure = UnzipFailure::None;
    std::string entry;  // the entry it failed at, when one
};
// The same extraction, all or nothing: every entry is read and checked and
// written as its copy before any is put in place, and at the first failure
// the copies are removed, so the destination keeps its files as they were.
// An archive whose entries would need one name as both a file and a folder
// (among themselves, or against the files and folders the destination
// holds) is refused before any copy is written: its copies could not all
// be put in place. A copy that still cannot be renamed ends the placing
// (the ones after it are removed); the outcome names its entry.
// required, when not empty, is the save-area path of a file one entry must
// write; an archive without it writes nothing either.
UnzipOutcome Zip_UnpackWhole(const char* archive, const char* destination, const std::string& required);
// A few words for the failure (for console lines).
const char* UnzipFailure_Text(UnzipFailure failure);
