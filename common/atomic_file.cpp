#include "common/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

// Temporaries still open when the program exits (a stop after another file's
// failed write) are removed then: exit runs no destructors.
struct OpenTemporaries {
  std::mutex lock;
  std::vector<std::string> names;
};

OpenTemporaries& openTemporaries() {
  static OpenTemporaries open;
  static const bool cleanupAtExit = [] {
    std::atexit([] {
      OpenTemporaries& left = openTemporaries();
      const std::lock_guard<std::mutex> guard(left.lock);
      for (const std::string& name : left.names) std::remove(name.c_str());
      left.names.clear();
    });
    return true;
  }();
  (void)cleanupAtExit;
  return open;
}

void track(const std::string& tempName) {
  OpenTemporaries& open = openTemporaries();
  const std::lock_guard<std::mutex> guard(open.lock);
  open.names.push_back(tempName);
}

void untrack(const std::string& tempName) {
  OpenTemporaries& open = openTemporaries();
  const std::lock_guard<std::mutex> guard(open.lock);
  const auto at = std::find(open.names.begin(), open.names.end(), tempName);
  if (at != open.names.end()) open.names.erase(at);
}

void failWritesIfAsked(const std::string& name, std::FILE* file) {
  const char* failing = std::getenv("TALVE_FAIL_WRITE");
  if (failing == nullptr || name != failing) return;
  const int full = ::open("/dev/full", O_WRONLY);
  if (full < 0) return;
  ::dup2(full, ::fileno(file));
  ::close(full);
}

}  // namespace

std::string temporaryNameOf(const std::string& name) { return name + ".new"; }

bool flushChecked(std::FILE* file) {
  if (file == nullptr) return true;
  const bool flushed = std::fflush(file) == 0;
  return flushed && std::ferror(file) == 0;
}

AtomicFile::AtomicFile(const std::string& fileName, const char* mode)
    : name(fileName), tempName(temporaryNameOf(fileName)), handle(tempName.c_str(), mode) {
  if (!handle) return;
  track(tempName);
  failWritesIfAsked(name, handle.get());
}

AtomicFile::~AtomicFile() {
  if (!handle) return;
  handle.close();
  std::remove(tempName.c_str());
  untrack(tempName);
}

CommitResult AtomicFile::commit() {
  if (!handle) return CommitResult::NotWritten;
  untrack(tempName);
  const bool written = handle.close();
  if (!written) {
    std::remove(tempName.c_str());
    return CommitResult::NotWritten;
  }
  if (std::rename(tempName.c_str(), name.c_str()) != 0) {
    std::remove(tempName.c_str());
    return CommitResult::NotNamed;
  }
  return CommitResult::Done;
}

bool appendFileTo(const std::string& source, std::FILE* out) {
  FileHandle in(source.c_str(), "rb");
  if (!in) return errno == ENOENT;
  char buffer[8192];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) {
    if (std::fwrite(buffer, 1, n, out) != n) return false;
  }
  return std::ferror(in.get()) == 0;
}

MoveResult moveFile(const std::string& from, const std::string& to) {
  if (std::rename(from.c_str(), to.c_str()) == 0) return MoveResult::Moved;
  if (errno == ENOENT) return MoveResult::NoSource;
  if (errno != EXDEV) return MoveResult::Failed;
  {
    AtomicFile copy(to, "wb");
    if (!copy || !appendFileTo(from, copy.get())) return MoveResult::Failed;
    if (copy.commit() != CommitResult::Done) return MoveResult::Failed;
  }
  std::remove(from.c_str());
  return MoveResult::Moved;
}
