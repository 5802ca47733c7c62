#include "ui/window_accessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "ui/Unit1.h"

namespace nobr {
namespace {

// Qt asks each factory by class name, the most derived first; this one
// answers only for the window, which is otherwise read as any QWidget is.
// QAccessible::Window is what a QMainWindow reports; its name is the
// window's title.
QAccessibleInterface* windowAccessibleFactory(const QString& className, QObject* object) {
    if (className != QLatin1String(TForm1::staticMetaObject.className())) return nullptr;
    auto* window = qobject_cast<TForm1*>(object);
    return window ? new QAccessibleWidget(window, QAccessible::Window) : nullptr;
}

}  // namespace

void installWindowAccessibility() { QAccessible::installFactory(windowAccessibleFactory); }

}  // namespace nobr
