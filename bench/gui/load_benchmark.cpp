// Load as the user meets it: read the file into the source pane, convert it
// with the dictionary, set the result pane, and paint both panes.
//   QT_QPA_PLATFORM=offscreen bench_gui
// The files are made once, in a temporary folder, from a fixed seed.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <filesystem>
#include <fstream>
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

constexpr std::size_t kSourceBytes = 10 * 1024 * 1024;
constexpr int kEntries = 1000;

class FixedChooser : public qem::FileChooser {
 public:
  explicit FixedChooser(std::string fileName) : fileName_(std::move(fileName)) {}
  std::optional<std::string> execute() override { return fileName_; }

 private:
  std::string fileName_;
};

// A QEM-like dictionary, "^k<n> - <expansion>", and a source text of lines
// about 70 bytes long in which every fourth word is one of its keys.
struct Workload {
  Workload() : folder(fs::temp_directory_path() / ("qem-bench-gui-" + std::to_string(getpid()))) {
    fs::create_directories(folder);
    std::mt19937 random(20261222);
    std::string dictionary;
    for (int i = 0; i < kEntries; ++i) {
      dictionary += "^k" + std::to_string(i) + " - expansion number " + std::to_string(i) + "\r\n";
    }
    std::ofstream(folder / "dic.txt", std::ios::binary) << dictionary;

    static const char* const kWords[] = {"the",      "report", "was",  "sent", "to",  "all",
                                         "managers", "before", "noon", "and",  "then"};
    std::string source;
    source.reserve(kSourceBytes + 100);
    std::size_t lineLength = 0;
    while (source.size() < kSourceBytes) {
      std::string word = random() % 4 == 0 ? "^K" + std::to_string(random() % kEntries)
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

const Workload& TheWorkload() {
  static const Workload workload;
  return workload;
}

void BM_LoadConvertAndShow(benchmark::State& state) {
  const Workload& workload = TheWorkload();
  const std::unique_ptr<qem::CodePage> codePage =
      qem::MakeCodePage(state.range(0) == 0 ? "utf-8" : "1252");
  qem::qt::PaneEditor memo1Editor, memo2Editor;
  for (qem::qt::PaneEditor* editor : {&memo1Editor, &memo2Editor}) {
    editor->resize(437, 560);
    editor->show();
  }
  qem::qt::ScintillaTextPane memo1(memo1Editor, *codePage), memo2(memo2Editor, *codePage);
  FixedChooser open((workload.folder / "in.qem").string());
  FixedChooser save("");
  qem::qt::QtBusyCursor cursor;
  qem::TForm1 form({memo1, memo2, open, save, cursor},
                   {*codePage, (workload.folder / "dic.txt").string(), ""});
  form.FormCreate();
  QApplication::processEvents();

  for (auto _ : state) {
    form.Button1Click();
    memo1Editor.repaint();
    memo2Editor.repaint();
  }
  state.counters["result_bytes"] = static_cast<double>(memo2.text().size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                          static_cast<std::int64_t>(kSourceBytes));
}
// 0: UTF-8 (bytes go into the panes as they are), 1: code page 1252 (converted for display).
BENCHMARK(BM_LoadConvertAndShow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
