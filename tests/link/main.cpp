// The link tests need a Qt event loop: one QCoreApplication for all of them.
#include <QCoreApplication>
#include <QLoggingCategory>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Pseudo-terminals have no modem lines; the link says so on every open.
    QLoggingCategory::setFilterRules(QStringLiteral("fyx.link.warning=false"));
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
