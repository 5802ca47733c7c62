#include <gtest/gtest.h>

#include "ui/application.h"

// The window tests run inside the program's own application object, so that
// a failure reaches the user the way it does in the program.
int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    // The window tests need no display: the real clipboard and focus are the
    // end-to-end tests' part.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    nobr::TApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
