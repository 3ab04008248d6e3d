#include "ui/qt/styleless_document.h"

#include <Qsci/qsciscintillabase.h>

#include <cstdint>

namespace qem::qt {
namespace {

using Sci = QsciScintillaBase;

// The editor answers a pointer as a long, which holds one on this system.
static_assert(sizeof(long) >= sizeof(void*));
void* AsPointer(long value) { return reinterpret_cast<void*>(static_cast<std::intptr_t>(value)); }

}  // namespace

StylelessDocument::StylelessDocument(QsciScintillaBase& editor) : editor_(editor) {
  void* const styleless = AsPointer(editor_.SendScintilla(
      Sci::SCI_CREATEDOCUMENT, 0UL, static_cast<long>(Sci::SC_DOCUMENTOPTION_STYLES_NONE)));
  if (styleless == nullptr) return;  // the editor keeps its own document
  void* const original = editor_.SendScintillaPtrResult(Sci::SCI_GETDOCPOINTER);
  // Reference counts: the new document starts with one (ours), the shown one
  // has the editor's. Ours on the original keeps it while the editor shows
  // the new one, which then has only the editor's.
  editor_.SendScintilla(Sci::SCI_ADDREFDOCUMENT, 0UL, original);
  editor_.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, styleless);
  editor_.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, styleless);
  original_ = original;
}

StylelessDocument::~StylelessDocument() {
  if (original_ == nullptr) return;
  // Showing the original again frees the styleless document (the editor held
  // its only reference); the editor takes one on the original, so ours goes.
  editor_.SendScintilla(Sci::SCI_SETDOCPOINTER, 0UL, original_);
  editor_.SendScintilla(Sci::SCI_RELEASEDOCUMENT, 0UL, original_);
}

}  // namespace qem::qt
