// profile_store.h: the profile file: finding it, loading a profile into the current
// record, the working copy the profile dialog edits, and creating and deleting
// user profiles.
//
// Every read and write goes through the private-profile functions with the record's
// profilePath as the file name. Between MakeWorkingCopy and CommitWorkingCopy or
// DiscardWorkingCopy that path names a temporary working copy, so the real file
// changes only when the copy is committed, and then all at once.
#pragma once

#include <cstdint>

#include "setup/setup_record.h"

namespace qv {

// path: a 260-byte buffer (in/out): the name to look for, empty for the module's own
// ".INI" name. Returns 0 with the found file's full path in path, or 1 when none was
// found (path then holds the last candidate; the caller empties it).
int32_t FindProfileFile(char* path);

// Loads section profileName of profilePath into the current record. Returns 1, or 0
// when the section has no "Driver" key (then only driverTag changes: it is empty).
int32_t LoadProfile();

// record: the setup whose profile file the dialog edits (in/out). savedProfilePath
// takes the real path and profilePath a fresh temporary copy of the file. Returns 0,
// or 1 when the copy could not be made complete: the dialog then works on a copy
// that is never committed.
int32_t MakeWorkingCopy(SetupRecord* record);

// dest, src: file paths. Copies src over dest; dest is replaced only when the whole
// copy was read, written and closed. Returns 0, or 1 on any failure (dest unchanged).
int32_t CopyProfileFile(const char* dest, const char* src);

// record: a setup between MakeWorkingCopy and here (in/out). Commit copies the working
// copy over the real file when the copy was complete; both remove the working copy
// and point profilePath at the real file again. Return 0, or 1 when the commit did
// not reach the real file (which then keeps its old contents).
int32_t CommitWorkingCopy(SetupRecord* record);
int32_t DiscardWorkingCopy(SetupRecord* record);

// Results of creating and deleting a profile.
enum ProfileEditResult : int32_t {
    kProfileDone = 0,
    kProfileNameEmpty = 1,   // no name typed
    kProfileExists = 2,      // the new name's section already has a "Driver" key
    kProfileNoTemplate = 3,  // the template's section has no "Driver" key
    kProfileNotUser = 4,     // deleting a profile whose name does not begin with '*'
    kProfileWriteFailed = 5, // the profile file could not be written
    kProfileNoSetup = 6,     // no current record
};

// typedName: the name without its '*' (at most 258 characters are used).
// templateName: the profile whose settings and driver tag the new one takes.
// On success the current record holds the template's settings under the new name
// "*typedName", and the file holds the new section's "Driver" key and its index key.
// On failure the record is unchanged and the file holds no part of the new profile.
ProfileEditResult CreateProfileFromTemplate(const char* typedName, const char* templateName);

// Removes the current record's profile (a name beginning with '*'): its index key,
// then its whole section. "~Mode" is left for the caller to set.
ProfileEditResult DeleteProfile();

} // namespace qv
