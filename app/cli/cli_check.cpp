#include "app/cli/cli_check.h"

#include "core/dictcheck.h"

namespace qem::cli {

std::string DictionaryCheckReport(const std::string& dictionaryFile, const LineList& dictionary,
                                  const CodePage& codePage, bool& clean) {
  const std::vector<DictionaryFinding> findings = CheckDictionary(dictionary, codePage);
  std::string report;
  for (const DictionaryFinding& finding : findings) {
    report += dictionaryFile + ":" + std::to_string(finding.line + 1) + ": " +
              DescribeFinding(finding, dictionary, codePage) + ": " + dictionary[finding.line] +
              "\n";
  }
  clean = findings.empty();
  report += dictionaryFile + ": " +
            (clean ? std::string("no findings")
                   : std::to_string(findings.size()) +
                         (findings.size() == 1 ? " finding" : " findings")) +
            " in " + std::to_string(dictionary.size()) + " lines\n";
  return report;
}

}  // namespace qem::cli
