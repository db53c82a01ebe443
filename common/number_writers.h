#pragma once
// Fixed-width number writers for the MODFLOW well file and the restart file.
#include <cstdint>
#include <cstdio>

// width > 0: "%*d", returns 1; width 0: " %d", returns characters written.
// A newline follows when endLine is non-zero.
int writeIntField(std::FILE* stream, int width, std::int32_t value, int endLine);

// form is 'e', 'f' or 'g'. Returns 0 and writes nothing when the field cannot
// be formed (negative decimals, unknown form); 1 otherwise (width 0: the number
// of characters written).
int writeRealField(std::FILE* stream, int width, double value, char form, int decimals,
                   int endLine);
