#include "optimizer/batch/job_folders.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The root that an exit in the middle of a batch (a missing endpoint file ends
// the program from inside a judgement) must not leave behind.
std::string gRootToRemove;

void removeAtExit() {
  if (gRootToRemove.empty()) return;
  std::error_code ignored;
  fs::remove_all(gRootToRemove, ignored);
}

bool copySite(const fs::path& site, const fs::path& to, std::error_code& error) {
  for (const fs::directory_entry& entry : fs::directory_iterator(site, error)) {
    if (entry.path().filename() == kJobRootName) continue;
    fs::copy(entry.path(), to / entry.path().filename(),
             fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
    if (error) return false;
  }
  return !error;
}

long long modified(const fs::path& path) {
  std::error_code error;
  const auto time = fs::last_write_time(path, error);
  return error ? -1 : static_cast<long long>(time.time_since_epoch().count());
}

// Files below folder, relative to it, with their modification times.
std::vector<std::pair<std::string, long long>> listFiles(const fs::path& folder) {
  std::vector<std::pair<std::string, long long>> files;
  std::error_code error;
  for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    files.emplace_back(fs::relative(it->path(), folder, error).string(), modified(it->path()));
  }
  return files;
}

}  // namespace

bool makeJobFolders(int jobs, JobFolders& folders, std::string& message) {
  static bool registered = false;
  if (!registered) {
    std::atexit(removeAtExit);
    registered = true;
  }
  std::error_code error;
  const fs::path site = fs::current_path(error);
  const fs::path root = site / kJobRootName;
  folders.root = root.string();
  folders.folders.clear();
  folders.copiedFiles.clear();
  fs::remove_all(root, error);
  error.clear();
  gRootToRemove = folders.root;
  if (!fs::create_directories(root, error)) {
    message = "\n ** ERROR ** Unable to make the job folder " + root.string() + ": " +
              (error ? error.message() : std::string("it already exists"));
    removeJobFolders(folders);
    return false;
  }
  for (int k = 1; k <= jobs; ++k) {
    const fs::path job = root / ("job" + std::to_string(k));
    if (!fs::create_directory(job, error) || !copySite(site, job, error)) {
      message = "\n ** ERROR ** Unable to make the job folder " + job.string() + ": " +
                (error ? error.message() : std::string("it already exists"));
      removeJobFolders(folders);
      return false;
    }
    folders.folders.push_back(job.string());
    folders.copiedFiles.push_back(listFiles(job));
  }
  return true;
}

void bringBackWrittenFiles(const JobFolders& folders, int job) {
  const fs::path site = fs::path(folders.root).parent_path();
  const fs::path folder = folders.folders[static_cast<std::size_t>(job)];
  const auto& copied = folders.copiedFiles[static_cast<std::size_t>(job)];
  for (const auto& [name, time] : listFiles(folder)) {
    if (name.rfind(".talverin_", 0) == 0) continue;  // the runner's own status files
    bool written = true;
    for (const auto& [copiedName, copiedTime] : copied) {
      if (copiedName == name) {
        written = copiedTime != time;
        break;
      }
    }
    if (!written) continue;
    std::error_code ignored;
    fs::create_directories((site / name).parent_path(), ignored);
    fs::copy_file(folder / name, site / name, fs::copy_options::overwrite_existing, ignored);
  }
}

void removeJobFolders(JobFolders& folders) {
  if (folders.root.empty()) return;
  std::error_code ignored;
  fs::remove_all(folders.root, ignored);
  folders.folders.clear();
  gRootToRemove.clear();
}
