#pragma once
// An editor document that keeps no style bytes.

class QsciScintillaBase;

namespace qem::qt {

// While it lives, `editor` shows a document of its own made without style
// storage: a plain pane has no styling, and the editor's default document
// keeps one style byte per byte of text (as much again as the text). The
// document QsciScintilla made and recorded is kept aside and shown again on
// destruction, before QsciScintilla's own teardown looks at it, so its
// bookkeeping of documents and their references stays as it was.
// Construct it before any setting that belongs to the document (code page,
// line-end mode, read-only, undo collection): a document starts with the
// defaults.
class StylelessDocument {
 public:
  explicit StylelessDocument(QsciScintillaBase& editor);
  ~StylelessDocument();
  StylelessDocument(const StylelessDocument&) = delete;
  StylelessDocument& operator=(const StylelessDocument&) = delete;

 private:
  QsciScintillaBase& editor_;
  void* original_ = nullptr;  // one reference of ours while another is shown
};

}  // namespace qem::qt
