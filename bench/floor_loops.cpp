// Stand-alone loops that show the floor under quorle's copy on this machine:
// the same 256 KiB blocks, no progress, no checks. bench/run does not use it;
// build and run it by hand next to cat (see the README's benchmark notes):
//   g++ -O2 -std=c++20 bench/floor_loops.cpp -o /tmp/floor_loops
//   /tmp/floor_loops copy|probe|probe-copy|drop-cr IN OUT
// copy:       pread and write each block unchanged (the floor of any read-convert-write tool)
// probe:      pread each block and memchr it for a CR, writing nothing (the CR probe -crlf needs)
// probe-copy: probe, then copy (the floor of -crlf, which must know first that no CR is there)
// drop-cr:    pread, drop the CRs run by run with memchr and memcpy, write (the older pass)

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kBlock = 256 * 1024;

bool probe(int in) {
  std::vector<char> block(kBlock);
  off_t at = 0;
  for (ssize_t got; (got = pread(in, block.data(), kBlock, at)) > 0; at += got) {
    if (std::memchr(block.data(), '\r', static_cast<std::size_t>(got)) != nullptr) return true;
  }
  return false;
}

void copy(int in, int out, bool dropCr) {
  std::vector<char> block(kBlock);
  std::vector<char> converted(kBlock);
  off_t at = 0;
  for (ssize_t got; (got = pread(in, block.data(), kBlock, at)) > 0; at += got) {
    const char* data = block.data();
    std::size_t length = static_cast<std::size_t>(got);
    if (dropCr) {
      std::size_t used = 0;
      for (const char* run = data; run < data + length;) {
        const void* cr = std::memchr(run, '\r', static_cast<std::size_t>(data + length - run));
        const char* end = cr != nullptr ? static_cast<const char*>(cr) : data + length;
        std::memcpy(converted.data() + used, run, static_cast<std::size_t>(end - run));
        used += static_cast<std::size_t>(end - run);
        run = end + 1;
      }
      data = converted.data();
      length = used;
    }
    if (write(out, data, length) != static_cast<ssize_t>(length)) return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  const std::string_view mode = argv[1];
  const int in = open(argv[2], O_RDONLY);
  const int out = open(argv[3], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0) return 1;
  if (mode == "probe" || mode == "probe-copy") {
    if (probe(in)) std::puts("CR found");
  }
  if (mode == "copy" || mode == "probe-copy") copy(in, out, false);
  if (mode == "drop-cr") copy(in, out, true);
  return 0;
}
