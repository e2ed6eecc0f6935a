#pragma once
// A fresh, empty folder for one test or test program; with `enter` it is the working folder
// (where the game reads and writes "Lank.dat") until it is removed again.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>

class TWorkingFolder {
 public:
  explicit TWorkingFolder(const std::string& prefix, bool enter = true) {
#if defined(_WIN32)
    // Windows has no mkdtemp: a random name in the user's temporary folder, made only when no
    // such folder is there yet.
    std::random_device random;
    for (int attempt = 0; FPath.empty(); ++attempt) {
      if (attempt == 100) throw std::runtime_error("no temporary folder could be made");
      const std::filesystem::path path =
          std::filesystem::temp_directory_path() / (prefix + "-" + std::to_string(random()));
      if (std::filesystem::create_directory(path)) FPath = path;
    }
#else
    std::string pattern = "/tmp/" + prefix + "-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    FPath = pattern;
#endif
    if (enter) {
      FPrevious = std::filesystem::current_path();
      std::filesystem::current_path(FPath);
    }
  }
  ~TWorkingFolder() {
    std::error_code ignored;
    if (!FPrevious.empty()) std::filesystem::current_path(FPrevious, ignored);
    // A test may have taken the write permission away to make a save fail.
    std::filesystem::permissions(FPath, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(FPath, ignored);
  }
  TWorkingFolder(const TWorkingFolder&) = delete;
  TWorkingFolder& operator=(const TWorkingFolder&) = delete;

  const std::filesystem::path& Path() const {
    return FPath;
  }

 private:
  std::filesystem::path FPath;
  std::filesystem::path FPrevious;
};

// The test's working folder, which a death test's child works in too. POSIX forks the child,
// which shares it; Windows starts the test program afresh for the child, which makes the
// fixture again: it is told the parent's folder through its environment, in `variable`.
class TSharedWorkingFolder {
 public:
  TSharedWorkingFolder(const std::string& prefix, const char* variable) : FVariable(variable) {
#if defined(_WIN32)
    if (const char* parent = std::getenv(variable); parent != nullptr && *parent != '\0') {
      std::filesystem::current_path(parent);
      return;
    }
#endif
    FFolder = std::make_unique<TWorkingFolder>(prefix);
#if defined(_WIN32)
    ::_putenv_s(variable, FFolder->Path().string().c_str());
#endif
  }
  ~TSharedWorkingFolder() {
#if defined(_WIN32)
    if (FFolder != nullptr) ::_putenv_s(FVariable, "");
#endif
  }
  TSharedWorkingFolder(const TSharedWorkingFolder&) = delete;
  TSharedWorkingFolder& operator=(const TSharedWorkingFolder&) = delete;

 private:
  [[maybe_unused]] const char* FVariable;
  std::unique_ptr<TWorkingFolder> FFolder;
};
