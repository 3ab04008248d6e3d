/*
 * Builds the whole report as one string and leaves printing it to the caller, who learns the
 * verdict through `clean`.
 */
#include "app/cli/cli_check.h"

#include "core/dictcheck.h"

namespace qem::cli {

std::string DictionaryCheckReport(const std::string& dictionaryFile, const LineList& dictionary,
                                  std::string_view fileBytes, const CodePage& codePage,
                                  bool& clean) {
  const std::vector<DictionaryFinding> findings = CheckDictionary(dictionary, codePage, fileBytes);
  std::string report;
  for (const DictionaryFinding& finding : findings) {
    // A NUL may stand at the start of a line that reading never made.
    const std::string text = finding.line < dictionary.size() ? dictionary[finding.line] : "";
    report += dictionaryFile + ":" + std::to_string(finding.line + 1) + ": " +
              DescribeFinding(finding, dictionary, codePage) + ": " + text + "\n";
  }
  // Set before the summary, which reads it; the value passed in is ignored.
  clean = findings.empty();
  // Only a count of exactly 1 takes the singular, so an empty dictionary reads "0 lines".
  report += dictionaryFile + ": " +
            (clean ? std::string("no findings")
                   : std::to_string(findings.size()) +
                         (findings.size() == 1 ? " finding" : " findings")) +
            " in " + std::to_string(dictionary.size()) +
            (dictionary.size() == 1 ? " line\n" : " lines\n");
  return report;
}

}  // namespace qem::cli
