#pragma once
// Reading of the model output files: head-save and drawdown-save records,
// concentration records with either header, and budget sums.
#include <cstdio>

#include "targets/keldoran_types.h"

// Reads one head-save or drawdown-save record into grid.layerValues and enters
// it in the table. Fails when the record cannot be read or does not fit the
// grid; in steady state also after the record of the last layer.
bool processLayerRecord(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                        TargetTable& table, int step);

// The 44-byte MT3D header; prints the mismatch messages of a UCN file.
bool readUcnHeader(std::FILE* file, const TargetSettings& settings, int* layer, double* time);

// Reads one concentration record (UCN or head-save header) and enters it.
bool processConcentrationRecord(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                                TargetTable& table, int step);

// Steady state: up to `layers` records; warns when the file stops before the
// last attempt.
void readSteadyStateFile(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                         TargetTable& table);

// Reads groups of `layers` records into the series until a record fails or the
// series are full (then warns once if the file holds more). fileKind names the
// file in the warning. Returns the number of complete groups recorded.
int readSeriesFile(std::FILE* file, const TargetSettings& settings, TargetGrid& grid,
                   TargetTable& table, bool concentration, int seriesLength, const char* fileKind);

// Sum of the target's cells in the record of the budget file whose term holds
// the label, at the timeStep-th (time step, stress period) pair of the file.
double sumBudgetTerm(std::FILE* file, const TargetSettings& settings, const BudgetTarget& budget,
                     TargetGrid& grid);
