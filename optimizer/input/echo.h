#pragma once
// Writing set-up lines to the report (talverin.out) and/or the console.
#include <cstdio>

enum EchoTarget : int { ToReport = 1, ToConsole = 2, ToBoth = 3 };

// printf-style line(s) to the chosen streams.
void echo(std::FILE* report, int targets, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
