#pragma once
// One input of the high-score file's load and save on a real folder: the bytes choose what the
// folder holds ("Lank.dat" and a few other names as regular files, read-only files, files far
// beyond the read limit, links, links to nothing or to a device, pipes, folders, sockets and
// temporary files of saves whose process ended or still runs); then the file is loaded, saved
// and loaded again through the string list. Returns what went wrong, or "" when every rule held.
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <system_error>

#include "platform/Classes.h"

namespace lankdat_folder {

namespace fs = std::filesystem;

// Hands out the input's bytes; zeros once they are used up.
class TBytes {
 public:
  TBytes(const std::uint8_t* data, std::size_t size) : FData(data), FSize(size) {}
  bool Left() const { return FAt < FSize; }
  std::uint8_t Next() { return FAt < FSize ? FData[FAt++] : 0; }
  std::string Take(std::size_t count) {
    std::string bytes;
    while (bytes.size() < count && Left()) bytes.push_back(static_cast<char>(Next()));
    return bytes;
  }

 private:
  const std::uint8_t* FData;
  std::size_t FSize;
  std::size_t FAt = 0;
};

// A process id no process can have (beyond the largest the system hands out).
constexpr const char* EndedProcessName = "99999999";

const char* const Names[] = {"Lank.dat", "a", "b", "c"};
// "device" stands for a character device outside the folder (see Device()).
const char* const LinkTargets[] = {"Lank.dat", "a", "b", "c", "missing", "device", "a/x"};

inline const fs::path& Workspace();

// The character device that links may lead to. The super-user gets a node of its own beside
// the folder, so that a save that went wrong could never replace one of the machine's; anyone
// else may use /dev/null, which they cannot replace.
inline fs::path Device() {
  static const fs::path device = [] {
    const fs::path own = Workspace() / "null";
    if (::geteuid() != 0) return fs::path("/dev/null");
    if (::mknod(own.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) return own;
    return Workspace() / "no-device";  // where nodes cannot be made: a link to nothing
  }();
  return device;
}

// Kind, inode and, for a regular file, mode, size and first bytes; a link's text.
inline std::string Describe(const fs::path& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  std::string kind;
  if (S_ISREG(info.st_mode)) {
    std::ifstream in(path, std::ios::binary);
    std::string head(256, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    kind = "file " + std::to_string(info.st_mode & 07777) + " " + std::to_string(info.st_size) +
           " '" + head + "'";
  } else if (S_ISLNK(info.st_mode)) {
    kind = "link " + fs::read_symlink(path).string();
  } else if (S_ISDIR(info.st_mode)) {
    kind = "folder";
  } else if (S_ISFIFO(info.st_mode)) {
    kind = "pipe";
  } else if (S_ISSOCK(info.st_mode)) {
    kind = "socket";
  } else if (S_ISCHR(info.st_mode)) {
    kind = "device " + std::to_string(info.st_rdev);
  } else {
    kind = "other";
  }
  return kind + " " + std::to_string(info.st_ino);
}

// Everything in the folder (and in folders in it; links are not followed), and the device.
using TSnapshot = std::map<std::string, std::string>;
inline TSnapshot Snapshot(const fs::path& folder) {
  TSnapshot entries;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    entries[entry.path().lexically_relative(folder).string()] = Describe(entry.path());
  entries["device"] = Describe(Device());
  return entries;
}

inline bool MakeSocket(const fs::path& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.string().size() >= sizeof address.sun_path) return false;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", path.c_str());
  const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

inline void MakeEntry(const fs::path& folder, TBytes& bytes) {
  const fs::path path = folder / Names[bytes.Next() % 4];
  std::error_code error;
  if (fs::symlink_status(path, error).type() != fs::file_type::not_found) return;
  const std::uint8_t kind = bytes.Next();
  switch (kind % 9) {
    case 0:
    case 1:
    case 2: {
      std::ofstream(path, std::ios::binary) << bytes.Take(bytes.Next() % 16);
      if (kind % 9 == 1) ::chmod(path.c_str(), 0444);
      // Just short of the read limit, just past it, or far beyond it (holes read as NUL).
      if (kind % 9 == 2) {
        const std::uint8_t size = bytes.Next();
        const off_t limit = static_cast<off_t>(TStringList::MaxLoadBytes);
        (void)::truncate(path.c_str(), size == 255 ? off_t{1} << 30 : limit - 128 + size);
      }
      break;
    }
    case 3:
    case 4: {
      const std::string target = LinkTargets[bytes.Next() % 7];
      fs::create_symlink(target == "device" ? Device() : fs::path(target), path);
      break;
    }
    case 5:
      ::mkfifo(path.c_str(), 0666);
      break;
    case 6:
      fs::create_directory(path);
      std::ofstream(path / "x", std::ios::binary) << bytes.Take(bytes.Next() % 8);
      break;
    case 7:
      MakeSocket(path);
      break;
    case 8: {
      // A temporary file of an earlier save of one of the names, by a process that has ended
      // or by this one, which still runs.
      const std::string name =
          "." + path.filename().string() + "." +
          ((bytes.Next() & 1) != 0 ? std::string(EndedProcessName) : std::to_string(::getpid())) +
          "." + std::to_string(bytes.Next() % 3) + ".tmp";
      std::ofstream(folder / name, std::ios::binary) << "9\r\n";
      break;
    }
  }
}

// What a load of a regular file must give: its lines within the read limit.
inline std::string ExpectedLines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string bytes(TStringList::MaxLoadBytes, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  TStringList list;
  list.SetText(bytes);
  return list.Text();
}

inline std::string CheckLoad(const fs::path& folder) {
  const fs::path name = folder / "Lank.dat";
  struct stat info {};
  const bool readable = ::stat(name.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
                        ::access(name.c_str(), R_OK) == 0;
  TStringList list;
  try {
    list.LoadFromFile(name);
  } catch (const EFOpenError& error) {
    if (readable) return "a readable regular file was refused";
    if (error.Message != "ファイル " + name.string() + " は開けません") return "wrong open error";
    return "";
  } catch (const std::exception& error) {
    return std::string("load raised ") + error.what();
  }
  if (!readable) return "loaded something that is not a readable regular file";
  if (list.Text() != ExpectedLines(name)) return "lines differ from the file's within the limit";
  return "";
}

// Where a save of "Lank.dat" must go, or "" when it must be refused.
inline std::string SaveTarget(const fs::path& folder) {
  const fs::path name = folder / "Lank.dat";
  struct stat info {};
  if (::lstat(name.c_str(), &info) != 0) return name;
  std::string target = name;
  if (S_ISLNK(info.st_mode)) {
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(name.c_str(), nullptr),
                                                               &std::free);
    if (resolved == nullptr) return "";
    target = resolved.get();
  }
  if (::stat(target.c_str(), &info) != 0 || !S_ISREG(info.st_mode) ||
      ::access(target.c_str(), W_OK) != 0)
    return "";
  return target;
}

inline std::string CheckSave(const fs::path& folder, int level) {
  const TSnapshot before = Snapshot(folder);
  const std::string target = SaveTarget(folder);
  const std::string text = std::to_string(level) + "\r\n";
  TStringList list;
  list.Add(std::to_string(level));
  try {
    list.SaveToFile(folder / "Lank.dat");
  } catch (const EFCreateError&) {
    if (!target.empty()) return "a save to a writable regular file was refused";
    if (Snapshot(folder) != before) return "a refused save changed the folder";
    return "";
  } catch (const std::exception& error) {
    return std::string("save raised ") + error.what();
  }
  if (target.empty()) return "saved where it must be refused";
  if (Describe(target).find("file") != 0) return "the target is no regular file after the save";
  std::ifstream in(target, std::ios::binary);
  std::string saved(text.size() + 1, '\0');
  in.read(saved.data(), static_cast<std::streamsize>(saved.size()));
  saved.resize(static_cast<std::size_t>(in.gcount()));
  if (saved != text) return "the target does not hold the saved text";

  // Nothing else changed, but for the temporary files of earlier saves of the target whose
  // process ended: those are gone.
  const fs::path targetPath(target);
  const std::string targetKey = targetPath.lexically_relative(fs::canonical(folder)).string();
  const std::string stalePrefix =
      "." + targetPath.filename().string() + "." + EndedProcessName + ".";
  const fs::path targetFolder = targetPath.parent_path().lexically_relative(fs::canonical(folder));
  TSnapshot after = Snapshot(folder);
  TSnapshot expected = before;
  for (auto it = expected.begin(); it != expected.end();) {
    const fs::path entry(it->first);
    const bool stale = entry.parent_path() == (targetFolder == "." ? fs::path() : targetFolder) &&
                       entry.filename().string().starts_with(stalePrefix) &&
                       it->second.starts_with("file");
    it = stale ? expected.erase(it) : std::next(it);
  }
  expected[targetKey] = after[targetKey];
  if (after != expected) return "a save changed more than its file and stale temporary files";

  TStringList again;
  again.LoadFromFile(folder / "Lank.dat");
  if (again.Text() != text) return "the saved level does not read back";
  return "";
}

// A folder of its own for this process, on a memory file system where there is one (the saves
// sync their files, which costs a disk write each), removed when the process ends.
inline const fs::path& Workspace() {
  static const struct TWorkspace {
    fs::path Path;
    TWorkspace() {
      const char* base = fs::is_directory("/dev/shm") ? "/dev/shm" : "/tmp";
      std::string pattern = std::string(base) + "/zelvrand-fuzz-XXXXXX";
      if (::mkdtemp(pattern.data()) != nullptr) Path = pattern;
    }
    ~TWorkspace() {
      std::error_code ignored;
      if (!Path.empty()) fs::remove_all(Path, ignored);
    }
  } workspace;
  return workspace.Path;
}

}  // namespace lankdat_folder

inline std::string CheckLankDatFolder(const std::uint8_t* data, std::size_t size) {
  namespace lf = lankdat_folder;
  if (lf::Workspace().empty()) return "no workspace";
  const lf::fs::path folder = lf::Workspace() / "case";
  std::error_code ignored;
  lf::fs::remove_all(folder, ignored);
  lf::fs::create_directory(folder);
  lf::TBytes bytes(data, size);
  const int level = bytes.Next();
  for (int entry = 0; entry < 6 && bytes.Left(); ++entry) lf::MakeEntry(folder, bytes);
  std::string fault = lf::CheckLoad(folder);
  if (fault.empty()) fault = lf::CheckSave(folder, level);
  lf::fs::remove_all(folder, ignored);
  return fault;
}
