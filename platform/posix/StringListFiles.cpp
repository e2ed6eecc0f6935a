// The POSIX form of the string list's file access: loading a file and saving one so that a
// failed save never costs the previous content. A form for another system goes beside this one.
#include "platform/Classes.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <limits>
#include <utility>

#include "platform/FileIO.h"

namespace FileIO {

long SystemWrite(TFile fd, const void* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}

}  // namespace FileIO

namespace {

using FileIO::RaiseCreateError;
using FileIO::RaiseOpenError;
using FileIO::RaiseReadError;
using FileIO::RaiseWriteError;

// Closes the descriptor when the scope ends, whichever way.
class TFileDescriptor {
 public:
  TFileDescriptor() = default;
  explicit TFileDescriptor(int fd) : FFd(fd) {}
  TFileDescriptor(TFileDescriptor&& other) noexcept : FFd(std::exchange(other.FFd, -1)) {}
  TFileDescriptor& operator=(TFileDescriptor&& other) noexcept {
    if (this != &other) {
      if (FFd >= 0) ::close(FFd);
      FFd = std::exchange(other.FFd, -1);
    }
    return *this;
  }
  ~TFileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  bool Valid() const { return FFd >= 0; }
  int Get() const { return FFd; }
  // Closes now and reports whether the close succeeded.
  bool Close() { return ::close(std::exchange(FFd, -1)) == 0; }

 private:
  int FFd = -1;
};

// Opens `path` (following links) only when it is a regular file, and gives an invalid
// descriptor for anything else. Nothing else is opened at all: opening a device can act on
// it, and opening a pipe waits for its other end. Should the name become one of them between
// the look and the open, the open does not wait either, and what was opened is looked at again.
TFileDescriptor OpenRegularFile(const std::string& path, int access, struct stat& info) {
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  TFileDescriptor file(::open(path.c_str(), access | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.Valid() || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) return {};
  // Reads and writes of a regular file never wait; the descriptor goes back to the usual mode.
  const int flags = ::fcntl(file.Get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.Get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return {};
  return file;
}

// Up to `limit` bytes of the open file from its start, into `bytes`; false when reading fails.
bool ReadAtMost(int fd, std::size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[4096];
  while (bytes.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    const ssize_t got = ::pread(fd, buffer, want, static_cast<off_t>(bytes.size()));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// Writes all of `bytes` at the descriptor's position through the replaceable write call;
// false on a failure or a write that makes no progress.
bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long written = FileIO::Write(fd, bytes.data() + done, bytes.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<std::size_t>(written);
  }
  return true;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Where a save goes: the file the name leads to (through a link), its folder and name there,
// and the file already in place, open for reading and writing, if there is one.
struct TSaveTarget {
  std::string Path;
  std::string Folder;
  std::string Base;
  TFileDescriptor Existing;
  struct stat Info {};
};

TSaveTarget FindSaveTarget(const std::string& fileName) {
  TSaveTarget target;
  target.Path = fileName;
  struct stat entry {};
  if (::lstat(fileName.c_str(), &entry) != 0) {
    // No such name: a new file is made. Any other failure (a folder on the way that cannot
    // be searched) refuses.
    if (errno != ENOENT) RaiseCreateError(fileName);
  } else {
    if (S_ISLNK(entry.st_mode)) {
      // The save goes through the link, as opening the name would, and the link stays. A link
      // that leads nowhere is refused: making its target would make a file wherever the link
      // points, outside the game's folder too.
      const std::unique_ptr<char, decltype(&std::free)> resolved(
          ::realpath(fileName.c_str(), nullptr), &std::free);
      if (resolved == nullptr) RaiseCreateError(fileName);
      target.Path = resolved.get();
    }
    // Refused where opening the file for reading and writing would be refused (a read-only
    // file), and for anything but a regular file; the probe truncates nothing.
    target.Existing = OpenRegularFile(target.Path, O_RDWR, target.Info);
    if (!target.Existing.Valid()) RaiseCreateError(fileName);
  }
  const std::size_t slash = target.Path.rfind('/');
  target.Folder = FolderOf(target.Path);
  target.Base = slash == std::string::npos ? target.Path : target.Path.substr(slash + 1);
  return target;
}

// The name of the temporary file that attempt `attempt` of a save of the file `base` by
// process `pid` writes beside it.
std::string TemporaryName(const std::string& base, long long pid, long long attempt) {
  return "." + base + "." + std::to_string(pid) + "." + std::to_string(attempt) + ".tmp";
}

// The process whose save of the file `base` made the temporary file `name`, or 0 when `name`
// is spelt otherwise than a save spells it.
pid_t SaverOf(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  const std::string suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return 0;
  const char* const first = name.data() + prefix.size();
  const char* const last = name.data() + name.size() - suffix.size();
  long long pid = 0;
  long long attempt = 0;
  const auto [pidEnd, pidError] = std::from_chars(first, last, pid);
  if (pidError != std::errc() || pidEnd == last || *pidEnd != '.') return 0;
  const auto [attemptEnd, attemptError] = std::from_chars(pidEnd + 1, last, attempt);
  if (attemptError != std::errc() || attemptEnd != last) return 0;
  if (pid <= 0 || pid > std::numeric_limits<pid_t>::max() || attempt < 0) return 0;
  // No sign and no leading zero, as a save writes them.
  if (TemporaryName(base, pid, attempt) != name) return 0;
  return static_cast<pid_t>(pid);
}

// Removes the temporary files that saves of the file `base` left in `folder` when their
// process was ended midway (killed, or the machine went down): only names a save makes, only
// regular files, and only where that process no longer runs; a process this one may not
// signal counts as running. A save that is still going on elsewhere (a folder shared with
// another machine) and loses its file this way fails at its rename and keeps the old content.
void RemoveStaleTemporaryFiles(const std::string& folder, const std::string& base) {
  struct TCloseFolder {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, TCloseFolder> dir(::opendir(folder.c_str()));
  if (dir == nullptr) return;
  while (const dirent* entry = ::readdir(dir.get())) {
    const pid_t saver = SaverOf(entry->d_name, base);
    if (saver == 0 || ::kill(saver, 0) == 0 || errno != ESRCH) continue;
    struct stat info {};
    if (::fstatat(::dirfd(dir.get()), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode))
      ::unlinkat(::dirfd(dir.get()), entry->d_name, 0);
  }
}

// The fresh file beside the target that a save writes before it takes the target's place;
// removed again on every path on which it does not.
class TTemporaryFile {
 public:
  // Invalid when the folder takes no new file.
  explicit TTemporaryFile(const TSaveTarget& target) {
    for (int attempt = 0; attempt < 1000; ++attempt) {
      FName = target.Folder + "/" + TemporaryName(target.Base, ::getpid(), attempt);
      // 0666 lets the process's umask decide, as for any newly created file.
      FFile = TFileDescriptor(::open(FName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (FFile.Valid()) return;
      if (errno != EEXIST) break;
    }
    FName.clear();
  }
  ~TTemporaryFile() {
    if (!FName.empty()) ::unlink(FName.c_str());
  }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  bool Valid() const { return !FName.empty(); }
  int Get() const { return FFile.Get(); }
  const std::string& Name() const { return FName; }
  bool Close() { return FFile.Close(); }
  // The file has taken the target's place: nothing to remove any more.
  void Release() { FName.clear(); }

 private:
  std::string FName;
  TFileDescriptor FFile;
};

// Puts the finished temporary file in the target's place. The name is looked at once more
// first, so that something other than a regular file put there since is not replaced.
void ReplaceTarget(TTemporaryFile& temp, const TSaveTarget& target, const std::string& fileName) {
  struct stat now {};
  if (::lstat(target.Path.c_str(), &now) == 0 ? !S_ISREG(now.st_mode) : errno != ENOENT)
    RaiseCreateError(fileName);
  if (::rename(temp.Name().c_str(), target.Path.c_str()) != 0) RaiseCreateError(fileName);
  temp.Release();
}

// The rename is durable only once the folder itself is on disk. The new content is already in
// place, so a folder that cannot be synced (some file systems refuse) is no failure.
void SyncFolder(const std::string& folder) {
  const TFileDescriptor file(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (file.Valid()) ::fsync(file.Get());
}

// Overwrites the existing file in place with `text`. Used only where the folder takes no new
// file but the file itself may be written; should that fail, the old bytes are put back. Only
// the old bytes a failure can cost are kept: those the text covers, and those that cutting the
// file to the text's length drops, these as far as a load reads (a longer file is none the game
// wrote, and is given back that far).
void OverwriteInPlace(const TSaveTarget& target, const std::string& text) {
  const int fd = target.Existing.Get();
  std::string old;
  if (!ReadAtMost(fd, std::max(text.size(), TStringList::MaxLoadBytes), old)) RaiseWriteError();
  bool cut = false;
  if (::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, text)) {
    if (::ftruncate(fd, static_cast<off_t>(text.size())) == 0) {
      if (::fsync(fd) == 0) return;
      cut = true;
    }
  }
  for (std::size_t done = 0; done < old.size();) {
    const ssize_t put =
        ::pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  // The old length too: a longer text made the file grow, a cut made it shrink.
  const off_t length = cut ? static_cast<off_t>(old.size()) : target.Info.st_size;
  if (::ftruncate(fd, length) == 0) ::fsync(fd);
  RaiseWriteError();
}

}  // namespace

void TStringList::LoadFromFile(const std::string& fileName) {
  struct stat info {};
  const TFileDescriptor file = OpenRegularFile(fileName, O_RDONLY, info);
  if (!file.Valid()) RaiseOpenError(fileName);
  std::string bytes;
  if (!ReadAtMost(file.Get(), MaxLoadBytes, bytes)) RaiseReadError();
  SetText(bytes);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  // The new content goes to a fresh file beside the target and replaces it by rename only
  // once it is completely on disk, so a failed save never costs the previous content.
  const TSaveTarget target = FindSaveTarget(fileName);
  const std::string text = Text();
  RemoveStaleTemporaryFiles(target.Folder, target.Base);
  TTemporaryFile temp(target);
  if (!temp.Valid()) {
    // A folder that takes no new file still lets a writable file be written in place.
    if (!target.Existing.Valid()) RaiseCreateError(fileName);
    return OverwriteInPlace(target, text);
  }
  if (target.Existing.Valid() && ::fchmod(temp.Get(), target.Info.st_mode & 07777) != 0)
    RaiseCreateError(fileName);
  if (!WriteAll(temp.Get(), text) || ::fsync(temp.Get()) != 0 || !temp.Close()) RaiseWriteError();
  ReplaceTarget(temp, target, fileName);
  SyncFolder(target.Folder);
}
