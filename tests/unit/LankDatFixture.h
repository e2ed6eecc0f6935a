#pragma once
// The main window made afresh in an empty working folder for each test of "Lank.dat", with
// its message boxes recorded, and what a start-up read or a close request left behind.
#if defined(_WIN32)
#include <process.h>
// The system's header cannot meet the stand-ins'; this one call is declared as Windows has it.
extern "C" __declspec(dllimport) void __stdcall SetLastError(unsigned long error);
#else
#include <unistd.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "FakeDirectInput.h"
#include "FileText.h"
#include "SimHarness.h"
#include "WorkingFolder.h"
#include "game/Unit1.h"
#include "platform/Classes.h"
#include "platform/FileIO.h"
#include "platform/Forms.h"

namespace lankdat {

namespace fs = std::filesystem;

// What one start-up read left behind: the best level and the error box text, if any.
struct TReadOutcome {
  std::uint8_t HighScore = 0;
  std::string Box;
  bool operator==(const TReadOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TReadOutcome& o) {
  return out << "{" << int(o.HighScore) << ", '" << o.Box << "'}";
}

// What one close request left behind: the error box text, if any, and whether the window
// closed (the application was told to end).
struct TCloseOutcome {
  std::string Box;
  bool Closed = false;
  bool operator==(const TCloseOutcome&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const TCloseOutcome& o) {
  return out << "{'" << o.Box << "', " << (o.Closed ? "closed" : "open") << "}";
}

const std::string OpenBox = "ファイル Lank.dat は開けません.";
const std::string IndexBox = "リストのインデックスが範囲を超えています (0)";
const std::string CreateBox = "ファイル Lank.dat を作成できません.";
const std::string WriteBox = "ストリームへの書き込みエラー.";

// Each test runs the main window, made afresh as the program makes it, in an empty working
// folder; message boxes are recorded instead of shown.
class LankDat : public ::testing::Test {
 protected:
  void SetUp() override {
    FWork = std::make_unique<TWorkingFolder>("zelvrand-lankdat");
    FFolder = FWork->Path();

    sim::SetEnvironment("SDL_VIDEODRIVER", "dummy");
    OpenWindow();
  }
  void TearDown() override {
    CloseProgram();
    FileIO::SetWrite({});
    FWork.reset();
  }

  // The program started afresh: a new application and main window, as a later start of the
  // game would make them (a close that failed in an earlier one is forgotten).
  void OpenWindow() {
    CloseProgram();
    FInput = std::make_unique<TFakeDirectInput>();
    FApplication = std::make_unique<TApplication>();
    Application->Initialize();
    Application->Title = "Zelvrand";
    Application->MessageBoxHook = [this](const TMessageBoxRequest& box) { FBoxes.push_back(box); };
    try {
      Application->CreateForm(Form1);
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    ASSERT_NE(Form1, nullptr);
    FBoxes.clear();
  }
  void CloseProgram() {
    FApplication.reset();
    Form1 = nullptr;
    FInput.reset();
  }

  // The window's create handler as the start-up runs it; an error goes to the error box.
  TReadOutcome ReadBestLevel() {
    HighScore = 0;
    FBoxes.clear();
    try {
      Form1->DoCreate();
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    return TReadOutcome{HighScore, TakeErrorBox()};
  }

  // A close request to the window with `highScore` as the best level, no game running. The
  // first close whose save fails keeps the window open; a later one closes it all the same,
  // so tests that try a refused save again start the program afresh first (OpenWindow).
  TCloseOutcome CloseWindow(std::uint8_t highScore) {
    HighScore = highScore;
    Level = 0;
    Playing = false;
    FBoxes.clear();
    try {
      Form1->Close();
    } catch (const std::exception& error) {
      Application->HandleException(error);
    }
    return TCloseOutcome{TakeErrorBox(), Application->Terminated()};
  }

  // The one error box shown, "" when none. More than one box, or a box that is not the
  // application's error box, is described instead, so that it fails the comparison (this also
  // runs in child processes, where a failed expectation would go unseen).
  std::string TakeErrorBox() {
    if (FBoxes.empty()) return "";
    std::string seen;
    for (const TMessageBoxRequest& box : FBoxes) {
      if (!seen.empty()) seen += " | ";
      seen += box.Text;
      if (box.Caption != "Zelvrand" || box.Flags != static_cast<std::uint32_t>(MB_ICONSTOP))
        seen += " [caption '" + box.Caption + "', flags " + std::to_string(box.Flags) + "]";
    }
    return FBoxes.size() == 1 ? seen : std::to_string(FBoxes.size()) + " boxes: " + seen;
  }

  // Names in the working folder (or another), so that a left-over temporary file shows; as
  // UTF-8.
  std::vector<std::string> FolderEntries(const fs::path& folder = {}) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? FFolder : folder)) {
      const std::u8string name = entry.path().filename().u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<TWorkingFolder> FWork;
  fs::path FFolder;
  std::unique_ptr<TFakeDirectInput> FInput;
  std::unique_ptr<TApplication> FApplication;
  std::vector<TMessageBoxRequest> FBoxes;
};

const TCloseOutcome ClosedOutcome{"", true};

// The id of this process, as a save spells it in its temporary file's name.
inline long long ThisProcessId() {
#if defined(_WIN32)
  return ::_getpid();
#else
  return ::getpid();
#endif
}

// Sets the error a full disk leaves, as the system's own write sets it.
inline void SetDiskFullError() {
#if defined(_WIN32)
  ::SetLastError(112);  // ERROR_DISK_FULL
#else
  errno = ENOSPC;
#endif
}

// A write call for FileIO::SetWrite that writes one byte through the system's own write on its
// first call and then finds the disk full; it counts its calls in *calls.
inline FileIO::TWriteFunction DiskFullAfterOneByte(int* calls) {
  FileIO::SetWrite({});
  const FileIO::TWriteFunction system = FileIO::SetWrite({});
  return [system, calls](FileIO::TFile file, const void* data, std::size_t) -> long {
    if ((*calls)++ == 0) return system(file, data, 1);
    SetDiskFullError();
    return -1;
  };
}

}  // namespace lankdat
