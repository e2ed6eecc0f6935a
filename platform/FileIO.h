#pragma once
// The string list's file access. How a file is loaded and how a save keeps the previous content
// whatever fails is written once (FileIO.cpp), over the few calls below that each system makes
// in its own way (platform/posix/StringListFiles.cpp, platform/win32/StringListFiles.cpp).
//
// The one call that tests replace is the write of a save, so that a disk can look full partway
// through. It is replaced for the whole process, not per list, because the saves that matter
// are made by lists the window creates for itself at closing; as with the DirectInput factory,
// nothing in the game replaces it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace FileIO {

// An open file as the system names it: a descriptor on POSIX systems, a handle on Windows.
#if defined(_WIN32)
using TFile = void*;
#else
using TFile = int;
#endif

// Writes up to size bytes to the open file; returns the number written, or -1 with the
// system's error set (errno; on Windows the thread's last error), as the system's own write does.
using TWriteFunction = std::function<long(TFile file, const void* data, std::size_t size)>;

// Replaces the write call of every later save and returns the previous one; an empty function
// puts back the system's own write.
TWriteFunction SetWrite(TWriteFunction write);

// Writes through the current write call.
long Write(TFile file, const void* data, std::size_t size);

// The errors of the string list's loads and saves, with their texts. `reason` says what the
// system said (or what was wrong with the file); it goes into the error's Detail with the
// file's name, never into the text a box shows.
[[noreturn]] void RaiseOpenError(const std::string& fileName, const std::string& reason);
[[noreturn]] void RaiseCreateError(const std::string& fileName, const std::string& reason);
[[noreturn]] void RaiseReadError(const std::string& fileName, const std::string& reason);
[[noreturn]] void RaiseWriteError(const std::string& fileName, const std::string& reason);

// --- What each system does in its own way --------------------------------------------------
// Names are UTF-8. A call that fails leaves the system's error set, for LastError.

// The system's own write at the file's position (what SetWrite puts back).
long SystemWrite(TFile file, const void* data, std::size_t size);
// Up to size bytes at offset, without moving the position: the number read, 0 at the end, -1.
long ReadAt(TFile file, std::uint64_t offset, void* data, std::size_t size);
// Size bytes or fewer at offset with the system's own write: the number written, or -1.
long WriteAt(TFile file, std::uint64_t offset, const void* data, std::size_t size);
// Moves the position back to the start.
bool Rewind(TFile file);
// Cuts or extends the open file to `length` bytes.
bool SetLength(TFile file, std::uint64_t length);
// Puts what was written to the file on the disk.
bool Sync(TFile file);
bool CloseFile(TFile file);

// What a name stands for, the name itself when it is a link.
enum class TEntryKind { ekMissing, ekRegular, ekLink, ekOther, ekUnknown };
TEntryKind Lookup(const std::string& path);

// What a save must know of a file it replaces or writes in place.
struct TFileInfo {
  std::uint64_t Size = 0;
  std::uint32_t Links = 1;  // names the file has (hard links)
  std::uint32_t Mode = 0;   // POSIX permission bits; Windows attributes
  std::uint32_t Owner = 0;  // POSIX only
  std::uint32_t Group = 0;
};

// Opens `path` (following links) only when it is a regular file on a disk: nothing else is
// opened for real, so that no device acts and no pipe waits. For writing, the file is refused
// where the system would refuse to create it afresh (read-only; on Windows held open by another
// program, which then cannot write it either until it is closed).
enum class TAccess { acRead, acReadWrite };
enum class TOpened { opFile, opNotRegular, opFailed };
TOpened OpenRegular(const std::string& path, TAccess access, TFile& file, TFileInfo& info);

// The path of what `path` leads to, every link on the way followed; false (the system's error
// set) for a link that leads nowhere, or one that may not be followed: in a folder that anyone
// may write into and whose entries only their owners may remove (as /tmp), a link is followed
// only when it is the user's own or the folder owner's, as Linux's protected_symlinks rule has it.
bool ResolveLinks(const std::string& path, std::string& resolved);

// Creates `path` afresh for writing, failing when anything has that name. `like`, when given, is
// the file it is to replace, whose attributes it gets where the system sets them at creation.
enum class TCreated { crFile, crExists, crFailed };
TCreated CreateNew(const std::string& path, const TFileInfo* like, TFile& file);
// Gives the new file the permissions, owner and group of the one it replaces, where the system
// keeps them apart from the name; false when that cannot be done (the file would change hands).
bool TakeOver(TFile file, const TFileInfo& like);
// Puts `from` in the place of `to` in one step, durably (the folder's entry on the disk too).
bool Replace(const std::string& from, const std::string& to);
bool RemoveFile(const std::string& path);

// Calls `entry` with each name in `folder` that starts with `prefix` and ends with `suffix`,
// and whether it is a regular file (not a folder, not a link).
void ForEachEntry(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  const std::function<void(const std::string& name, bool regular)>& entry);
std::uint64_t ProcessId();
// Whether process `pid` has ended; a process this one may not look at counts as running.
bool ProcessEnded(std::uint64_t pid);

// The folder of `path` and its last part, and a name in a folder, as the system spells paths.
std::string FolderOf(const std::string& path);
std::string BaseOf(const std::string& path);
std::string InFolder(const std::string& folder, const std::string& name);

// The system's error of the last call, whether it says the disk (or the user's quota) is full,
// and its text.
int LastError();
bool IsDiskFull(int error);
std::string ErrorText(int error);

}  // namespace FileIO
