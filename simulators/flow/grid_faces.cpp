#include "simulators/flow/grid_faces.h"

#include <cstddef>

GridFaces gridFaces(const std::vector<double>& delr, const std::vector<double>& delc,
                    double originX, double originY) {
  GridFaces faces;
  faces.x.resize(delr.size() + 1);
  faces.x[0] = originX;
  for (std::size_t j = 0; j < delr.size(); ++j) faces.x[j + 1] = faces.x[j] + delr[j];
  faces.y.resize(delc.size() + 1);
  faces.y[delc.size()] = originY;
  for (std::size_t i = delc.size(); i-- > 0;) faces.y[i] = faces.y[i + 1] + delc[i];
  return faces;
}
