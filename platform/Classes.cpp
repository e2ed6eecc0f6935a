#include "platform/Classes.h"

#include <algorithm>

TComponent::TComponent(TComponent* owner) : FOwner(owner) {
  if (owner != nullptr) {
    FDesigning = owner->FDesigning;
    owner->FComponents.push_back(this);
  }
}

TComponent::~TComponent() {
  // Owned components go first, the most recently created first.
  while (!FComponents.empty()) {
    TComponent* last = FComponents.back();
    delete last;  // its destructor takes it out of FComponents
  }
  if (FOwner != nullptr) {
    auto& siblings = FOwner->FComponents;
    auto it = std::find(siblings.begin(), siblings.end(), this);
    if (it != siblings.end()) siblings.erase(it);
  }
}

// ---------------------------------------------------------------------------------------------
// TStringList

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/FileIO.h"

namespace FileIO {

namespace {
long DefaultWrite(int fd, const void* data, std::size_t size) {
  return static_cast<long>(::write(fd, data, size));
}
}  // namespace

TWriteFunction Write = DefaultWrite;

void ResetWrite() {
  Write = DefaultWrite;
}

}  // namespace FileIO

namespace {

[[noreturn]] void RaiseIndexError(int index) {
  throw EStringListError("リストのインデックスが範囲を超えています (" + std::to_string(index) +
                         ")");
}

[[noreturn]] void RaiseOpenError(const std::string& fileName) {
  throw EFOpenError("ファイル " + fileName + " は開けません");
}

[[noreturn]] void RaiseCreateError(const std::string& fileName) {
  throw EFCreateError("ファイル " + fileName + " を作成できません");
}

// Closes the descriptor when the scope ends, whichever way.
class TFileDescriptor {
 public:
  explicit TFileDescriptor(int fd) : FFd(fd) {}
  ~TFileDescriptor() {
    if (FFd >= 0) ::close(FFd);
  }
  TFileDescriptor(const TFileDescriptor&) = delete;
  TFileDescriptor& operator=(const TFileDescriptor&) = delete;
  int Get() const { return FFd; }
  // Closes now and reports whether the close succeeded.
  bool Close() {
    const int fd = FFd;
    FFd = -1;
    return ::close(fd) == 0;
  }

 private:
  int FFd;
};

std::string FolderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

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

}  // namespace

const std::string& TStringList::Get(int index) const {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  return FLines[static_cast<std::size_t>(index)];
}

void TStringList::Put(int index, std::string text) {
  if (index < 0 || index >= Count()) RaiseIndexError(index);
  FLines[static_cast<std::size_t>(index)] = std::move(text);
}

int TStringList::Add(std::string text) {
  FLines.push_back(std::move(text));
  return Count() - 1;
}

int TStringList::IndexOf(const std::string& text) const {
  // The library's lists compare without regard to ASCII case unless told otherwise.
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c; };
  for (std::size_t i = 0; i < FLines.size(); ++i) {
    const std::string& line = FLines[i];
    if (line.size() != text.size()) continue;
    bool same = true;
    for (std::size_t k = 0; k < line.size() && same; ++k)
      same =
          lower(static_cast<unsigned char>(line[k])) == lower(static_cast<unsigned char>(text[k]));
    if (same) return static_cast<int>(i);
  }
  return -1;
}

void TStringList::SetText(const std::string& bytes) {
  FLines.clear();
  const std::size_t end = std::min(bytes.find('\0'), bytes.size());
  std::size_t i = 0;
  while (i < end) {
    const std::size_t start = i;
    while (i < end && bytes[i] != '\r' && bytes[i] != '\n') ++i;
    FLines.emplace_back(bytes, start, i - start);
    // CR LF is one break; a lone CR or a lone LF is one break each.
    if (i < end && bytes[i] == '\r') ++i;
    if (i < end && bytes[i] == '\n') ++i;
  }
}

std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : FLines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

void TStringList::LoadFromFile(const std::string& fileName) {
  TFileDescriptor file(::open(fileName.c_str(), O_RDONLY | O_CLOEXEC));
  if (file.Get() < 0) RaiseOpenError(fileName);
  struct stat info {};
  // A folder opens for reading here but is no file to load.
  if (::fstat(file.Get(), &info) != 0 || S_ISDIR(info.st_mode)) RaiseOpenError(fileName);

  std::string bytes;
  char buffer[4096];
  for (;;) {
    const ssize_t got = ::read(file.Get(), buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) throw EReadError("ストリームの読み込みエラー");
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  SetText(bytes);
}

namespace {

// Overwrites an open file in place with text. Used only where the folder takes no new file but
// the file itself may be written; should the write fail, the old bytes are put back.
void OverwriteInPlace(int fd, const std::string& text) {
  std::string old;
  char buffer[4096];
  for (off_t offset = 0;;) {
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    old.append(buffer, static_cast<std::size_t>(got));
    offset += got;
  }
  if (::lseek(fd, 0, SEEK_SET) == 0 && WriteAll(fd, text) &&
      ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0)
    return;
  for (std::size_t done = 0; done < old.size();) {
    const ssize_t put =
        ::pwrite(fd, old.data() + done, old.size() - done, static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) break;
    done += static_cast<std::size_t>(put);
  }
  if (::ftruncate(fd, static_cast<off_t>(old.size())) == 0) ::fsync(fd);
  throw EWriteError("ストリームへの書き込みエラー");
}

}  // namespace

void TStringList::SaveToFile(const std::string& fileName) const {
  // The new content goes to a fresh file beside the target and replaces it by rename only
  // once it is completely on disk, so a failed save never costs the previous content.
  std::string target = fileName;
  struct stat info {};
  int existingFd = -1;
  if (::lstat(fileName.c_str(), &info) == 0) {
    if (S_ISLNK(info.st_mode)) {
      // Write through a link, as opening the name would, instead of replacing the link.
      char* resolved = ::realpath(fileName.c_str(), nullptr);
      if (resolved != nullptr) {
        target = resolved;
        std::free(resolved);
      }
    }
    if (::stat(target.c_str(), &info) == 0) {
      if (S_ISDIR(info.st_mode)) RaiseCreateError(fileName);
      // Refuse where opening the file for reading and writing would be refused; the probe
      // truncates nothing.
      existingFd = ::open(target.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
      if (existingFd < 0) RaiseCreateError(fileName);
    }
  }
  TFileDescriptor existing(existingFd);
  const std::string text = Text();

  const std::size_t slash = target.rfind('/');
  const std::string folder = FolderOf(target);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  std::string tempName;
  int tempFd = -1;
  for (int attempt = 0; tempFd < 0; ++attempt) {
    tempName = folder + "/." + base + "." + std::to_string(::getpid()) + "." +
               std::to_string(attempt) + ".tmp";
    // 0666 lets the process's umask decide, as for any newly created file.
    tempFd = ::open(tempName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (tempFd >= 0 || (errno == EEXIST && attempt < 1000)) continue;
    // A folder that takes no new file still lets a writable file be written in place.
    if (existing.Get() >= 0) return OverwriteInPlace(existing.Get(), text);
    RaiseCreateError(fileName);
  }
  TFileDescriptor temp(tempFd);
  // Removes the unfinished file on every failure from here on.
  struct TTempRemover {
    const std::string& Name;
    bool Armed = true;
    ~TTempRemover() {
      if (Armed) ::unlink(Name.c_str());
    }
  } remover{tempName};

  if (existing.Get() >= 0 && ::fchmod(temp.Get(), info.st_mode & 07777) != 0)
    RaiseCreateError(fileName);
  if (!WriteAll(temp.Get(), text)) throw EWriteError("ストリームへの書き込みエラー");
  if (::fsync(temp.Get()) != 0 || !temp.Close()) throw EWriteError("ストリームへの書き込みエラー");
  if (::rename(tempName.c_str(), target.c_str()) != 0) RaiseCreateError(fileName);
  remover.Armed = false;

  // The rename is durable only once the folder itself is on disk. The new content is already
  // in place, so a folder that cannot be synced (some file systems refuse) is no failure.
  const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folderFd >= 0) {
    ::fsync(folderFd);
    ::close(folderFd);
  }
}
