#pragma once
// The ends of a streamed conversion: standard input or a file to read,
// standard output or a file to write.

#include <memory>
#include <string>

#include "app/cli/cli_convert.h"
#include "platform/files.h"

namespace qem::cli {

// Standard input, as raw reads: a pipe or terminal gives what it has, and
// says when it has nothing more for now.
class StandardInputSource : public ByteSource {
 public:
  StandardInputSource();
  std::size_t read(char* buffer, std::size_t size) override;
  bool moreAtOnce() override;
  std::size_t sizeHint() const override { return sizeHint_; }

 private:
  bool regular_ = false;
  std::size_t sizeHint_ = 0;
};

class FileSource : public ByteSource {
 public:
  // Throws Error("Cannot open file %s").
  explicit FileSource(const std::string& fileName) : file_(fileName) {}
  std::size_t read(char* buffer, std::size_t size) override { return file_.read(buffer, size); }
  std::size_t sizeHint() const override { return file_.sizeHint(); }

 private:
  InputFile file_;
};

// The source for an input name: "-" is standard input.
std::unique_ptr<ByteSource> OpenSource(const std::string& input);

class StandardOutputSink : public ByteSink {
 public:
  void write(std::string_view bytes) override;
  void flush() override;
};

// An open descriptor named as a file (/dev/stdout, /dev/fd/N).
class DescriptorSink : public ByteSink {
 public:
  explicit DescriptorSink(int descriptor) : descriptor_(descriptor) {}
  void write(std::string_view bytes) override;

 private:
  int descriptor_;
};

// A file written run by run through a FileReplacement: it replaces the old
// file only at commit(); a conversion that fails calls abandon(), which
// leaves the old file as it was.
class FileSink : public ByteSink {
 public:
  // Throws Error("Cannot create file %s").
  explicit FileSink(const std::string& fileName) : file_(fileName) {}
  void write(std::string_view bytes) override { file_.write(bytes); }
  void commit() { file_.commit(); }
  void abandon() { file_.abandon(); }

 private:
  FileReplacement file_;
};

}  // namespace qem::cli
