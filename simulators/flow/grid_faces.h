#pragma once
// Plan-view coordinates of a grid's cell faces, for the tracker's particle
// positions, the endpoint converter and the pictures. x grows with the column
// from the left face of column 1; y grows toward row 1 from the front face of
// the last row, as MODPATH places them. Each face is summed from the origin
// outward in one fixed order, so every user gets the same bits.
#include <vector>

struct GridFaces {
  std::vector<double> x;  // columns + 1: column 1's left face first
  std::vector<double> y;  // rows + 1: row 1's back face first, the last row's front face last
};

GridFaces gridFaces(const std::vector<double>& delr, const std::vector<double>& delc,
                    double originX = 0.0, double originY = 0.0);
