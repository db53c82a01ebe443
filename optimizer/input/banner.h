#pragma once
#include <cstdio>

// The three boxed banner lines, drawn with code-page-437 double-line bytes.
void writeConsoleBanner();
// The banner as the report starts: top border, title, bottom border, two newlines.
void writeReportBanner(std::FILE* report);
