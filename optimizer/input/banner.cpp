#include "optimizer/input/banner.h"

#include <string>

namespace {

// Code page 437 box-drawing characters.
constexpr char kTopLeft = '\xC9';
constexpr char kTopRight = '\xBB';
constexpr char kBottomLeft = '\xC8';
constexpr char kBottomRight = '\xBC';
constexpr char kHorizontal = '\xCD';
constexpr char kVertical = '\xBA';

std::string border(char left, char right) {
  return std::string(1, left) + std::string(41, kHorizontal) + std::string(1, right);
}

std::string titleLine() {
  return std::string(1, kVertical) + "        TALVERIN --- Version 2.5         " +
         std::string(1, kVertical);
}

}  // namespace

void writeConsoleBanner() {
  std::printf("\n %s", border(kTopLeft, kTopRight).c_str());
  std::printf("\n %s", titleLine().c_str());
  std::printf("\n %s", border(kBottomLeft, kBottomRight).c_str());
}

void writeReportBanner(std::FILE* report) {
  std::fprintf(report, "\n %s", border(kTopLeft, kTopRight).c_str());
  std::fprintf(report, "\n %s", titleLine().c_str());
  std::fprintf(report, "\n %s\n\n", border(kBottomLeft, kBottomRight).c_str());
}
