/*
 * The constructor publishes the object through a file-wide pointer, because the installed handler
 * is a static function without an object of its own. That handler ends the process on a fatal
 * platform plugin message, queues other messages of the qt.qpa categories and forwards the rest to
 * the handler it replaced. The destructor restores that handler, then replays the queue in order
 * of arrival.
 */
#include "app/qt/display_start.h"

#include <cstdio>
#include <cstdlib>

namespace qem::qt {
namespace {

DisplayStart* g_active = nullptr;

bool IsPlatformCategory(const char* category) {
  return category != nullptr && QByteArray(category).startsWith("qt.qpa");
}

}  // namespace

QString NoDisplayMessage(const QString& display) {
  return display.isEmpty()
             ? QStringLiteral("qem2txt: no display could be opened (DISPLAY is not set)")
             : QStringLiteral("qem2txt: no display could be opened (DISPLAY is %1)").arg(display);
}

DisplayStart::DisplayStart() {
  g_active = this;
  // Qt hands back its default handler when none was installed.
  previous_ = qInstallMessageHandler(&DisplayStart::Handle);
}

DisplayStart::~DisplayStart() {
  // Handle must be out of use before g_active is cleared, since it dereferences that pointer
  // unchecked.
  qInstallMessageHandler(previous_);
  g_active = nullptr;
  for (const Held& held : held_) {
    const QMessageLogContext context(nullptr, 0, nullptr, held.category.constData());
    previous_(held.type, context, held.message);
  }
}

void DisplayStart::Handle(QtMsgType type, const QMessageLogContext& context,
                          const QString& message) {
  DisplayStart& self = *g_active;
  if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
    // Nothing of the user's is open yet: the dictionary is read later.
    const QByteArray line = NoDisplayMessage(qEnvironmentVariable("DISPLAY")).toLocal8Bit() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), stderr);
    std::fflush(stderr);
    // No destructor runs from here, so the held messages are dropped.
    std::_Exit(1);
  }
  if (type != QtFatalMsg && IsPlatformCategory(context.category)) {
    self.held_.push_back({type, QByteArray(context.category), message});
    return;
  }
  self.previous_(type, context, message);
}

}  // namespace qem::qt
