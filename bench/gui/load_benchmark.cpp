// Load as the user meets it: read the file into the source pane, convert it
// with the dictionary, set the result pane, and paint both panes.
//   QT_QPA_PLATFORM=offscreen bench_gui
//   QEM_BENCH_GUI_MB=60 bench_gui --benchmark_filter=LoadOnce   (one load, for /usr/bin/time -v)
// The files are made once per code page, in a temporary folder, from a fixed seed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>

#include "core/conversion.h"
#include "core/textlines.h"
#include "ui/convert.h"
#include "ui/qt/qt_busy_cursor.h"
#include "ui/qt/scintilla_pane.h"

namespace {

namespace fs = std::filesystem;

constexpr int kEntries = 1000;

// 10 MB unless QEM_BENCH_GUI_MB says otherwise.
std::size_t SourceBytes() {
  const char* megabytes = std::getenv("QEM_BENCH_GUI_MB");
  const long value = megabytes == nullptr ? 0 : std::atol(megabytes);
  return static_cast<std::size_t>(value > 0 ? value : 10) * 1024 * 1024;
}

// The code page of each benchmark argument, and a few words of its own script
// so that the display conversion has real work.
struct CodePageCase {
  const char* name;
  std::vector<std::string> nativeWords;
};
const CodePageCase kCodePageCases[] = {
    {"utf-8", {"\xd0\xbe\xd1\x82\xd1\x87\xd1\x91\xd1\x82", "\xd0\xb8"}},  // Cyrillic
    {"1252", {"caf\xe9", "na\xefve"}},
    {"1251", {"\xee\xf2\xf7\xb8\xf2", "\xe8"}},                 // the same Cyrillic words
    {"932", {"\x93\xfa\x96\x7b\x8c\xea", "\x82\xa0\x82\xa2"}},  // kanji, hiragana
};

class FixedChooser : public qem::FileChooser {
 public:
  explicit FixedChooser(std::string fileName) : fileName_(std::move(fileName)) {}
  std::optional<std::string> execute() override { return fileName_; }

 private:
  std::string fileName_;
};

// Nothing is expected to be said while measuring; what is, is printed.
class PrintedErrors : public qem::ErrorDisplay {
 public:
  void showError(std::string_view text) noexcept override {
    std::fprintf(stderr, "load_benchmark: %.*s\n", static_cast<int>(text.size()), text.data());
  }
};

// A QEM-like dictionary, "^k<n> - <expansion>", and a source text of lines
// about 70 bytes long in which every fourth word is one of its keys. The
// expansions are as long as the keys, so that the result of a 60 MB load still
// fits a pane (64 MiB).
struct Workload {
  explicit Workload(const CodePageCase& codePage)
      : folder(fs::temp_directory_path() /
               ("qem-bench-gui-" + std::to_string(getpid()) + "-" + codePage.name)) {
    fs::create_directories(folder);
    std::mt19937 random(20261222);
    std::string dictionary;
    for (int i = 0; i < kEntries; ++i) {
      dictionary += "^k" + std::to_string(i) + " - E" + std::to_string(i) + "\r\n";
    }
    std::ofstream(folder / "dic.txt", std::ios::binary) << dictionary;

    static const char* const kWords[] = {"the",      "report", "was",  "sent", "to",  "all",
                                         "managers", "before", "noon", "and",  "then"};
    const std::size_t sourceBytes = SourceBytes();
    std::string source;
    source.reserve(sourceBytes + 100);
    std::size_t lineLength = 0;
    while (source.size() < sourceBytes) {
      const unsigned pick = random() % 8;
      std::string word = pick < 2   ? "^K" + std::to_string(random() % kEntries)
                         : pick < 3 ? codePage.nativeWords[random() % codePage.nativeWords.size()]
                                    : kWords[random() % std::size(kWords)];
      source += word;
      lineLength += word.size() + 1;
      if (lineLength > 70) {
        source += "\n";
        lineLength = 0;
      } else {
        source += ' ';
      }
    }
    std::ofstream(folder / "in.qem", std::ios::binary) << source;
  }
  ~Workload() { fs::remove_all(folder); }

  fs::path folder;
};

const Workload& TheWorkload(std::size_t codePageCase = 0) {
  static std::map<std::size_t, std::unique_ptr<Workload>> workloads;
  std::unique_ptr<Workload>& workload = workloads[codePageCase];
  if (!workload) workload = std::make_unique<Workload>(kCodePageCases[codePageCase]);
  return *workload;
}

void BM_LoadConvertAndShow(benchmark::State& state) {
  const auto codePageCase = static_cast<std::size_t>(state.range(0));
  const Workload& workload = TheWorkload(codePageCase);
  const std::unique_ptr<qem::CodePage> codePage =
      qem::MakeCodePage(kCodePageCases[codePageCase].name);
  qem::qt::PaneEditor memo1Editor, memo2Editor;
  for (qem::qt::PaneEditor* editor : {&memo1Editor, &memo2Editor}) {
    editor->resize(437, 560);
    editor->show();
  }
  qem::qt::ScintillaTextPane memo1(memo1Editor, *codePage), memo2(memo2Editor, *codePage);
  FixedChooser open((workload.folder / "in.qem").string());
  FixedChooser save("");
  qem::qt::QtBusyCursor cursor;
  PrintedErrors errors;
  qem::TForm1 form({memo1, memo2, open, save, cursor, errors},
                   {*codePage, (workload.folder / "dic.txt").string(), ""});
  form.FormCreate();
  QApplication::processEvents();

  for (auto _ : state) {
    form.Button1Click();
    memo1Editor.repaint();
    memo2Editor.repaint();
  }
  // Counted piece by piece: a whole copy of the result here would be the
  // process's peak rather than the load's.
  std::size_t resultBytes = 0;
  memo2.forEachTextPiece([&](std::string_view piece) { resultBytes += piece.size(); });
  state.counters["result_bytes"] = static_cast<double>(resultBytes);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(SourceBytes()));
}
// 0: UTF-8 (bytes go into the panes as they are); 1: 1252, 2: 1251, 3: 932 (converted for display).
BENCHMARK(BM_LoadConvertAndShow)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->MinTime(2.0);
// One load in a fresh window, the user's case: the peak memory of the process is that of one Load.
BENCHMARK(BM_LoadConvertAndShow)
    ->Name("LoadOnce")
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The parts of Load, to see where the time goes.
void BM_ConvertOnly(benchmark::State& state) {
  const Workload& workload = TheWorkload();
  const std::unique_ptr<qem::CodePage> codePage = qem::MakeCodePage("utf-8");
  const std::string text = qem::ReadPaneText((workload.folder / "in.qem").string(), *codePage);
  qem::LineList dictionary;
  qem::ReadLineList((workload.folder / "dic.txt").string(), dictionary);
  for (auto _ : state) {
    std::string result;
    qem::ConvertPaneText(text, dictionary, *codePage, result);
    benchmark::DoNotOptimize(result.data());
  }
}
BENCHMARK(BM_ConvertOnly)->Unit(benchmark::kMillisecond);

void BM_SetPaneText(benchmark::State& state) {
  const Workload& workload = TheWorkload();
  const std::unique_ptr<qem::CodePage> codePage = qem::MakeCodePage("utf-8");
  const std::string text = qem::ReadPaneText((workload.folder / "in.qem").string(), *codePage);
  qem::qt::PaneEditor editor;
  editor.resize(437, 560);
  editor.show();
  qem::qt::ScintillaTextPane pane(editor, *codePage);
  for (auto _ : state) {
    pane.setText(text);
    editor.repaint();
  }
}
BENCHMARK(BM_SetPaneText)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
