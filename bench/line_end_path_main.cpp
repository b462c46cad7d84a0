// Prints the name of the line-end path the conversion pass selects on this
// machine, for bench/run to report beside its figures.

#include <cstdio>

#include "convert/line_end_kernels.h"

int main() {
  std::puts(quorle::SelectedLineEndKernels().name);
  return 0;
}
