#include "memo/accessibility/accessibility_factory.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include "memo/accessibility/accessible.h"
#include "memo/memo.h"

// The one file of the box's accessibility that knows TMemo: Qt asks a
// factory by class name for each widget, and this one answers for the box
// with a MemoAccessible over what its control hands out (MemoInterface).
// The box does not include it, so the arrow runs from here down to the box and the
// accessibility code below it never reaches back up.

namespace nobr {
namespace {

// The viewport the box draws in hands its focus on to the box, so that Qt
// would say it has the focus as well: a nameless thing a screen reader would
// hear of beside the box. It never claims the focus.
class MemoViewportAccessible : public QAccessibleWidget {
public:
    explicit MemoViewportAccessible(QWidget* viewport) : QAccessibleWidget(viewport, QAccessible::Client) {}
    QAccessible::State state() const override {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = false;
        state.focused = false;
        return state;
    }
};

QAccessibleInterface* memoAccessibleFactory(const QString& className, QObject* object) {
    if (className == QLatin1String(TMemo::staticMetaObject.className())) {
        auto* memo = qobject_cast<TMemo*>(object);
        return memo ? new MemoAccessible(memo->control()) : nullptr;
    }
    const auto* memo = qobject_cast<const TMemo*>(object->parent());
    if (memo && object == memo->viewport()) return new MemoViewportAccessible(memo->viewport());
    return nullptr;
}

}  // namespace

void installMemoAccessibility() { QAccessible::installFactory(memoAccessibleFactory); }

}  // namespace nobr
