// cp437text: a language source in UTF-8 to the program's character set.
//   cp437text [--escape] [--dos] IN OUT
// --escape writes the converted characters as \xHH escapes (resource sources); --dos gives the
// output CR LF line ends (help and presentation texts). A source that is not UTF-8 or holds a
// character CP437 lacks is refused with IN:LINE: and a reason, and no output is left.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "text/utf8_cp437.h"

int main(int argc, char** argv) {
  bool escape = false, dos = false;
  int k = 1;
  for (; k < argc && argv[k][0] == '-' && argv[k][1] == '-'; ++k) {
    const std::string flag = argv[k];
    if (flag == "--escape") escape = true;
    else if (flag == "--dos") dos = true;
    else break;
  }
  if (argc - k != 2) {
    std::fprintf(stderr, "usage: cp437text [--escape] [--dos] IN OUT\n");
    return 2;
  }
  std::ifstream in(argv[k], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot be read\n", argv[k]);
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::string text, error;
  if (!cp437::convert(ss.str(), escape, &text, &error)) {
    std::fprintf(stderr, "%s:%s\n", argv[k], error.substr(5).c_str());
    std::remove(argv[k + 1]);
    return 1;
  }
  if (dos) text = cp437::dos_line_ends(text);
  std::ofstream out(argv[k + 1], std::ios::binary);
  out << text;
  if (!out.flush()) {
    std::fprintf(stderr, "%s: cannot be written\n", argv[k + 1]);
    return 1;
  }
  return 0;
}
