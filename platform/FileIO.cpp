// The string list's file access that every system shares: the replaceable write of a save and
// the errors a load or a save reports. The system's own calls are in platform/posix/ and
// platform/win32/ (StringListFiles.cpp).
#include "platform/FileIO.h"

#include <utility>

#include "platform/Classes.h"

namespace FileIO {

namespace {
TWriteFunction CurrentWrite = SystemWrite;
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
void RaiseOpenError(const std::string& fileName) {
  throw EFOpenError("ファイル " + fileName + " は開けません");
}

void RaiseCreateError(const std::string& fileName) {
  throw EFCreateError("ファイル " + fileName + " を作成できません");
}

void RaiseReadError() {
  throw EReadError("ストリームの読み込みエラー");
}

void RaiseWriteError() {
  throw EWriteError("ストリームへの書き込みエラー");
}

}  // namespace FileIO
