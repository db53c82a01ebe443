#pragma once
// Shared by the fuzz targets whose readers take file names: one private
// working folder per fuzzing process, and whole files written into it.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "common/file_handle.h"

// Makes a fresh folder under /tmp and enters it, once per process; the
// readers then find the written files under plain names. Console output of
// the programs under test goes to /dev/null (libFuzzer reports on stderr).
inline std::string& fuzzFolder() {
  static std::string folder;
  return folder;
}

inline void removeFuzzFolder() {
  std::error_code ignored;
  if (!fuzzFolder().empty()) std::filesystem::remove_all(fuzzFolder(), ignored);
}

inline void enterFuzzFolder() {
  static const bool entered = [] {
    char pattern[] = "/tmp/talve_fuzz_XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr || chdir(dir) != 0) std::abort();
    fuzzFolder() = dir;
    std::atexit(removeFuzzFolder);
    if (std::freopen("/dev/null", "w", stdout) == nullptr) std::abort();
    return true;
  }();
  (void)entered;
}

inline void writeWholeFile(const char* name, const std::uint8_t* data, std::size_t size) {
  FileHandle out(name, "wb");
  if (!out) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, out.get()) != size) std::abort();
}

inline void writeWholeFile(const char* name, const std::string& text) {
  writeWholeFile(name, reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

// Little-endian 32-bit integer at offset, or fallback when the data is shorter.
inline std::int32_t int32At(const std::uint8_t* data, std::size_t size, std::size_t offset,
                            std::int32_t fallback) {
  if (size < offset + 4) return fallback;
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(data[offset]) |
                                   (static_cast<std::uint32_t>(data[offset + 1]) << 8) |
                                   (static_cast<std::uint32_t>(data[offset + 2]) << 16) |
                                   (static_cast<std::uint32_t>(data[offset + 3]) << 24));
}

// A grid size taken from a file header, kept small so that every run is quick.
inline int clampedSize(std::int32_t value, int low, int high) {
  if (value < low) return low;
  if (value > high) return high;
  return value;
}
