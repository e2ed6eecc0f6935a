// The best level in "Lank.dat" where POSIX decides: permission bits, links, pipes, sockets and
// devices in the file's place, and saves killed midway (their temporary files). Each case that
// could wait runs in a child process, which is killed should it hang.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LankDatFixture.h"
#include "platform/Classes.h"
#include "platform/FileIO.h"

namespace {

using namespace lankdat;

// A load that never stops reading must fail in the child, not take the machine's memory.
// (The address sanitizer reserves far more address space than this and sets no limit then.)
void LimitMemory() {
#if !defined(__SANITIZE_ADDRESS__)
  const rlimit limit{rlim_t{1} << 30, rlim_t{1} << 30};
  ::setrlimit(RLIMIT_DATA, &limit);
#endif
}

// Runs job in a child process and hands back what it returned, or "timed out" when it has
// not finished within a few seconds: the child is then killed by its process id, so that a
// load or save that waits fails the test instead of hanging it. riUnprivileged gives up the
// rights of the super-user first (permission bits do not hold back root).
enum TRights { riAsIs, riUnprivileged };
std::string RunInChild(TRights rights, const std::function<std::string()>& job) {
  constexpr int deadlineMs = 10000;
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return "pipe failed";
  const pid_t child = ::fork();
  if (child < 0) return "fork failed";
  if (child == 0) {
    ::close(pipeFds[0]);
    LimitMemory();
    if (rights == riUnprivileged && ::geteuid() == 0 &&
        (::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(2);
    const std::string result = job();
    const ssize_t ignored = ::write(pipeFds[1], result.data(), result.size());
    (void)ignored;
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(deadlineMs);
  bool finished = false;
  while (!finished) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd waiting{pipeFds[0], POLLIN, 0};
    if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) == 0) break;
    char buffer[256];
    const ssize_t got = ::read(pipeFds[0], buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0)
      finished = true;
    else
      result.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipeFds[0]);
  if (!finished) ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  if (!finished) return "timed out";
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "child failed";
  return result;
}

// From now on in this process, a save writes one byte and then finds the disk full.
void FailWritesAfterTheFirstByte() {
  FileIO::SetWrite([](int fd, const void* data, std::size_t) -> long {
    static int calls = 0;
    if (calls++ == 0) return static_cast<long>(::write(fd, data, 1));
    errno = ENOSPC;
    return -1;
  });
}

TEST_F(LankDat, SaveKeepsThePermissionBits) {
  WriteFile("Lank.dat", "3\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0640), 0);
  EXPECT_EQ(CloseWindow(4), ClosedOutcome);
  struct stat info {};
  ASSERT_EQ(::stat("Lank.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);

  // A new file gets the usual bits of a created file under the process's umask.
  fs::remove("Lank.dat");
  const mode_t previous = ::umask(027);
  EXPECT_EQ(CloseWindow(4), ClosedOutcome);
  ::umask(previous);
  ASSERT_EQ(::stat("Lank.dat", &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST_F(LankDat, SaveWritesThroughALink) {
  WriteFile("real.dat", "3\r\n");
  fs::create_symlink("real.dat", "Lank.dat");
  EXPECT_EQ(CloseWindow(9), ClosedOutcome);
  EXPECT_TRUE(fs::is_symlink("Lank.dat"));
  EXPECT_EQ(ReadFile("real.dat"), "9\r\n");
}

TEST_F(LankDat, SaveRefusesAReadOnlyFileInAWritableFolder) {
  WriteFile("Lank.dat", "12\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0444), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0777), 0);
  // Replacing the file by rename would succeed here; the save must refuse all the same.
  const std::string shown = RunInChild(riUnprivileged, [this] {
    const TCloseOutcome outcome = CloseWindow(50);
    return outcome.Box + (outcome.Closed ? "|closed" : "|open");
  });
  EXPECT_EQ(shown, CreateBox + "|open");
  EXPECT_EQ(ReadFile("Lank.dat"), "12\r\n");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"Lank.dat"});
}

TEST_F(LankDat, SaveRefusesAFolderThatCannotBeWrittenAndTheNextCloseEndsTheProgram) {
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  // The first close shows why and keeps the window; the player, told, can always quit.
  const std::string shown = RunInChild(riUnprivileged, [this] {
    std::string seen;
    for (int close = 0; close < 2; ++close) {
      const TCloseOutcome outcome = CloseWindow(50);
      seen += outcome.Box + (outcome.Closed ? "|closed;" : "|open;");
    }
    return seen;
  });
  EXPECT_EQ(shown, CreateBox + "|open;|closed;");
  EXPECT_TRUE(FolderEntries().empty());
}

TEST_F(LankDat, WritableFileInAClosedFolderIsWrittenInPlace) {
  WriteFile("Lank.dat", "12\r\n99\r\n");
  ASSERT_EQ(::chmod("Lank.dat", 0666), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  EXPECT_EQ(RunInChild(riUnprivileged, [this] { return CloseWindow(50).Box; }), "");
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");

  // Failing midway there, the old bytes are put back.
  EXPECT_EQ(RunInChild(riUnprivileged,
                       [this] {
                         FailWritesAfterTheFirstByte();
                         return CloseWindow(7).Box;
                       }),
            WriteBox);
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");
}

// The saves that keep what the file is: its other names, its owner and group, its place on a
// full disk. Each case makes "Lank.dat" holding 12 and closes with 50; `Check` then looks at
// the folder and returns what is wrong ("" when nothing).
struct TKeepCase {
  const char* Name;
  std::function<bool()> Make;  // false when this machine does not allow the case
  TRights Rights;
  std::function<std::string()> Check;
};

struct stat StatOf(const char* path) {
  struct stat info {};
  ::lstat(path, &info);
  return info;
}

std::string Holds50(const char* path) {
  const std::string text = ReadFile(path);
  return text == "50\r\n" ? "" : std::string(path) + " holds '" + text + "'";
}

TEST_F(LankDat, SavesKeepWhatTheFileIs) {
  static ino_t inode = 0;
  const TKeepCase cases[] = {
      {"a hard link keeps showing the file",
       [] { return ::link("Lank.dat", "other.dat") == 0; }, riAsIs,
       [] {
         const struct stat lank = StatOf("Lank.dat"), other = StatOf("other.dat");
         if (lank.st_ino != other.st_ino || lank.st_nlink != 2) return std::string("link broken");
         return Holds50("other.dat") + Holds50("Lank.dat");
       }},
      {"root's save of another user's file keeps its owner and group",
       [] { return ::geteuid() == 0 && ::chown("Lank.dat", 65534, 65534) == 0; }, riAsIs,
       [] {
         const struct stat lank = StatOf("Lank.dat");
         if (lank.st_uid != 65534 || lank.st_gid != 65534)
           return "owner " + std::to_string(lank.st_uid) + ":" + std::to_string(lank.st_gid);
         return Holds50("Lank.dat");
       }},
      // The user may write the file but not give a new one its group: written in place.
      {"a group the user is not in stays the file's",
       [] {
         inode = StatOf("Lank.dat").st_ino;
         return ::geteuid() == 0 && ::chown("Lank.dat", 65534, 0) == 0 &&
                ::chmod("Lank.dat", 0664) == 0;
       },
       riUnprivileged,
       [] {
         const struct stat lank = StatOf("Lank.dat");
         if (lank.st_gid != 0 || lank.st_ino != inode) return std::string("group or file changed");
         return Holds50("Lank.dat");
       }},
  };
  ASSERT_EQ(::chmod(FFolder.c_str(), 0777), 0);
  for (const TKeepCase& c : cases) {
    fs::remove("Lank.dat");
    fs::remove("other.dat");
    WriteFile("Lank.dat", "12\r\n");
    if (!c.Make()) {
      std::printf("skipped, not allowed here: %s\n", c.Name);
      continue;
    }
    EXPECT_EQ(RunInChild(c.Rights, [this] { return CloseWindow(50).Box; }), "") << c.Name;
    EXPECT_EQ(c.Check(), "") << c.Name;
    const std::vector<std::string> left = FolderEntries();
    EXPECT_TRUE(std::none_of(left.begin(), left.end(),
                             [](const std::string& name) { return name.ends_with(".tmp"); }))
        << c.Name;
  }
}

TEST_F(LankDat, AFullDiskSavesInPlace) {
  // A memory file system of two pages, mounted in a child's own mount namespace so that it goes
  // away with the child whatever happens; "Lank.dat" takes one page and a filler the rest.
  const std::string seen = RunInChild(riAsIs, [this]() -> std::string {
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return "skip";
    fs::create_directory("small");
    if (::mount("tmpfs", "small", "tmpfs", 0, "size=8k") != 0) return "skip";
    fs::current_path("small");
    WriteFile("Lank.dat", "12\r\n");
    {
      std::ofstream filler("filler", std::ios::binary);
      const std::string page(4096, 'f');
      for (int i = 0; i < 4 && filler.good(); ++i) filler.write(page.data(), page.size());
    }
    const TCloseOutcome closed = CloseWindow(200);
    std::string outcome = closed.Box + (closed.Closed ? "closed" : "open") + "|" + ReadFile("Lank.dat") + "|";
    for (const std::string& name : FolderEntries(".")) outcome += name + " ";
    return outcome;
  });
  if (seen == "skip") GTEST_SKIP() << "no mounting here";
  EXPECT_EQ(seen, "closed|200\r\n|Lank.dat filler ");
}

// "Lank.dat" as a link in a folder that anyone may write into, with only the owners of its
// entries allowed to remove them (as /tmp): followed only when the link is the user's own or
// the folder owner's. The test runs as root, who may give both away.
struct TSharedFolderCase {
  const char* Name;
  mode_t FolderMode;
  uid_t FolderOwner;
  uid_t LinkOwner;
  bool Followed;
};

TEST_F(LankDat, LinksInAFolderAnyoneMayWriteAreFollowedOnlyWhenTrusted) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving links to another user needs root";
  const TSharedFolderCase cases[] = {
      {"the user's own link", 01777, 0, 0, true},
      {"another user's link", 01777, 0, 65534, false},
      {"the folder owner's link", 01777, 65534, 65534, true},
      {"another user's link, folder not sticky", 0777, 0, 65534, true},
      {"another user's link, folder not world-writable", 01775, 0, 65534, true},
  };
  for (const TSharedFolderCase& c : cases) {
    fs::current_path(FFolder);
    fs::remove_all("shared");
    WriteFile("real.dat", "37\r\n");
    fs::create_directory("shared");
    ASSERT_EQ(::chown("shared", c.FolderOwner, 0), 0);
    ASSERT_EQ(::chmod("shared", c.FolderMode), 0);
    fs::create_symlink(FFolder / "real.dat", "shared/Lank.dat");
    ASSERT_EQ(::lchown("shared/Lank.dat", c.LinkOwner, 0), 0);
    fs::current_path("shared");
    OpenWindow();
    const TReadOutcome read = ReadBestLevel();
    const TCloseOutcome closed = CloseWindow(42);
    fs::current_path(FFolder);
    if (c.Followed) {
      EXPECT_EQ(read, (TReadOutcome{37, ""})) << c.Name;
      EXPECT_EQ(closed, ClosedOutcome) << c.Name;
      EXPECT_EQ(ReadFile("real.dat"), "42\r\n") << c.Name;
    } else {
      // Refused like a link to a device: the boxes of a file that cannot be opened or made.
      EXPECT_EQ(read, (TReadOutcome{0, OpenBox})) << c.Name;
      EXPECT_EQ(closed, (TCloseOutcome{CreateBox, false})) << c.Name;
      EXPECT_EQ(ReadFile("real.dat"), "37\r\n") << c.Name;
    }
    EXPECT_TRUE(fs::is_symlink("shared/Lank.dat")) << c.Name;
  }
}

// The id of a process that has ended and been waited for: no process has it now.
pid_t EndedProcess() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

TEST_F(LankDat, SaveRemovesTemporaryFilesOfSavesThatWereKilled) {
  const std::string ended = std::to_string(EndedProcess());
  const std::string running = std::to_string(::getpid());
  WriteFile("Lank.dat", "12\r\n");
  const std::vector<std::string> stale = {".Lank.dat." + ended + ".0.tmp",
                                          ".Lank.dat." + ended + ".7.tmp"};
  std::vector<std::string> kept = {
      ".Lank.dat." + running + ".0.tmp",  // its process still runs
      ".Lank.dat.1.0.tmp",                // so does process 1
      ".Lank.dat.0.0.tmp",  // no process has id 0 (and signalling 0 reaches our own group)
      ".Lank.dat.99999999999999999999.0.tmp",  // beyond any process id
      // Spelt otherwise than a save spells its files.
      ".Lank.dat.0" + ended + ".0.tmp",
      ".Lank.dat.+" + ended + ".0.tmp",
      ".Lank.dat." + ended + ".-1.tmp",
      ".Lank.dat." + ended + ".00.tmp",
      ".Lank.dat." + ended + "..tmp",
      ".Lank.dat." + ended + ".tmp",
      ".Lank.dat." + ended + ".0.tmp.bak",
      ".Lank.dat.x" + ended + ".0.tmp",
      "Lank.dat." + ended + ".0.tmp",
      // Another file's.
      ".Other.dat." + ended + ".0.tmp",
  };
  for (const std::string& name : stale) WriteFile(name, "1");
  for (const std::string& name : kept) WriteFile(name, "1");
  // Only regular files are a save's: a folder or a link of such a name stays.
  kept.push_back(".Lank.dat." + ended + ".1.tmp");
  fs::create_directory(kept.back());
  kept.push_back(".Lank.dat." + ended + ".2.tmp");
  fs::create_symlink("Lank.dat", kept.back());

  EXPECT_EQ(CloseWindow(13), ClosedOutcome);
  EXPECT_EQ(ReadFile("Lank.dat"), "13\r\n");
  kept.push_back("Lank.dat");
  std::sort(kept.begin(), kept.end());
  EXPECT_EQ(FolderEntries(), kept);
}

TEST_F(LankDat, InPlaceSaveOfAHugeFileKeepsWhatAFailureWouldCost) {
  // A file far beyond what a load reads, writable in a folder that takes no new file.
  WriteFile("Lank.dat", "12\r\n");
  ASSERT_EQ(::truncate("Lank.dat", off_t{1} << 30), 0);
  ASSERT_EQ(::chmod("Lank.dat", 0666), 0);
  ASSERT_EQ(::chmod(FFolder.c_str(), 0755), 0);
  // Failing midway, the first bytes come back and the length stays.
  EXPECT_EQ(RunInChild(riUnprivileged,
                       [this] {
                         FailWritesAfterTheFirstByte();
                         return CloseWindow(7).Box;
                       }),
            WriteBox);
  EXPECT_EQ(fs::file_size("Lank.dat"), std::uintmax_t{1} << 30);
  std::string head(5, 'x');
  std::ifstream("Lank.dat", std::ios::binary).read(head.data(), 5);
  EXPECT_EQ(head, std::string("12\r\n\0", 5));
  // Succeeding, the file holds the one line.
  EXPECT_EQ(RunInChild(riUnprivileged, [this] { return CloseWindow(50).Box; }), "");
  EXPECT_EQ(ReadFile("Lank.dat"), "50\r\n");
}

// What stands at `path`, without following a link: its kind, inode and, for a regular file,
// its mode, size and first bytes; for a link, where it points; for a device, its numbers.
std::string Describe(const std::string& path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return "nothing";
  std::string kind;
  switch (info.st_mode & S_IFMT) {
    case S_IFREG: {
      std::ifstream in(path, std::ios::binary);
      std::string head(64, '\0');
      in.read(head.data(), static_cast<std::streamsize>(head.size()));
      head.resize(static_cast<std::size_t>(in.gcount()));
      char mode[8];
      std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
      kind = "file " + std::string(mode) + " of " + std::to_string(info.st_size) + " bytes '" +
             head + "'";
      break;
    }
    case S_IFLNK:
      kind = "link to " + fs::read_symlink(path).string();
      break;
    case S_IFDIR:
      kind = "folder";
      for (const auto& entry : fs::directory_iterator(path))
        kind += " " + entry.path().filename().string();
      break;
    case S_IFIFO:
      kind = "pipe";
      break;
    case S_IFSOCK:
      kind = "socket";
      break;
    case S_IFCHR:
      kind = "character device " + std::to_string(major(info.st_rdev)) + "," +
             std::to_string(minor(info.st_rdev));
      break;
    default:
      kind = "other";
  }
  return kind + " inode " + std::to_string(info.st_ino);
}

// Every entry of the working folder and every path outside it that the case names, described.
using TSnapshot = std::map<std::string, std::string>;
TSnapshot Snapshot(const std::vector<std::string>& outside) {
  TSnapshot entries;
  for (const auto& entry : fs::directory_iterator("."))
    entries[entry.path().filename().string()] = Describe(entry.path().string());
  for (const std::string& path : outside) entries[path] = Describe(path);
  return entries;
}

bool MakeSocket(const char* name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name);
  const bool made = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return made;
}

// "Lank.dat" as one kind of thing, with what a start-up and a close with best level 42 must do.
struct TKindCase {
  const char* Name;
  // Makes the case in the working folder; false when this machine does not allow it.
  std::function<bool()> Make;
  std::uint8_t ReadLevel;
  std::string ReadBox;
  // The file that holds the saved level afterwards; nullptr when the save must be refused and
  // leave everything as it was.
  const char* SavedTo;
  // Paths outside the folder that the name leads to; they must stay as they are.
  std::vector<std::string> Outside = {};
  TRights SaveRights = riAsIs;
};

void PrintTo(const TKindCase& c, std::ostream* out) {
  *out << c.Name;
}

bool Write37(const char* name) {
  std::ofstream(name, std::ios::binary) << "37\r\n";
  return true;
}

const TKindCase Kinds[] = {
    {"Missing", [] { return true; }, 0, OpenBox, "Lank.dat"},
    {"RegularFile", [] { return Write37("Lank.dat"); }, 37, "", "Lank.dat"},
    {"EmptyFile", [] { return std::ofstream("Lank.dat").good(); }, 0, IndexBox, "Lank.dat"},
    // Far beyond the read limit: read as fast as a small one, and replaced by a save.
    {"TwoGigabyteFile",
     [] { return Write37("Lank.dat") && ::truncate("Lank.dat", off_t{2} << 30) == 0; }, 37, "",
     "Lank.dat"},
    {"ReadOnlyFile",
     [] { return Write37("Lank.dat") && ::chmod("Lank.dat", 0444) == 0; },
     37,
     "",
     nullptr,
     {},
     riUnprivileged},
    {"Pipe", [] { return ::mkfifo("Lank.dat", 0666) == 0; }, 0, OpenBox, nullptr},
    {"Folder", [] { return fs::create_directory("Lank.dat") && Write37("Lank.dat/inside"); }, 0,
     OpenBox, nullptr},
    {"Socket", [] { return MakeSocket("Lank.dat"); }, 0, OpenBox, nullptr},
    // The machine's own devices are saved to only without the rights of the super-user, so
    // that a save that went wrong could not replace them.
    {"LinkToDevNull",
     [] { return ::symlink("/dev/null", "Lank.dat") == 0; },
     0,
     OpenBox,
     nullptr,
     {"/dev/null"},
     riUnprivileged},
    {"LinkToDevZero",
     [] { return ::symlink("/dev/zero", "Lank.dat") == 0; },
     0,
     OpenBox,
     nullptr,
     {"/dev/zero"},
     riUnprivileged},
    // A device node of our own, which a save that followed the link would replace.
    {"LinkToCharacterDevice",
     [] {
       return ::mknod("zero", S_IFCHR | 0666, makedev(1, 5)) == 0 &&
              ::symlink("zero", "Lank.dat") == 0;
     },
     0, OpenBox, nullptr},
    // Saving through it would make a file wherever it points; it is refused.
    {"DanglingLink", [] { return ::symlink("elsewhere.dat", "Lank.dat") == 0; }, 0, OpenBox,
     nullptr},
    {"LinkToRegularFile",
     [] { return Write37("real.dat") && ::symlink("real.dat", "Lank.dat") == 0; }, 37, "",
     "real.dat"},
    {"LinkToLinkToRegularFile",
     [] {
       return Write37("real.dat") && ::symlink("real.dat", "middle") == 0 &&
              ::symlink("middle", "Lank.dat") == 0;
     },
     37, "", "real.dat"},
    {"LinkToFolder",
     [] { return fs::create_directory("dir") && ::symlink("dir", "Lank.dat") == 0; }, 0, OpenBox,
     nullptr},
    {"LinkToPipe", [] { return ::mkfifo("pipe", 0666) == 0 && ::symlink("pipe", "Lank.dat") == 0; },
     0, OpenBox, nullptr},
};

class LankDatKinds : public LankDat, public ::testing::WithParamInterface<TKindCase> {
 protected:
  void SetUp() override {
    LankDat::SetUp();
    // Open to the unprivileged child as well.
    ASSERT_EQ(::chmod(FFolder.c_str(), 0777), 0);
    if (!GetParam().Make()) GTEST_SKIP() << "this machine does not allow making this case";
  }
};

TEST_P(LankDatKinds, StartUpReadsOnlyARegularFile) {
  const TKindCase& c = GetParam();
  const TSnapshot before = Snapshot(c.Outside);
  const std::string seen = RunInChild(riAsIs, [this] {
    const TReadOutcome outcome = ReadBestLevel();
    return std::to_string(outcome.HighScore) + "|" + outcome.Box;
  });
  EXPECT_EQ(seen, std::to_string(c.ReadLevel) + "|" + c.ReadBox);
  EXPECT_EQ(Snapshot(c.Outside), before) << "reading changed something";
}

TEST_P(LankDatKinds, CloseSavesOnlyToARegularFile) {
  const TKindCase& c = GetParam();
  ASSERT_TRUE(c.Outside.empty() || c.SaveRights == riUnprivileged)
      << "a save that went wrong could replace a file of the machine";
  TSnapshot expected = Snapshot(c.Outside);
  const std::string seen = RunInChild(c.SaveRights, [this] {
    const TCloseOutcome outcome = CloseWindow(42);
    return outcome.Box + (outcome.Closed ? "|closed" : "|open");
  });
  const TSnapshot after = Snapshot(c.Outside);
  if (c.SavedTo == nullptr) {
    // Refused: the window stays, and nothing in the folder or behind the link changed.
    EXPECT_EQ(seen, CreateBox + "|open");
  } else {
    EXPECT_EQ(seen, "|closed");
    EXPECT_EQ(ReadFile(c.SavedTo), "42\r\n");
    // The file saved to is new; everything else, a link on the way included, stays.
    ASSERT_TRUE(after.contains(c.SavedTo));
    expected[c.SavedTo] = after.at(c.SavedTo);
  }
  EXPECT_EQ(after, expected);
}

INSTANTIATE_TEST_SUITE_P(, LankDatKinds, ::testing::ValuesIn(Kinds),
                         [](const ::testing::TestParamInfo<TKindCase>& info) {
                           return std::string(info.param.Name);
                         });

}  // namespace
