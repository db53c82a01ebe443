#pragma once
// A scratch stream holding given bytes, rewound for reading.
#include <cstdio>
#include <string>

#include "common/file_handle.h"

inline FileHandle streamWith(const std::string& bytes) {
  FileHandle f(std::tmpfile());
  std::fwrite(bytes.data(), 1, bytes.size(), f.get());
  std::rewind(f.get());
  return f;
}

inline std::string contentsOf(std::FILE* f) {
  std::string out;
  std::rewind(f);
  int c;
  while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<char>(c));
  return out;
}
