#pragma once
// The component tree (owner, owned components, designing state, after-load step) and the
// string list with the file errors of the window class library.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "platform/System.h"

// A component owned by another is destroyed with it, the last created first.
class TComponent {
 public:
  explicit TComponent(TComponent* owner);
  virtual ~TComponent();
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  TComponent* Owner() const { return FOwner; }
  int ComponentCount() const { return static_cast<int>(FComponents.size()); }
  TComponent* Components(int index) const { return FComponents[index]; }

  // True for a component placed in the form designer; it takes the state over from its owner.
  bool Designing() const { return FDesigning; }
  // Marks this component (and what it owns from now on) as being designed.
  void SetDesigning(bool designing) { FDesigning = designing; }

  // Runs once the owner's stored settings are all read, in form order.
  virtual void Loaded() {}

  std::string Name;

 private:
  TComponent* FOwner;
  std::vector<TComponent*> FComponents;
  bool FDesigning = false;
};

class EStringListError : public Exception {
  using Exception::Exception;
};
class EStreamError : public Exception {
 public:
  using Exception::Exception;
  // The file's name and why it failed, as the system said it ("Lank.dat: Permission denied"),
  // for a line on standard error; the boxes show the message alone.
  std::string Detail;
};
class EFOpenError : public EStreamError {
  using EStreamError::EStreamError;
};
class EFCreateError : public EStreamError {
  using EStreamError::EStreamError;
};
class EWriteError : public EStreamError {
  using EStreamError::EStreamError;
};
class EReadError : public EStreamError {
  using EStreamError::EStreamError;
};

// An ordered list of text lines, as the window class library's string list.
class TStringList {
 public:
  int Count() const { return static_cast<int>(FLines.size()); }
  // Line `index`; raises EStringListError "リストのインデックスが範囲を超えています (index)"
  // outside.
  const std::string& Get(int index) const;
  // Replaces line `index`; the same error outside the list.
  void Put(int index, std::string text);
  // Appends a line and returns its index.
  int Add(std::string text);
  void Clear() { FLines.clear(); }

  // The most bytes LoadFromFile reads: far more than any file the game writes (3 to 5 bytes)
  // or a best level typed by hand, and still little to hold in memory.
  static constexpr std::size_t MaxLoadBytes = 64 * 1024;

  // Replaces the list with the file's lines: the text ends at the first NUL; lines break at
  // CR LF, lone CR and lone LF; a last line without a break counts. Only the first
  // MaxLoadBytes bytes are read: a longer file reads as if it ended there. Raises EFOpenError
  // for a missing or unreadable name and for anything but a regular file (after links): a
  // pipe, a device, a socket or a folder is never read and never waited for, and a link that
  // may not be followed is refused as a save refuses it. Raises EReadError when reading fails.
  void LoadFromFile(const std::string& fileName);
  // Writes every line followed by CR LF, through a link to the file it names. Raises
  // EFCreateError or EWriteError; the previous content of the file survives any failure. Only
  // a regular file is written or replaced: a pipe, a device, a socket, a folder or a link
  // that leads to one of them or to nothing is refused with EFCreateError and left untouched,
  // and so is a link that may not be followed (another user's, in a folder such as /tmp).
  // The new content replaces the file whole, unless only writing it in place keeps what the
  // file is: another name for it (a hard link), an owner or group the new file could not get;
  // or unless the disk has no room for a new file. Temporary files that saves ended midway
  // left beside the file are removed.
  void SaveToFile(const std::string& fileName) const;

  // The same splitting as LoadFromFile, on bytes already in memory.
  void SetText(const std::string& bytes);
  // Every line followed by CR LF.
  std::string Text() const;

 private:
  std::vector<std::string> FLines;
};
