#pragma once
// The start of the application object without a display. Qt prints its
// platform plugin's messages and aborts when it cannot open one; while a
// DisplayStart lives, those messages are held back and such a failure ends
// the program with one line on standard error and exit status 1. Once the
// application object stands, the held messages go out as Qt would have
// printed them.

#include <QString>
#include <QtMessageHandler>
#include <vector>

namespace qem::qt {

// The line said when no display could be opened; `display` is the value of
// DISPLAY, empty when it is not set.
QString NoDisplayMessage(const QString& display);

class DisplayStart {
 public:
  DisplayStart();
  ~DisplayStart();
  DisplayStart(const DisplayStart&) = delete;
  DisplayStart& operator=(const DisplayStart&) = delete;

 private:
  static void Handle(QtMsgType type, const QMessageLogContext& context, const QString& message);

  struct Held {
    QtMsgType type;
    QByteArray category;
    QString message;
  };
  QtMessageHandler previous_ = nullptr;
  std::vector<Held> held_;
};

}  // namespace qem::qt
