#pragma once

#include <QApplication>
#include <QTranslator>

namespace nobr {

// The application object: Qt's texts, the window's font and icon, the text
// box's accessibility, and the last backstop for a failure that no command
// runner caught.
class TApplication : public QApplication {
public:
    TApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

private:
    // Qt's own texts (file dialogs, the text box's context menu, message box
    // buttons) in the desktop's language.
    QTranslator qtTexts_;
};

}  // namespace nobr
