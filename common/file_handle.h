#pragma once
// Owns one C stream; closes it when it goes out of scope.
#include <cstdio>

struct FileHandle {
  std::FILE* file = nullptr;

  FileHandle() = default;
  explicit FileHandle(std::FILE* f) : file(f) {}
  FileHandle(const char* path, const char* mode) : file(std::fopen(path, mode)) {}
  ~FileHandle() { close(); }

  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  FileHandle(FileHandle&& other) noexcept : file(other.file) { other.file = nullptr; }
  FileHandle& operator=(FileHandle&& other) noexcept {
    if (this != &other) {
      close();
      file = other.file;
      other.file = nullptr;
    }
    return *this;
  }

  // Returns false when the stream had a write error or fclose failed. The
  // error flag counts too: a write that failed before fclose leaves nothing
  // for fclose to report.
  bool close() {
    if (file == nullptr) return true;
    const bool clean = std::ferror(file) == 0;
    const int rc = std::fclose(file);
    file = nullptr;
    return clean && rc == 0;
  }
  std::FILE* get() const { return file; }
  explicit operator bool() const { return file != nullptr; }
};
