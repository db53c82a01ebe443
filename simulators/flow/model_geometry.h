#pragma once
// What the particle tracker needs of a flow model: grid geometry, active cells
// and layer types, read from the model's own MODFLOW-2005 input files.
#include <string>
#include <vector>

struct ModelGeometry {
  int layers = 0;
  int rows = 0;
  int columns = 0;
  std::vector<double> delr;      // columns: cell widths along a row
  std::vector<double> delc;      // rows: cell widths along a column
  std::vector<double> top;       // rows x columns, top of layer 1
  std::vector<double> bottom;    // layers x rows x columns
  std::vector<int> ibound;       // layers x rows x columns (<0 constant head, 0 inactive)
  std::vector<int> layerType;    // layers: 0 confined, > 0 convertible
                                 // (BCF6: its LAYCON 1-3; LPF: 3, saturated to min(head, top))
  double hnoflo = 0.0;
  double hdry = 0.0;
};

// Reads the name file and, through it, DIS, BAS6 and LPF or BCF6. On failure
// returns false and puts a one-line message naming the file (and line) in error.
bool loadModelGeometry(const std::string& nameFile, ModelGeometry& geometry, std::string& error);
