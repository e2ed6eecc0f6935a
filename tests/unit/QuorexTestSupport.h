#pragma once
// A TQUOREX on a plain owner over the scripted DirectInput, with its debug log in a folder of
// its own for each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "FakeDirectInput.h"
#include "input/Quorex.h"
#include "platform/Classes.h"

class TQuorexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name) {
      if (c == '/') c = '_';
    }
    LogFolder = std::filesystem::path(::testing::TempDir()) / ("quorex_" + name);
    std::filesystem::remove_all(LogFolder);
    std::filesystem::create_directories(LogFolder);
    SetDebugLogFolder(LogFolder.string());
    DebugCount = 0;
    Quorex = new TQUOREX(&Owner);
    Quorex->SetDebugOption({});
  }

  // The log folder goes with the test; the component, destroyed later with its owner, no
  // longer logs there.
  void TearDown() override {
    SetDebugLogFolder("");
    std::error_code ignored;
    std::filesystem::remove_all(LogFolder, ignored);
  }

  std::filesystem::path LogPath() const { return LogFolder / "quor.debug"; }
  bool LogExists() const { return std::filesystem::exists(LogPath()); }
  std::string LogText() const {
    std::ifstream file(LogPath(), std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
  }

  // Destroys the component now (the owner would at the end of the test).
  void DestroyQuorex() {
    delete Quorex;
    Quorex = nullptr;
  }

  // Declared first so that it outlives the component the owner destroys.
  TFakeDirectInput Fake;
  TComponent Owner{nullptr};
  TQUOREX* Quorex = nullptr;
  std::filesystem::path LogFolder;
};

inline DIJOYSTATE Stick(LONG x, LONG y) {
  DIJOYSTATE state{};
  state.lX = x;
  state.lY = y;
  return state;
}
