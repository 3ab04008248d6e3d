#pragma once
// Bytes in the user's code page to and from the toolkit's strings, losslessly.

#include <QString>
#include <string>
#include <string_view>

#include "platform/codepage.h"

namespace qem::qt {

inline QString ToQString(std::string_view bytes, const CodePage& codePage) {
  const std::string utf8 = codePage.toUtf8(bytes);
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

inline std::string FromQString(const QString& text, const CodePage& codePage) {
  const QByteArray utf8 = text.toUtf8();
  return codePage.fromUtf8(
      std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
}

}  // namespace qem::qt
