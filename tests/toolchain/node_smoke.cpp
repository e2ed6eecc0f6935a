// Proves a program built for node reads and writes files in the folder it is started in and
// prints byte for byte what the same program built for this machine prints.
//
//   node_smoke INPUT OUTPUT
//
// Reads INPUT, prints each of its lines numbered (CR LF kept, as Lank.dat has them), then a
// Japanese line and a last line without a newline; writes OUTPUT with INPUT's bytes in reverse
// order. Exits 3 when it has done all that, so that the exit status is proven to come through.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot open %s\n", argv[1]);
    return 1;
  }
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  int number = 0;
  std::string::size_type start = 0;
  while (start < text.size()) {
    auto end = text.find('\n', start);
    end = end == std::string::npos ? text.size() : end + 1;
    std::printf("%d: %s", ++number, text.substr(start, end - start).c_str());
    start = end;
  }
  std::printf("\n%zu bytes, %d lines\nファイル %s\nno newline", text.size(), number, argv[1]);
  std::ofstream out(argv[2], std::ios::binary);
  const std::string reversed(text.rbegin(), text.rend());
  out << reversed;
  out.close();
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", argv[2]);
    return 1;
  }
  return 3;
}
