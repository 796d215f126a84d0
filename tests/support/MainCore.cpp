#include <QCoreApplication>
#include <gtest/gtest.h>

// Logic tests run under a QCoreApplication: no widgets, but Qt SQL and QSettings work.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
