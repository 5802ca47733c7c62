#pragma once

#include <QApplication>
#include <QTranslator>

namespace nobr {

// The application object. Commands raise their failures and catch none;
// this is where each one ends up, shown to the user, before the window goes
// on with the next event.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    static QWidget* failureOwner();

    // Qt's own texts (file dialogs, the text box's context menu, message box
    // buttons) in the desktop's language.
    QTranslator qtTexts_;
};

}  // namespace nobr
