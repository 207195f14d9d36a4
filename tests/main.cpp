#include <QCoreApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // Real-thread tests post to the main queue, which is this application's event loop.
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
