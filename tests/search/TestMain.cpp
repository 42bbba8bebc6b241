#include <QApplication>

#include <gtest/gtest.h>

// The dialog's tests need the application object before the first widget; a direct run gets the offscreen
// platform here, as CTest gives it.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
