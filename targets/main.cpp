#include "targets/keldoran_run.h"

int main(int argc, char** argv) { return runKeldoran(argc, argv); }
