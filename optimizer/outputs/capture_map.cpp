#include "optimizer/outputs/capture_map.h"

#include <cstdio>

#include "common/atomic_file.h"
#include "optimizer/report/write_failure.h"

namespace {

int particlesInLayer(const TalverinState& state, int layer) {
  int n = 0;
  for (const Particle& p : state.particles) {
    if (p.layer == layer) ++n;
  }
  return n;
}

}  // namespace

bool writeCaptureMap(const TalverinState& state, const char* fileName, int layer,
                     MapHeader header) {
  AtomicFile map(fileName, "w");
  if (!map) return false;
  std::FILE* out = map.get();
  std::fprintf(out, header == MapHeader::EndsLine ? "  0  %d\n" : "  0  %d",
               particlesInLayer(state, layer));
  const double size = state.settings.mapSymbolSize;
  for (const Particle& p : state.particles) {
    if (p.layer != layer) continue;
    std::fprintf(out, "  %f  %f  0.0  %f  ", p.x - 0.25 * size, p.y - 0.5 * size, size);
    std::fputs(p.satisfied == 1 ? "2\n#\n" : "4\nO\n", out);
  }
  return commitOutput(state, map);
}

void fillCaptureStatusGrid(TalverinState& state, int layer) {
  const int rows = state.grid.rows;
  const int columns = state.grid.columns;
  const std::size_t cells = static_cast<std::size_t>(rows > 0 ? rows : 0) *
                            static_cast<std::size_t>(columns > 0 ? columns : 0);
  if (state.captureStatusGrid.size() < cells) state.captureStatusGrid.resize(cells);
  for (std::size_t k = 0; k < cells; ++k) state.captureStatusGrid[k] = 0.0f;
  for (const Particle& p : state.particles) {
    if (p.layer != layer) continue;
    if (p.row < 1 || p.row > rows || p.column < 1 || p.column > columns) continue;
    const std::size_t cell = static_cast<std::size_t>(p.row - 1) * static_cast<std::size_t>(columns) +
                             static_cast<std::size_t>(p.column - 1);
    state.captureStatusGrid[cell] = p.satisfied == 1 ? 5.0f : 10.0f;
  }
}
