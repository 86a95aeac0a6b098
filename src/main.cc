// Entry point of zerb: hands the command line to the run driver.
#include "run/driver.h"

int main(int argc, char** argv) { return zerb::run_zerb(argc, argv); }
