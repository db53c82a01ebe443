#!/usr/bin/env python3
"""Writes the Mode 2 example site: a MODFLOW-2005 model, the tracker's control
file and TALVERIN.DAT. The generated files are committed; rerun this only to
change the site.

The site: 400 m x 250 m of aquifer (40 columns x 25 rows of 10 m), a silty
sand over a sand and gravel, regional flow from west to east between constant
heads of 31 m and 28 m, recharge, a farm well in the deep layer, and a
solvent plume of particles in both layers. The well pattern is a pair of wells
four rows apart across the flow, one screened in each layer; patterns may
stand only in the band between the plume's front and the property line.
"""
import math
import os

HERE = os.path.dirname(os.path.abspath(__file__))

NLAY, NROW, NCOL = 2, 25, 40
DELTA = 10.0
TOP = 35.0
BOTTOMS = [18.0, 0.0]
HEAD_WEST, HEAD_EAST = 31.0, 28.0
HK = [4.0, 20.0]
VKA = [0.4, 2.0]
RECHARGE = 0.0003
POROSITY = [0.30, 0.25]

FARM_WELL = (2, 3, 36, -40.0)  # layer, row, column, rate

# pattern wells: layer, row offset, column offset, Q, Qmin, Qmax, max drawdown
PATTERN = [
    (1, 0, 0, -30.0, -10.0, -150.0, 2.0),
    (2, 4, 0, -60.0, -20.0, -300.0, 2.0),
]
CELLS_BETWEEN_PATTERNS = 2
# legal band for pattern wells (both layers): rows and columns, inclusive
LEGAL_ROWS = (4, 22)
LEGAL_COLUMNS = (14, 30)

# settings: rate runs, maximum patterns, polishing, increment, decrement, rank
# each iteration, lock out captured, percent required
SETTINGS = (5, 4, 1, 1.5, 0.8, 1, 1, 90.0)
TRAVEL_LIMITS = (5475.0, 7300.0)  # days: layer 1, layer 2 (15 and 20 years)


def write(name, lines):
    with open(os.path.join(HERE, name), "w") as f:
        f.write("\n".join(lines) + "\n")


def start_head(column):
    return HEAD_WEST + (HEAD_EAST - HEAD_WEST) * (column - 1) / (NCOL - 1)


def plume():
    """Particles (layer, row, column, weight, travel-time limit): concentration
    falls off away from the source at column 6, row 13."""
    particles = []
    for row in range(9, 18, 2):
        for column in range(6, 14, 2):
            c = 10.0 * math.exp(-(column - 6) / 8.0) * math.exp(-((row - 13) / 4.0) ** 2)
            particles.append((1, row, column, max(1, round(c)), TRAVEL_LIMITS[0]))
    for row in (11, 13, 15):
        for column in (8, 11):
            c = 6.0 * math.exp(-(column - 8) / 8.0) * math.exp(-((row - 13) / 4.0) ** 2)
            particles.append((2, row, column, max(1, round(c)), TRAVEL_LIMITS[1]))
    return particles


def fixed(*values):
    out = ""
    for v in values:
        out += ("%10d" % v) if isinstance(v, int) else ("%10s" % v)
    return out


def model_files():
    write("talvemod.nam", [
        "# MODFLOW-2005 name file of the Mode 2 example site",
        "LIST            7  site.lst",
        "DIS            10  site.dis",
        "BAS6           11  site.bas",
        "LPF            12  site.lpf",
        "WEL            13  site.wel",
        "RCH            14  site.rch",
        "PCG            19  site.pcg",
        "OC             22  site.oc",
        "DATA(BINARY)   50  site.cbc",
        "DATA(BINARY)   51  site.hds",
        "DATA(BINARY)   52  site.ddn",
    ])
    dis = ["# Mode 2 example site: 2 layers, 25 rows, 40 columns of 10 m; metres and days",
           "%d %d %d 1 4 2" % (NLAY, NROW, NCOL), "0 0",
           "CONSTANT %.1f" % DELTA, "CONSTANT %.1f" % DELTA, "CONSTANT %.1f" % TOP]
    dis += ["CONSTANT %.1f" % b for b in BOTTOMS]
    dis.append("1.0 1 1.0 SS")
    write("site.dis", dis)

    bas = ["# constant heads on the west and east edges", ""]
    for _ in range(NLAY):
        bas.append("INTERNAL 1 (FREE) -1")
        for _ in range(NROW):
            bas.append(" ".join(["-1"] + ["1"] * (NCOL - 2) + ["-1"]))
    bas.append("   -999.00")
    for _ in range(NLAY):
        bas.append("INTERNAL 1.0 (FREE) -1")
        for _ in range(NROW):
            bas.append(" ".join("%.3f" % start_head(c) for c in range(1, NCOL + 1)))
    write("site.bas", bas)

    lpf = ["# silty sand (convertible) over sand and gravel", "50 -1.0E+30 0",
           "1 0", "0 0", "1.0 1.0", "0 0", "0 0"]
    for k in range(NLAY):
        lpf += ["CONSTANT %.2f" % HK[k], "CONSTANT %.2f" % VKA[k]]
    write("site.lpf", lpf)

    write("site.rch", ["# areal recharge of about 110 mm a year", fixed(3, 50), fixed(1),
                       "CONSTANT %.4f" % RECHARGE])
    write("site.pcg", ["# PCG solver", fixed(50, 100, 1),
                       fixed("1.0E-05", "1.0E-03", "0.99", 2, 1, 2, "1.0")])
    write("site.oc", ["# output control", "HEAD SAVE UNIT 51", "DRAWDOWN SAVE UNIT 52", "",
                      "PERIOD 1 STEP 1", "  SAVE HEAD", "  SAVE DRAWDOWN", "  SAVE BUDGET",
                      "  PRINT BUDGET"])
    # The well file as talverin writes it; here with the farm well alone.
    layer, row, column, rate = FARM_WELL
    write("site.wel", [fixed(1), fixed(1), fixed(layer, row, column, "%.4f" % rate, 0)])


def tracker_file(particles):
    lines = ["# particle tracking of the Mode 2 example site (order = TALVERIN.DAT particles)",
             "NAMEFILE talvemod.nam", "BUDGET   site.cbc", "HEADS    site.hds",
             "POROSITY " + " ".join("%.2f" % p for p in POROSITY),
             "WEAKSINKS STOP", "MAXTIME  36500", "PARTICLES %d" % len(particles)]
    for (layer, row, column, _, _) in particles:
        lines.append("  %d %2d %2d  0.5 0.5 0.5" % (layer, row, column))
    lines.append("END")
    write("mptalve.dat", lines)


def control_file(particles):
    runs, patterns, polish, increment, decrement, rank, lock, percent = SETTINGS
    L = ["talverin 2.6 -- example site, Mode 2",
         "# run mode, rate runs, maximum patterns, polishing, rate increment, decrement,",
         "# rank each iteration, lock out captured, percent required, restart, quiet,",
         "# delete zero-capture wells, stop on capture drop (both unused in Mode 2)",
         " 2 %d %d %d %.1f %.1f %d %d %.1f 0 1 0 0" % (runs, patterns, polish, increment,
                                                     decrement, rank, lock, percent),
         "# rows, columns, layers, dry cell value",
         " %d %d %d -999.0" % (NROW, NCOL, NLAY),
         "# minimum number of cells between well patterns",
         " %d" % CELLS_BETWEEN_PATTERNS,
         "# well file",
         " site.wel",
         "# drawdown file",
         " site.ddn",
         "# wells per pattern; then per well: layer, row offset, column offset, Q, Qmin,",
         "# Qmax, max drawdown (the last three unused in Mode 2)",
         " %d" % len(PATTERN)]
    for (layer, dr, dc, q, qmin, qmax, ddn) in PATTERN:
        L.append(" %d %d %d %.1f %.1f %.1f %.1f" % (layer, dr, dc, q, qmin, qmax, ddn))
    L.append("# legal cells for pattern wells, per layer, row by row (1 legal)")
    for _ in range(NLAY):
        for row in range(1, NROW + 1):
            L.append(" " + " ".join(
                "1" if LEGAL_ROWS[0] <= row <= LEGAL_ROWS[1] and
                LEGAL_COLUMNS[0] <= column <= LEGAL_COLUMNS[1] else "0"
                for column in range(1, NCOL + 1)))
    L += ["# capture locations (layer, row, column)", " 0",
          "# other wells (layer, row, column, rate): the farm well", " 1",
          " %d %d %d %.1f" % FARM_WELL,
          "# particles, map symbol size; then x, y, row, column, layer, weight, travel time, zone",
          " %d 4.0" % len(particles)]
    for (layer, row, column, weight, limit) in particles:
        x = (column - 0.5) * DELTA
        y = (NROW - row + 0.5) * DELTA
        L.append(" %.1f %.1f %d %d %d %d %.1f 1" % (x, y, row, column, layer, weight, limit))
    L += ["# drawdown constraints (unused in Mode 2)", " 0"]
    write("TALVERIN.DAT", L)


def main():
    particles = plume()
    model_files()
    tracker_file(particles)
    control_file(particles)


if __name__ == "__main__":
    main()
