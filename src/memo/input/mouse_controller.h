#pragma once

#include <QBasicTimer>
#include <QElapsedTimer>
#include <QObject>
#include <QPointF>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>

class QDrag;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QMouseEvent;
class QWheelEvent;

namespace nobr {

class MemoControl;

// What the mouse does in the text box, over its control: a press places the
// caret, a drag selects (by words after a double click, by lines after a
// triple click, Shift extending either), held beyond the edge it scrolls
// the view on; the middle button pastes the primary selection; the wheel
// scrolls. And what is dragged: the selection dragged out, and text or a
// file dragged in, where a drop caret shows where text would go.
//
// Each event handler says whether it took the event; one it did not take
// the box hands to QAbstractScrollArea, as Qt's own boxes do.
class MouseController : public QObject {
    Q_OBJECT

public:
    // Carries a drag until it ends and says how (QDrag::exec, or a test's
    // own loop).
    using RunDrag = std::function<Qt::DropAction(QDrag&)>;
    MouseController(MemoControl& control, RunDrag runDrag);

    bool press(const QMouseEvent& event);
    bool move(const QMouseEvent& event);
    // Never taken: the box's base class hears each release too.
    void release(const QMouseEvent& event);
    bool doubleClick(const QMouseEvent& event);
    void wheel(QWheelEvent& event);
    void dragEnter(QDragEnterEvent& event);
    void dragMove(QDragMoveEvent& event);
    void dragLeave();
    void drop(QDropEvent& event);

signals:
    // One local file was dropped on the box; `path` is the bytes that name it.
    void fileDropped(const std::string& path);

protected:
    // The view scrolling on while a selection or a drag is held beyond its edge.
    void timerEvent(QTimerEvent* event) override;

private:
    bool isTripleClick(QPointF point) const;
    void selectLineAt(std::size_t offset);  // a triple click
    void selectTo(QPointF point);  // a drag of the mouse
    void autoScrollStep();
    void dragSelection();
    void pastePrimarySelection(QPointF point);  // a click of the middle button

    MemoControl& control_;
    RunDrag runDrag_;
    // A drag that selects: by words after a double-click, from this word;
    // by lines after a triple click, from this line.
    bool selecting_ = false;
    std::optional<std::pair<std::size_t, std::size_t>> wordSelection_;
    std::optional<std::pair<std::size_t, std::size_t>> lineSelection_;
    QPointF doubleClickPoint_;
    QElapsedTimer sinceDoubleClick_;
    QBasicTimer autoScroll_;
    QPointF dragPoint_;
    // A press inside the selection: a drag of it once the mouse moves far
    // enough, a click if it does not.
    std::optional<QPointF> dragFrom_;
    // While the selection is dragged: whether it has been dropped in the box.
    bool draggingSelection_ = false;
    bool droppedHere_ = false;
};

}  // namespace nobr
