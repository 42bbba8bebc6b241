#include <QApplication>

#include <gtest/gtest.h>

// Widget tests need the application object before the first widget exists; velmora_test sets the offscreen
// platform for CTest, and a direct run gets it here.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
