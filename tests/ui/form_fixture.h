#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "ui/Unit1.h"

namespace nobr::test {

// The real window, shown and active, as the user meets it.
class FormTest : public testing::Test {
protected:
    FormTest() : form(CodePage::utf8()) {
        form.show();
        form.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    std::string text() const { return form.ui.Memo1->wholeText(); }

    TForm1 form;
};

}  // namespace nobr::test
