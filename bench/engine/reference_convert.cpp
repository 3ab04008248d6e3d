// The reference engine as a command, for the benchmark: converts one file
// with the straightforward algorithm and writes the result to standard output.
//
// usage: qem-bench-reference DICTIONARY INPUT [CODEPAGE]   (default 1252)

#include <cstdio>
#include <iostream>

#include "core/conversion.h"
#include "core/dictionary.h"
#include "platform/codepage.h"
#include "platform/errors.h"

int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::cerr << "usage: qem-bench-reference DICTIONARY INPUT [CODEPAGE]\n";
    return 2;
  }
  try {
    const auto codePage = qem::MakeCodePage(argc == 4 ? argv[3] : "1252");
    qem::LineList dictionary;
    qem::LoadDictionary(dictionary, argv[1]);
    const std::string source = qem::ReadPaneText(argv[2], *codePage);
    std::string result;
    qem::ConvertPaneTextReference(source, dictionary, *codePage, result);
    std::fwrite(result.data(), 1, result.size(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "qem-bench-reference: " << e.what() << "\n";
    return 1;
  }
}
