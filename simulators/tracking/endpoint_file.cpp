#include "simulators/tracking/endpoint_file.h"

#include <cstdio>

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

bool openEndpointWriter(EndpointWriter& writer, const std::string& path, std::string& error) {
  writer.path = path;
  writer.temporary = path + ".tmp";
  writer.writeFailed = false;
  writer.file = FileHandle(writer.temporary.c_str(), "wb");
  if (!writer.file) {
    error = "cannot create " + writer.temporary;
    return false;
  }
  return true;
}

void writeEndpointRecord(EndpointWriter& writer, const ParticleEnd& end) {
  if (writer.writeFailed) return;
  formatEndpointRecord(end, writer.line);
  if (std::fwrite(writer.line.data(), 1, writer.line.size(), writer.file.get()) != writer.line.size()) {
    writer.writeFailed = true;
  }
}

bool finishEndpointFile(EndpointWriter& writer, std::string& error) {
  const bool flushed = !writer.writeFailed && std::fflush(writer.file.get()) == 0;
  if (!writer.file.close() || !flushed) {
    std::remove(writer.temporary.c_str());
    error = "cannot write " + writer.temporary + " (disk full?)";
    return false;
  }
  if (std::rename(writer.temporary.c_str(), writer.path.c_str()) != 0) {
    std::remove(writer.temporary.c_str());
    error = "cannot rename " + writer.temporary + " to " + writer.path;
    return false;
  }
  return true;
}

bool writeEndpointFile(const std::string& path, const std::vector<ParticleEnd>& ends,
                       std::string& error) {
  EndpointWriter writer;
  if (!openEndpointWriter(writer, path, error)) return false;
  for (const ParticleEnd& end : ends) writeEndpointRecord(writer, end);
  return finishEndpointFile(writer, error);
}
