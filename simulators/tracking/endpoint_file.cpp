#include "simulators/tracking/endpoint_file.h"

#include <cstdio>

#include "common/file_handle.h"

void formatEndpointRecord(const ParticleEnd& end, std::string& line) {
  // Ten significant digits keep a travel time exact well beyond 6 figures on
  // a round trip, and every token stays far below 79 characters.
  char buffer[512];
  const int length = std::snprintf(
      buffer, sizeof buffer,
      "%4d %5d %5d %4d %17.9E %17.9E %17.9E %16.9E %17.9E %17.9E %17.9E %16.9E %5d %5d %4d\n",
      end.zone, end.column, end.row, end.layer, end.x, end.y, end.z, end.localZ, end.time,
      end.startX, end.startY, end.startLocalZ, end.startColumn, end.startRow, end.startLayer);
  line.assign(buffer, length > 0 ? static_cast<std::size_t>(length) : 0);
}

bool writeEndpointFile(const std::string& path, const std::vector<ParticleEnd>& ends,
                       std::string& error) {
  const std::string temporary = path + ".tmp";
  {
    FileHandle file(temporary.c_str(), "wb");
    if (!file) {
      error = "cannot create " + temporary;
      return false;
    }
    std::string line;
    for (const ParticleEnd& end : ends) {
      formatEndpointRecord(end, line);
      if (std::fwrite(line.data(), 1, line.size(), file.get()) != line.size()) {
        file.close();
        std::remove(temporary.c_str());
        error = "cannot write " + temporary + " (disk full?)";
        return false;
      }
    }
    if (std::fflush(file.get()) != 0 || !file.close()) {
      std::remove(temporary.c_str());
      error = "cannot write " + temporary + " (disk full?)";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    std::remove(temporary.c_str());
    error = "cannot rename " + temporary + " to " + path;
    return false;
  }
  return true;
}
