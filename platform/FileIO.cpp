// The string list's loads and saves, the same on every system: a save never costs the previous
// content, whatever fails, and only ever writes a regular file. The calls each system makes in
// its own way are in platform/posix/ and platform/win32/ (StringListFiles.cpp).
#include "platform/FileIO.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "platform/Classes.h"

namespace FileIO {

namespace {
TWriteFunction CurrentWrite = SystemWrite;

// The text a refusal gives when the system said nothing: the name leads to no regular file.
const std::string NotRegular = "not a regular file";

template <class E>
[[noreturn]] void Raise(const std::string& text, const std::string& fileName,
                        const std::string& reason) {
  E error(text);
  error.Detail = fileName + ": " + reason;
  throw error;
}
}  // namespace

TWriteFunction SetWrite(TWriteFunction write) {
  TWriteFunction previous = std::move(CurrentWrite);
  CurrentWrite = write ? std::move(write) : TWriteFunction(SystemWrite);
  return previous;
}

long Write(TFile file, const void* data, std::size_t size) {
  return CurrentWrite(file, data, size);
}

// One raising helper for each file error the list reports, so that each text stands once.
void RaiseOpenError(const std::string& fileName, const std::string& reason) {
  Raise<EFOpenError>("ファイル " + fileName + " は開けません", fileName, reason);
}

void RaiseCreateError(const std::string& fileName, const std::string& reason) {
  Raise<EFCreateError>("ファイル " + fileName + " を作成できません", fileName, reason);
}

void RaiseReadError(const std::string& fileName, const std::string& reason) {
  Raise<EReadError>("ストリームの読み込みエラー", fileName, reason);
}

void RaiseWriteError(const std::string& fileName, const std::string& reason) {
  Raise<EWriteError>("ストリームへの書き込みエラー", fileName, reason);
}

}  // namespace FileIO

namespace {

using namespace FileIO;

std::string LastErrorText() {
  return ErrorText(LastError());
}

// An open file, closed when the scope ends, whichever way.
class TOpenFile {
 public:
  TOpenFile() = default;
  TOpenFile(const TOpenFile&) = delete;
  TOpenFile& operator=(const TOpenFile&) = delete;
  ~TOpenFile() { Close(); }
  void Take(TFile file) {
    Close();
    FFile = file;
    FOpen = true;
  }
  bool Open() const { return FOpen; }
  TFile Get() const { return FFile; }
  // Closes now and reports whether the close succeeded.
  bool Close() { return std::exchange(FOpen, false) && CloseFile(FFile); }

 private:
  TFile FFile{};
  bool FOpen = false;
};

// The name a load or a save works on: the file it leads to, through links; raises the error
// `raise` gives for a link that leads nowhere or may not be followed.
std::string FollowedName(const std::string& fileName,
                         void (*raise)(const std::string&, const std::string&)) {
  std::string path = fileName;
  if (Lookup(fileName) == TEntryKind::ekLink && !ResolveLinks(fileName, path))
    raise(fileName, LastErrorText());
  return path;
}

// Up to `limit` bytes of the open file from its start, into `bytes`; false when reading fails.
bool ReadAtMost(TFile file, std::size_t limit, std::string& bytes) {
  bytes.clear();
  char buffer[4096];
  while (bytes.size() < limit) {
    const std::size_t want = std::min(sizeof buffer, limit - bytes.size());
    const long got = ReadAt(file, bytes.size(), buffer, want);
    if (got < 0) return false;
    if (got == 0) break;
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return true;
}

// What WriteAll gives for a write that went on taking nothing, which the system reports as no
// error at all.
constexpr int NoProgress = -1;

std::string Reason(int error) {
  return error == NoProgress ? "the write made no progress" : ErrorText(error);
}

// Writes all of `bytes` at the file's position through the replaceable write call; 0 when all
// is written, else the system's error or NoProgress.
int WriteAll(TFile file, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const long written = Write(file, bytes.data() + done, bytes.size() - done);
    if (written < 0) return LastError();
    if (written == 0) return NoProgress;
    done += static_cast<std::size_t>(written);
  }
  return 0;
}

// Puts `bytes` back at the start of the file with the system's own write, as far as it goes.
void PutBack(TFile file, const std::string& bytes) {
  for (std::size_t done = 0; done < bytes.size();) {
    const long put = WriteAt(file, done, bytes.data() + done, bytes.size() - done);
    if (put <= 0) return;
    done += static_cast<std::size_t>(put);
  }
}

// Where a save goes: the file the name leads to (through links), its folder and name there,
// and the file already in place, open for reading and writing, if there is one.
struct TSaveTarget {
  std::string Path;
  std::string Folder;
  std::string Base;
  TOpenFile Existing;
  TFileInfo Info;
};

void FindSaveTarget(const std::string& fileName, TSaveTarget& target) {
  switch (Lookup(fileName)) {
    case TEntryKind::ekMissing:
      // No such name: a new file is made.
      target.Path = fileName;
      break;
    case TEntryKind::ekUnknown:
      // A folder on the way that cannot be searched, or some such: refused.
      RaiseCreateError(fileName, LastErrorText());
    default: {
      // The save goes through a link, as opening the name would, and the link stays. A link
      // that leads nowhere is refused: making its target would make a file wherever the link
      // points, outside the game's folder too.
      target.Path = FollowedName(fileName, RaiseCreateError);
      // Refused where creating the file afresh would be refused, and for anything but a
      // regular file; the probe empties nothing.
      TFile file{};
      const TOpened opened = OpenRegular(target.Path, TAccess::acReadWrite, file, target.Info);
      if (opened == TOpened::opNotRegular) RaiseCreateError(fileName, NotRegular);
      if (opened == TOpened::opFailed) RaiseCreateError(fileName, LastErrorText());
      target.Existing.Take(file);
    }
  }
  target.Folder = FolderOf(target.Path);
  target.Base = BaseOf(target.Path);
}

// The name of the temporary file that attempt `attempt` of a save of the file `base` by
// process `pid` writes beside it.
std::string TemporaryName(const std::string& base, std::uint64_t pid, std::uint64_t attempt) {
  return "." + base + "." + std::to_string(pid) + "." + std::to_string(attempt) + ".tmp";
}

// The process whose save of the file `base` made the temporary file `name`, or 0 when `name`
// is spelt otherwise than a save spells it.
std::uint64_t SaverOf(const std::string& name, const std::string& base) {
  const std::string prefix = "." + base + ".";
  const std::string suffix = ".tmp";
  if (name.size() <= prefix.size() + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return 0;
  const char* const first = name.data() + prefix.size();
  const char* const last = name.data() + name.size() - suffix.size();
  std::uint64_t pid = 0;
  std::uint64_t attempt = 0;
  const auto [pidEnd, pidError] = std::from_chars(first, last, pid);
  if (pidError != std::errc() || pidEnd == last || *pidEnd != '.') return 0;
  const auto [attemptEnd, attemptError] = std::from_chars(pidEnd + 1, last, attempt);
  if (attemptError != std::errc() || attemptEnd != last) return 0;
  // No leading zero, as a save writes them.
  if (TemporaryName(base, pid, attempt) != name) return 0;
  return pid;
}

// Removes the temporary files that saves of the file `base` left in `folder` when their
// process was ended midway (killed, or the machine went down): only names a save makes, only
// regular files, and only where that process no longer runs. A save that is still going on
// elsewhere (a folder shared with another machine) and loses its file this way fails at its
// rename and keeps the old content.
void RemoveStaleTemporaryFiles(const std::string& folder, const std::string& base) {
  ForEachEntry(folder, "." + base + ".", ".tmp", [&](const std::string& name, bool regular) {
    const std::uint64_t saver = SaverOf(name, base);
    if (regular && saver != 0 && ProcessEnded(saver)) RemoveFile(InFolder(folder, name));
  });
}

// The fresh file beside the target that a save writes before it takes the target's place;
// removed again on every path on which it does not.
class TTemporaryFile {
 public:
  // Invalid when the folder takes no new file; Error() then says why.
  explicit TTemporaryFile(const TSaveTarget& target) {
    const TFileInfo* like = target.Existing.Open() ? &target.Info : nullptr;
    for (std::uint64_t attempt = 0; attempt < 1000; ++attempt) {
      FName = InFolder(target.Folder, TemporaryName(target.Base, ProcessId(), attempt));
      TFile file{};
      const TCreated created = CreateNew(FName, like, file);
      if (created == TCreated::crFile) {
        FFile.Take(file);
        return;
      }
      FError = LastError();
      if (created == TCreated::crFailed) break;
    }
    FName.clear();
  }
  ~TTemporaryFile() { Remove(); }
  TTemporaryFile(const TTemporaryFile&) = delete;
  TTemporaryFile& operator=(const TTemporaryFile&) = delete;

  bool Valid() const { return !FName.empty(); }
  TFile Get() const { return FFile.Get(); }
  const std::string& Name() const { return FName; }
  int Error() const { return FError; }
  bool Close() { return FFile.Close(); }
  // Closed and removed now (a system may remove no file that is still open).
  void Remove() {
    FFile.Close();
    if (!FName.empty()) RemoveFile(FName);
    FName.clear();
  }
  // The file has taken the target's place: nothing to remove any more.
  void Release() { FName.clear(); }

 private:
  std::string FName;
  TOpenFile FFile;
  int FError = 0;
};

// Puts the finished temporary file in the target's place. The name is looked at once more
// first, so that something other than a regular file put there since is not replaced.
void ReplaceTarget(TTemporaryFile& temp, const TSaveTarget& target, const std::string& fileName) {
  const TEntryKind now = Lookup(target.Path);
  if (now == TEntryKind::ekUnknown) RaiseCreateError(fileName, LastErrorText());
  if (now != TEntryKind::ekRegular && now != TEntryKind::ekMissing)
    RaiseCreateError(fileName, NotRegular);
  if (!Replace(temp.Name(), target.Path)) RaiseCreateError(fileName, LastErrorText());
  temp.Release();
}

// Overwrites the existing file in place with `text`; should that fail, the old bytes are put
// back. Only the old bytes a failure can cost are kept: those the text covers, and those that
// cutting the file to the text's length drops, these as far as a load reads (a longer file is
// none the game wrote, and is given back that far).
void OverwriteInPlace(const TSaveTarget& target, const std::string& text,
                      const std::string& fileName) {
  const TFile file = target.Existing.Get();
  std::string old;
  if (!ReadAtMost(file, std::max(text.size(), TStringList::MaxLoadBytes), old))
    RaiseWriteError(fileName, LastErrorText());
  bool cut = false;
  int error = Rewind(file) ? WriteAll(file, text) : LastError();
  if (error == 0) {
    if (SetLength(file, text.size())) {
      if (Sync(file)) return;
      cut = true;
    }
    error = LastError();
  }
  const std::string reason = Reason(error);
  PutBack(file, old);
  // The old length too: a longer text made the file grow, a cut made it shrink.
  if (SetLength(file, cut ? old.size() : target.Info.Size)) Sync(file);
  RaiseWriteError(fileName, reason);
}

}  // namespace

void TStringList::LoadFromFile(const std::string& fileName) {
  const std::string path = FollowedName(fileName, RaiseOpenError);
  TFile opened{};
  TFileInfo info;
  switch (OpenRegular(path, TAccess::acRead, opened, info)) {
    case TOpened::opNotRegular:
      RaiseOpenError(fileName, NotRegular);
    case TOpened::opFailed:
      RaiseOpenError(fileName, LastErrorText());
    case TOpened::opFile:
      break;
  }
  TOpenFile file;
  file.Take(opened);
  std::string bytes;
  if (!ReadAtMost(file.Get(), MaxLoadBytes, bytes)) RaiseReadError(fileName, LastErrorText());
  SetText(bytes);
}

void TStringList::SaveToFile(const std::string& fileName) const {
  // The new content goes to a fresh file beside the target and replaces it only once it is
  // completely on disk, so a failed save never costs the previous content.
  TSaveTarget target;
  FindSaveTarget(fileName, target);
  const std::string text = Text();
  RemoveStaleTemporaryFiles(target.Folder, target.Base);
  // A file with other names too is written in place, so that every name goes on showing it.
  if (target.Existing.Open() && target.Info.Links > 1)
    return OverwriteInPlace(target, text, fileName);
  TTemporaryFile temp(target);
  if (!temp.Valid()) {
    // A folder that takes no new file still lets a writable file be written in place.
    if (!target.Existing.Open()) RaiseCreateError(fileName, ErrorText(temp.Error()));
    return OverwriteInPlace(target, text, fileName);
  }
  // A new file that cannot have the old one's owner and group would hand it to another user:
  // the old one is written in place instead.
  if (target.Existing.Open() && !TakeOver(temp.Get(), target.Info)) {
    temp.Remove();
    return OverwriteInPlace(target, text, fileName);
  }
  int error = WriteAll(temp.Get(), text);
  if (error == 0 && !(Sync(temp.Get()) && temp.Close())) error = LastError();
  if (error != 0) {
    // No room for a second copy: the level fits in the space the old file already has.
    if (IsDiskFull(error) && target.Existing.Open()) {
      temp.Remove();
      return OverwriteInPlace(target, text, fileName);
    }
    RaiseWriteError(fileName, Reason(error));
  }
  // Windows moves no file over one that is held open.
  target.Existing.Close();
  ReplaceTarget(temp, target, fileName);
}
