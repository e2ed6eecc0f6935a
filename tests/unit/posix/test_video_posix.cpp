// The GPU device check behind the choice of the way to present: a render node of the kernel's
// that this process can open.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/linux/GpuDevice.h"

namespace {

class GpuDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/zelvrand-gpu-XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    Folder = name;
  }
  void TearDown() override { std::filesystem::remove_all(Folder); }
  void MakeFile(const std::string& path) { std::ofstream(Folder / path).put('x'); }
  std::filesystem::path Folder;
};

TEST_F(GpuDeviceTest, ARenderNodeThatOpensIsAGpuAndNothingElseIs) {
  EXPECT_FALSE(RenderNodePresent(Folder)) << "no dri folder";
  std::filesystem::create_directory(Folder / "dri");
  EXPECT_FALSE(RenderNodePresent(Folder)) << "an empty one";
  MakeFile("dri/card0");
  MakeFile("dri/controlD64");
  EXPECT_FALSE(RenderNodePresent(Folder)) << "a display-only card";
  std::filesystem::create_symlink(Folder / "nowhere", Folder / "dri/renderD128");
  std::filesystem::create_directory(Folder / "dri/renderD129");
  EXPECT_FALSE(RenderNodePresent(Folder)) << "a render node that does not open";
  MakeFile("dri/renderD130");
  EXPECT_TRUE(RenderNodePresent(Folder));
}

}  // namespace
