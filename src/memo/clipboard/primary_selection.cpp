#include "memo/clipboard/primary_selection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QWidget>

#include <new>

#include "charset/byte_codec.h"
#include "memo/clipboard/x11/x11_clipboard_owner.h"
#include "memo/memo_interface.h"
#include "memo/model/decoded_range.h"
#include "text/memo_capacity_error.h"
#include "text/text_buffer.h"

namespace nobr {
namespace {

const QString kPlainText = QStringLiteral("text/plain");

class SelectionOffer : public QMimeData {
public:
    explicit SelectionOffer(MemoInterface& memo)
        : box_(memo.widget()),
          memo_(&memo),
          revision_(memo.buffer().revision()),
          from_(memo.buffer().selectionStart()),
          to_(memo.buffer().selectionEnd()) {}

    QStringList formats() const override { return {kPlainText}; }
    bool hasFormat(const QString& type) const override { return type == kPlainText; }

protected:
    QVariant retrieveData(const QString& type, QMetaType) const override {
        if (type != kPlainText || !box_ || memo_->buffer().revision() != revision_) return QVariant();
        // Asked from inside Qt's handling of another program's request: a
        // selection there is no memory for is offered as nothing, rather
        // than thrown through Qt's own code.
        try {
            return clipboardText(memo_->buffer(), memo_->codec(), from_, to_);
        } catch (const MemoCapacityError&) {
            return QVariant();
        } catch (const std::bad_alloc&) {
            return QVariant();
        }
    }

private:
    // The box may be gone by the time another program asks.
    QPointer<const QWidget> box_;
    const MemoInterface* memo_;
    std::uint64_t revision_;
    std::size_t from_, to_;
};

}  // namespace

QMimeData* selectionOffer(MemoInterface& memo) { return new SelectionOffer(memo); }

void offerPrimarySelection(MemoInterface& memo) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard->supportsSelection() || !memo.buffer().hasSelection()) return;
    if (offerOwnPrimary(memo.buffer())) {
        // Offered until the text changes, as Qt's offer below is.
        static QMetaObject::Connection untilEdited;
        QObject::disconnect(untilEdited);
        untilEdited = memo.onTextEdited(memo.widget(), [](std::size_t, std::size_t, std::size_t) {
            QObject::disconnect(untilEdited);
            emptyOwnPrimary();
        });
        return;
    }
    clipboard->setMimeData(selectionOffer(memo), QClipboard::Selection);
}

}  // namespace nobr
