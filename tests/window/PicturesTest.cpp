// The trees' pictures: each node its image by number, the inactive overlay
// drawn over it; and the program's hints.

#include "window/WindowSupport.h"

#include <QHelpEvent>
#include <QImage>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

namespace {
// Comparing images for equality takes their format into account, so whatever is compared with this
// result has to be converted to ARGB32 as well. An overlay of -1 means none.
QImage Picture(int image, int overlay = -1)
{
    return TreeImage(image, overlay).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}
}  // namespace

TEST(TreePictures, EveryImageNumberHasItsOwnPictureAndTheOverlayIsDrawnOverIt)
{
    QList<QImage> seen;
    for (int image = 0; image < kTreeImageCount; ++image) {
        SCOPED_TRACE(image);
        const QImage picture = Picture(image);
        ASSERT_FALSE(picture.isNull());
        EXPECT_EQ(picture.size(), QSize(16, 16));
        // The images are compared by content, so two numbers sharing one drawing are caught.
        EXPECT_FALSE(seen.contains(picture));  // no two alike
        seen << picture;
        // The overlay is itself one of the numbered images: it must be unique too, but is not
        // drawn over itself.
        if (image == kInactiveOverlay)
            continue;
        // The overlay's red cross covers the lower right; the rest stays.
        const QImage marked = Picture(image, kInactiveOverlay);
        EXPECT_NE(marked, picture);
        EXPECT_EQ(QColor(marked.pixel(11, 11)), QColor("#D02020"));
        EXPECT_EQ(marked.pixel(1, 1), picture.pixel(1, 1));
    }
    // Valid numbers run from 0 to kTreeImageCount - 1; the neighbours on both sides give an empty
    // icon.
    EXPECT_TRUE(TreeImage(-1).isNull());
    EXPECT_TRUE(TreeImage(kTreeImageCount).isNull());
}

TEST_F(WindowFixture, TheTreeShowsEachNodesPictureWithItsOverlay)
{
    UserWindow& w = Open();
    w.Main.CreateDeviceItemClick(54);
    int nodes = 0, inactive = 0;
    for (QTreeWidgetItemIterator it(Tree()); *it; ++it) {
        QTreeWidgetItem* node = *it;
        ++nodes;
        SCOPED_TRACE(node->text(0).toStdString());
        ASSERT_FALSE(node->icon(0).isNull());
        // The expected picture is built from the node's own numbers, so an icon not renewed after
        // a number changed would show up here.
        EXPECT_EQ(node->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                  Picture(ImageIndex(node), OverlayIndex(node)));
        EXPECT_FALSE(node->font(0).italic());
        if (OverlayIndex(node) == kInactiveOverlay)
            ++inactive;
    }
    // Keeps the checks in the loop from passing on a nearly empty tree or one without crosses.
    EXPECT_GT(nodes, 10);
    ASSERT_GT(inactive, 0);
    // A record made active loses its cross.
    QTreeWidgetItem* input = ChildNode(Tree(), nullptr, "Входы")->child(0);
    // Made inactive first, so that the next call is a real change whatever state the input started
    // in.
    SetNodeActive(input, false);
    const QImage before = input->icon(0).pixmap(16, 16).toImage();
    SetNodeActive(input, true);
    EXPECT_NE(input->icon(0).pixmap(16, 16).toImage(), before);
    EXPECT_EQ(input->icon(0).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), Picture(8));

    // On screen: the tree's rows carry the pictures, the crosses included.
    Tree()->expandAll();
    Spin(50);
    const QImage shot = Tree()->viewport()->grab().toImage();
    bool red = false;
    // Searches only the leftmost 40 pixels of the rows, and both loops end at the first red pixel.
    for (int y = 0; y < shot.height() && !red; ++y)
        for (int x = 0; x < 40 && !red; ++x)
            red = QColor(shot.pixel(x, y)) == QColor("#D02020");
    EXPECT_TRUE(red);
    const QString out = qEnvironmentVariable("FYX_SCREENSHOT");
    if (!out.isEmpty())
        w.grab().save(out);
}

TEST_F(WindowFixture, HintsAreLightGreenNarrowAndShownWithTheirText)
{
    UserWindow& w = Open();
    QToolButton* button = nullptr;
    // A bar without this action returns null, which the cast passes on, so a button already found
    // is kept.
    for (QToolBar* bar : w.findChildren<QToolBar*>())
        if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(w.ActionLoadFromFile)))
            button = b;
    ASSERT_NE(button, nullptr);
    const QPoint at = button->rect().center();
    // The event is sent straight to the button, so the test needs no mouse resting over it.
    QHelpEvent help(QEvent::ToolTip, at, button->mapToGlobal(at));
    QApplication::sendEvent(button, &help);
    ASSERT_TRUE(WaitUntil([] { return QToolTip::isVisible(); }, 2000));
    // Line breaks put into the hint become spaces, so the sentence is found wherever it was
    // wrapped.
    EXPECT_TRUE(QToolTip::text().replace("<br>", " ").contains("Загрузить конфигурацию из файла"));
    EXPECT_EQ(QToolTip::palette().color(QPalette::ToolTipBase), QColor(0xC0, 0xDC, 0xC0));
    EXPECT_TRUE(qApp->styleSheet().contains("max-width: 240px"));
    QToolTip::hideText();
}
