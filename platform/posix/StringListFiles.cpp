// The POSIX calls of the string list's file access (FileIO.h); the loads and saves made of them
// are platform/FileIO.cpp.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <string>

#include "platform/FileIO.h"

namespace FileIO {

namespace {

// The system's call again as long as a signal interrupts it.
template <class Call>
long Retried(Call call) {
  for (;;) {
    const long result = static_cast<long>(call());
    if (result >= 0 || errno != EINTR) return result;
  }
}

TFileInfo InfoOf(const struct stat& info) {
  TFileInfo file;
  file.Size = static_cast<std::uint64_t>(info.st_size);
  file.Links = static_cast<std::uint32_t>(info.st_nlink);
  file.Mode = static_cast<std::uint32_t>(info.st_mode & 07777);
  file.Owner = static_cast<std::uint32_t>(info.st_uid);
  file.Group = static_cast<std::uint32_t>(info.st_gid);
  return file;
}

// Whether the link `link`, found in `folder`, may be followed: in a folder that anyone may write
// into and whose entries only their owners may remove (the sticky bit, as /tmp), another user
// could have put it there to lead the game's file anywhere; only the user's own links and the
// folder owner's are followed there. Linux's protected_symlinks rule, kept whatever the
// machine's setting.
bool MayFollow(const std::string& folder, const struct stat& link) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return false;
  const bool shared = (info.st_mode & S_ISVTX) != 0 && (info.st_mode & S_IWOTH) != 0;
  return !shared || link.st_uid == ::geteuid() || link.st_uid == info.st_uid;
}

std::string WorkingFolder() {
  std::string path(256, '\0');
  while (::getcwd(path.data(), path.size()) == nullptr) {
    if (errno != ERANGE) return {};
    path.resize(path.size() * 2);
  }
  path.resize(std::strlen(path.c_str()));
  return path;
}

// Splits `path` at its slashes into `parts`, in order, before what is there or after it.
void AddParts(const std::string& path, std::deque<std::string>& parts, bool front) {
  std::deque<std::string> found;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t slash = std::min(path.find('/', start), path.size());
    if (slash > start) found.push_back(path.substr(start, slash - start));
    start = slash + 1;
  }
  if (front)
    parts.insert(parts.begin(), found.begin(), found.end());
  else
    parts.insert(parts.end(), found.begin(), found.end());
}

}  // namespace

long SystemWrite(TFile fd, const void* data, std::size_t size) {
  return Retried([&] { return ::write(fd, data, size); });
}

long ReadAt(TFile fd, std::uint64_t offset, void* data, std::size_t size) {
  return Retried([&] { return ::pread(fd, data, size, static_cast<off_t>(offset)); });
}

long WriteAt(TFile fd, std::uint64_t offset, const void* data, std::size_t size) {
  return Retried([&] { return ::pwrite(fd, data, size, static_cast<off_t>(offset)); });
}

bool Rewind(TFile fd) {
  return ::lseek(fd, 0, SEEK_SET) == 0;
}

bool SetLength(TFile fd, std::uint64_t length) {
  return ::ftruncate(fd, static_cast<off_t>(length)) == 0;
}

bool Sync(TFile fd) {
  return ::fsync(fd) == 0;
}

bool CloseFile(TFile fd) {
  return ::close(fd) == 0;
}

TEntryKind Lookup(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0)
    return errno == ENOENT ? TEntryKind::ekMissing : TEntryKind::ekUnknown;
  if (S_ISLNK(info.st_mode)) return TEntryKind::ekLink;
  return S_ISREG(info.st_mode) ? TEntryKind::ekRegular : TEntryKind::ekOther;
}

// The name is looked at first and opened only when it is a regular file: opening a device can
// act on it, and opening a pipe waits for its other end. Should the name become one of them
// between the look and the open, the open does not wait either, and what was opened is looked
// at again.
TOpened OpenRegular(const std::string& path, TAccess access, TFile& file, TFileInfo& info) {
  struct stat seen {};
  if (::stat(path.c_str(), &seen) != 0) return TOpened::opFailed;
  if (!S_ISREG(seen.st_mode)) return TOpened::opNotRegular;
  const int mode = access == TAccess::acRead ? O_RDONLY : O_RDWR;
  const int fd = ::open(path.c_str(), mode | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return TOpened::opFailed;
  if (::fstat(fd, &seen) != 0 || !S_ISREG(seen.st_mode)) {
    ::close(fd);
    return TOpened::opNotRegular;
  }
  // Reads and writes of a regular file never wait; the descriptor goes back to the usual mode.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(fd);
    errno = error;
    return TOpened::opFailed;
  }
  file = fd;
  info = InfoOf(seen);
  return TOpened::opFile;
}

// realpath's walk, one part at a time, so that every link on the way is checked before it is
// followed.
bool ResolveLinks(const std::string& path, std::string& resolved) {
  std::string done = path.starts_with('/') ? std::string() : WorkingFolder();
  if (!path.starts_with('/') && done.empty()) return false;
  if (done == "/") done.clear();
  std::deque<std::string> rest;
  AddParts(path, rest, false);
  int links = 0;
  while (!rest.empty()) {
    const std::string part = std::move(rest.front());
    rest.pop_front();
    if (part == ".") continue;
    if (part == "..") {
      done.erase(std::min(done.rfind('/'), done.size()));
      continue;
    }
    const std::string next = done + "/" + part;
    struct stat info {};
    if (::lstat(next.c_str(), &info) != 0) return false;
    if (!S_ISLNK(info.st_mode)) {
      done = next;
      continue;
    }
    if (++links > 40) {
      errno = ELOOP;
      return false;
    }
    if (!MayFollow(done.empty() ? "/" : done, info)) {
      errno = EACCES;
      return false;
    }
    std::string target(static_cast<std::size_t>(info.st_size) + 1, '\0');
    const ssize_t length = ::readlink(next.c_str(), target.data(), target.size());
    if (length < 0) return false;
    if (static_cast<std::size_t>(length) >= target.size()) {
      // The link changed under the walk: it is read again.
      rest.push_front(part);
      --links;
      continue;
    }
    target.resize(static_cast<std::size_t>(length));
    if (target.starts_with('/')) done.clear();
    AddParts(target, rest, true);
  }
  resolved = done.empty() ? "/" : done;
  return true;
}

TCreated CreateNew(const std::string& path, const TFileInfo*, TFile& file) {
  // 0666 lets the process's umask decide, as for any newly created file.
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd >= 0) {
    file = fd;
    return TCreated::crFile;
  }
  return errno == EEXIST ? TCreated::crExists : TCreated::crFailed;
}

bool TakeOver(TFile fd, const TFileInfo& like) {
  struct stat now {};
  if (::fstat(fd, &now) != 0) return false;
  // Changing the owner drops the set-id bits, so the bits come after it.
  if ((now.st_uid != like.Owner || now.st_gid != like.Group) &&
      ::fchown(fd, static_cast<uid_t>(like.Owner), static_cast<gid_t>(like.Group)) != 0)
    return false;
  return ::fchmod(fd, static_cast<mode_t>(like.Mode)) == 0;
}

bool Replace(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return false;
  // The rename is durable only once the folder itself is on disk. The new content is already in
  // place, so a folder that cannot be synced (some file systems refuse) is no failure.
  const int folder = ::open(FolderOf(to).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder >= 0) {
    ::fsync(folder);
    ::close(folder);
  }
  return true;
}

bool RemoveFile(const std::string& path) {
  return ::unlink(path.c_str()) == 0;
}

void ForEachEntry(const std::string& folder, const std::string& prefix, const std::string& suffix,
                  const std::function<void(const std::string& name, bool regular)>& entry) {
  struct TCloseFolder {
    void operator()(DIR* dir) const { ::closedir(dir); }
  };
  const std::unique_ptr<DIR, TCloseFolder> dir(::opendir(folder.c_str()));
  if (dir == nullptr) return;
  while (const dirent* found = ::readdir(dir.get())) {
    const std::string name = found->d_name;
    if (name.size() < prefix.size() + suffix.size() || !name.starts_with(prefix) ||
        !name.ends_with(suffix))
      continue;
    struct stat info {};
    const bool regular = ::fstatat(::dirfd(dir.get()), found->d_name, &info,
                                   AT_SYMLINK_NOFOLLOW) == 0 &&
                         S_ISREG(info.st_mode);
    entry(name, regular);
  }
}

std::uint64_t ProcessId() {
  return static_cast<std::uint64_t>(::getpid());
}

bool ProcessEnded(std::uint64_t pid) {
  // No process has id 0 (and signalling 0 reaches our own group); past pid_t there is none.
  if (pid == 0 || pid > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
    return false;
  return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string BaseOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string InFolder(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

int LastError() {
  return errno;
}

bool IsDiskFull(int error) {
  return error == ENOSPC || error == EDQUOT;
}

std::string ErrorText(int error) {
  return std::strerror(error);
}

}  // namespace FileIO
