#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>

#include <string>

#include "ui/Unit1.h"
#include "ui/ui_test_support.h"

namespace nobr::test {

// The real window in a code page, shown and active, as the user meets it.
class ShownForm : public TForm1 {
public:
    explicit ShownForm(const CodePage& page) : TForm1(page) { showActive(*this); }
};

// The window in UTF-8, for tests that click its buttons and read its box.
class FormTest : public testing::Test {
protected:
    void click(QAbstractButton* button) { QTest::mouseClick(button, Qt::LeftButton); }
    std::string text() const { return form.ui.Memo1->wholeText(); }

    ShownForm form{CodePage::utf8()};
};

}  // namespace nobr::test
