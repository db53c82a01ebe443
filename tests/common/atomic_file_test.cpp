// Checked closes and whole-or-absent files: writes that fail under a
// file-size limit are reported, and a file's name never holds a cut file.
#include "common/atomic_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/file_text.h"

namespace fs = std::filesystem;

namespace {

struct Scratch {
  fs::path dir;
  Scratch() {
    char pattern[] = "/tmp/talve_atomic_XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~Scratch() { fs::remove_all(dir); }
  std::string at(const char* name) const { return (dir / name).string(); }
};

// Files this process writes may not grow past bytes while it lives; writes
// past it fail (SIGXFSZ ignored) instead of ending the test.
struct SizeLimit {
  rlimit before{};
  explicit SizeLimit(long bytes) {
    ::getrlimit(RLIMIT_FSIZE, &before);
    if (bytes <= 0) return;
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = before;
    limited.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~SizeLimit() { ::setrlimit(RLIMIT_FSIZE, &before); }
};

enum class Closing { CloseOnly, FlushThenClose };

struct CloseCase {
  const char* name;
  std::size_t bytes;  // written through the stream's buffer
  long sizeLimit;     // 0: none
  Closing closing;
  bool closeSucceeds;
};

TEST(FileHandleClose, ReportsEveryFailedWrite) {
  const CloseCase cases[] = {
      {"clean writes", 500, 1000, Closing::FlushThenClose, true},
      {"failing at the close", 500, 100, Closing::CloseOnly, false},
      // The flush lost the bytes; fclose alone finds nothing left to fail on.
      {"failed at an earlier flush", 500, 100, Closing::FlushThenClose, false},
      {"failed while the buffer filled", 50000, 100, Closing::CloseOnly, false},
  };
  for (const CloseCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const SizeLimit limit(c.sizeLimit);
    FileHandle file(scratch.at("out.txt").c_str(), "w");
    ASSERT_TRUE(file);
    const std::string text(c.bytes, 'x');
    std::fwrite(text.data(), 1, text.size(), file.get());
    if (c.closing == Closing::FlushThenClose) {
      EXPECT_EQ(flushChecked(file.get()), c.closeSucceeds);
    }
    EXPECT_EQ(file.close(), c.closeSucceeds);
  }
}

enum class Ending { Commit, Drop };

struct CommitCase {
  const char* name;
  const char* before;  // the file under the name before, nullptr: none
  bool nameIsFolder;
  std::size_t bytes;   // 'y' bytes written
  long sizeLimit;      // 0: none
  Ending ending;
  CommitResult result;  // when committed
  const char* after;    // nullptr: the file written; "" : no file under the name
};

TEST(AtomicFile, TheNameHoldsTheWholeFileOrWhatItHeldBefore) {
  const CommitCase cases[] = {
      {"new file", nullptr, false, 300, 0, Ending::Commit, CommitResult::Done, nullptr},
      {"replaces the earlier file", "old\n", false, 300, 0, Ending::Commit, CommitResult::Done,
       nullptr},
      {"past the size limit, nothing before", nullptr, false, 5000, 1000, Ending::Commit,
       CommitResult::NotWritten, ""},
      {"past the size limit, the earlier file stays", "old\n", false, 5000, 1000, Ending::Commit,
       CommitResult::NotWritten, "old\n"},
      {"dropped without a commit", "old\n", false, 300, 0, Ending::Drop, CommitResult::Done,
       "old\n"},
      {"the name is taken by a folder", nullptr, true, 300, 0, Ending::Commit,
       CommitResult::NotNamed, ""},
  };
  for (const CommitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Scratch scratch;
    const std::string name = scratch.at("result.wel");
    if (c.before != nullptr) writeFileText(name, c.before);
    if (c.nameIsFolder) fs::create_directory(name);
    const std::string text(c.bytes, 'y');
    {
      const SizeLimit limit(c.sizeLimit);
      AtomicFile file(name, "w");
      ASSERT_TRUE(file);
      EXPECT_EQ(file.tempName, name + ".new");
      std::fwrite(text.data(), 1, text.size(), file.get());
      if (c.ending == Ending::Commit) {
        EXPECT_EQ(file.commit(), c.result);
      }
    }
    if (c.nameIsFolder) {
      EXPECT_TRUE(fs::is_directory(name));
    } else if (c.after == nullptr) {
      EXPECT_EQ(readFileText(name), text);
    } else if (*c.after == '\0') {
      EXPECT_FALSE(fs::exists(name));
    } else {
      EXPECT_EQ(readFileText(name), c.after);
    }
    EXPECT_FALSE(fs::exists(name + ".new"));
  }
}

// A stop after another file's failed write calls exit with files open.
TEST(AtomicFile, AnExitWithTheFileOpenRemovesItsTemporary) {
  Scratch scratch;
  const std::string name = scratch.at("CaptureIteration1.hds");
  const pid_t pid = ::fork();
  if (pid == 0) {
    AtomicFile open(name, "wb");
    std::fputs("one layer", open.get());
    std::fflush(open.get());
    std::exit(::access((name + ".new").c_str(), F_OK) == 0 ? 5 : 1);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 5);  // the temporary was there while it was open
  EXPECT_FALSE(fs::exists(name + ".new"));
  EXPECT_FALSE(fs::exists(name));
}

TEST(AtomicFile, TheSeamFailsTheNamedFileOnly) {
  Scratch scratch;
  const std::string failing = scratch.at("talve.wel");
  const std::string other = scratch.at("ttime.ddn");
  ::setenv("TALVE_FAIL_WRITE", failing.c_str(), 1);
  CommitResult failed = CommitResult::Done;
  CommitResult written = CommitResult::NotWritten;
  {
    AtomicFile a(failing, "w");
    std::fputs("lines\n", a.get());
    failed = a.commit();
    AtomicFile b(other, "w");
    std::fputs("lines\n", b.get());
    written = b.commit();
  }
  ::unsetenv("TALVE_FAIL_WRITE");
  EXPECT_EQ(failed, CommitResult::NotWritten);
  EXPECT_FALSE(fs::exists(failing));
  EXPECT_EQ(written, CommitResult::Done);
  EXPECT_EQ(readFileText(other), "lines\n");
}

TEST(AppendFileTo, CopiesTheWholeFileAndAMissingOneAsNothing) {
  Scratch scratch;
  writeFileText(scratch.at("rows.plt"), "header\n1,2\n");
  AtomicFile out(scratch.at("copy.plt"), "w");
  EXPECT_TRUE(appendFileTo(scratch.at("rows.plt"), out.get()));
  EXPECT_TRUE(appendFileTo(scratch.at("missing.plt"), out.get()));
  std::fputs("2,3\n", out.get());
  ASSERT_EQ(out.commit(), CommitResult::Done);
  EXPECT_EQ(readFileText(scratch.at("copy.plt")), "header\n1,2\n2,3\n");
  fs::create_directory(scratch.at("folder.plt"));
  AtomicFile other(scratch.at("other.plt"), "w");
  EXPECT_FALSE(appendFileTo(scratch.at("folder.plt"), other.get()));
}

TEST(MoveFile, RenamesReplacingTheTargetAndReportsAMissingSource) {
  Scratch scratch;
  writeFileText(scratch.at("model.ddn"), "drawdown");
  writeFileText(scratch.at("Iteration1.ddn"), "stale");
  EXPECT_EQ(moveFile(scratch.at("model.ddn"), scratch.at("Iteration1.ddn")), MoveResult::Moved);
  EXPECT_EQ(readFileText(scratch.at("Iteration1.ddn")), "drawdown");
  EXPECT_FALSE(fs::exists(scratch.at("model.ddn")));
  EXPECT_EQ(moveFile(scratch.at("model.hds"), scratch.at("Iteration1.hds")),
            MoveResult::NoSource);
  EXPECT_FALSE(fs::exists(scratch.at("Iteration1.hds")));
}

// A model output on another file system (here /dev/shm, when it is one) is
// copied, as rename cannot cross file systems.
TEST(MoveFile, CopiesAcrossFileSystems) {
  Scratch scratch;
  struct stat here {};
  struct stat shm {};
  if (::stat(scratch.dir.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
      here.st_dev == shm.st_dev || ::access("/dev/shm", W_OK) != 0) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string source = "/dev/shm/talve_move_" + std::to_string(::getpid()) + ".ddn";
  writeFileText(source, "drawdown on another disk");
  EXPECT_EQ(moveFile(source, scratch.at("FinalTV.ddn")), MoveResult::Moved);
  EXPECT_EQ(readFileText(scratch.at("FinalTV.ddn")), "drawdown on another disk");
  EXPECT_FALSE(fs::exists(source));
  fs::remove(source);
}

}  // namespace
