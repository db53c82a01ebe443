#pragma once
// Whole files as bytes, for tests that write inputs and compare outputs byte
// for byte. A missing file reads as empty text.
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

inline std::string readFileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void writeFileText(const std::filesystem::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}
