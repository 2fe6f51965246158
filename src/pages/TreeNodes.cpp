/*
 * Stores a tree node's kind, state, picture and overlay as item data in column 0, and builds its
 * icon from the last two. Changing the picture or the overlay redraws the icon through a cache
 * shared by all trees. The state number is also the sort key: sorting takes each level's children
 * out, orders them and puts them back, then reopens the nodes that were open. The remaining
 * helpers create, locate, delete and select nodes.
 */
#include "pages/TreeNodes.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QListWidget>
#include <QSet>
#include <QSignalBlocker>
#include <QTreeWidget>
#include <algorithm>

namespace {
enum Role : int {
    RoleKind = Qt::UserRole + 1,
    RoleState,
    RoleImage,
    RoleOverlay,
};

int IntData(const QTreeWidgetItem* node, int role, int def)
{
    // A null node and a role never set both give the default, so the getters can be called with
    // null.
    if (!node)
        return def;
    const QVariant v = node->data(0, role);
    return v.isValid() ? v.toInt() : def;
}

void CollectExpanded(QTreeWidgetItem* parent, QSet<QTreeWidgetItem*>& expanded)
{
    for (int i = 0; i < parent->childCount(); ++i) {
        QTreeWidgetItem* c = parent->child(i);
        if (c->isExpanded())
            expanded.insert(c);
        // Goes into closed nodes too, since a node may be open beneath a closed parent.
        CollectExpanded(c, expanded);
    }
}

void SortChildren(QTreeWidgetItem* parent)
{
    QList<QTreeWidgetItem*> children = parent->takeChildren();
    // The sort is stable, so nodes with equal states keep their order; a node without a state
    // counts as -1 and comes before those numbered from 0.
    std::stable_sort(children.begin(), children.end(),
                     [](QTreeWidgetItem* a, QTreeWidgetItem* b) { return StateIndex(a) < StateIndex(b); });
    // Until this call the taken children belong to no parent. They are put back before their own
    // children are sorted.
    parent->addChildren(children);
    for (QTreeWidgetItem* c : children)
        SortChildren(c);
}
}  // namespace

// Stands outside the unnamed namespace because Q_INIT_RESOURCE cannot be used inside one.
static void InitTreeImages()
{
    Q_INIT_RESOURCE(TreeImages);
}

QIcon TreeImage(int image, int overlay)
{
    static QHash<int, QIcon> cache;
    if (image < 0 || image >= kTreeImageCount)
        return {};
    // One number for the pair: picture 3 with overlay 2 gives 194, and without an overlay 255.
    // Pairs stay distinct while overlay numbers are below 63, which stands for none.
    const int key = image * 64 + (overlay < 0 ? 63 : overlay);
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    // The static's initialiser registers the pictures once, before the first one is loaded.
    static const bool loaded = (InitTreeImages(), true);
    Q_UNUSED(loaded);
    QPixmap picture(":/tree/" + QString::number(image) + ".xpm");
    // An overlay outside the picture range is ignored and the plain picture is cached. A picture
    // that failed to load is not painted on.
    if (overlay >= 0 && overlay < kTreeImageCount && !picture.isNull()) {
        // The overlay is drawn over the node's own picture.
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, QPixmap(":/tree/" + QString::number(overlay) + ".xpm"));
    }
    return *cache.insert(key, QIcon(picture));
}

namespace {
void ShowImage(QTreeWidgetItem* node)
{
    node->setIcon(0, TreeImage(ImageIndex(node), OverlayIndex(node)));
}
}  // namespace

int NodeKind(const QTreeWidgetItem* node) { return IntData(node, RoleKind, KindNone); }
void SetNodeKind(QTreeWidgetItem* node, int kind) { node->setData(0, RoleKind, kind); }
int StateIndex(const QTreeWidgetItem* node) { return IntData(node, RoleState, -1); }
void SetStateIndex(QTreeWidgetItem* node, int state) { node->setData(0, RoleState, state); }
int ImageIndex(const QTreeWidgetItem* node) { return IntData(node, RoleImage, -1); }
void SetImageIndex(QTreeWidgetItem* node, int image)
{
    // Stored before the redraw, which reads it back from the node.
    node->setData(0, RoleImage, image);
    ShowImage(node);
}
int OverlayIndex(const QTreeWidgetItem* node) { return IntData(node, RoleOverlay, -1); }

void SetOverlayIndex(QTreeWidgetItem* node, int overlay)
{
    node->setData(0, RoleOverlay, overlay);
    // An inactive record's picture carries the overlay.
    ShowImage(node);
}

void SetNodeActive(QTreeWidgetItem* node, bool active)
{
    // A negative overlay means none, so activating a node restores its plain picture.
    SetOverlayIndex(node, active ? -1 : kInactiveOverlay);
}

void SetChildNodeActive(QTreeWidgetItem* parent, int child, bool active)
{
    if (parent && child >= 0 && child < parent->childCount())
        SetNodeActive(parent->child(child), active);
}

QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text, int kind, int image,
                         int state)
{
    // The constructor appends the node to its parent or to the top level, which then owns it.
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    node->setText(0, text);
    SetNodeKind(node, kind);
    SetImageIndex(node, image);
    SetStateIndex(node, state);
    return node;
}

QString NumberedText(int number, const QString& name)
{
    return "<" + QString::number(number) + "> " + name;
}

int SiblingIndex(const QTreeWidgetItem* node)
{
    if (!node)
        return -1;
    // The cast only satisfies the signature of indexOfChild; the node is not changed.
    if (QTreeWidgetItem* parent = node->parent())
        return parent->indexOfChild(const_cast<QTreeWidgetItem*>(node));
    if (QTreeWidget* tree = node->treeWidget())
        return tree->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(node));
    return -1;
}

void SortTreeByState(QTreeWidget* tree)
{
    // Taking nodes out of the view forgets which were open: keep it.
    QSet<QTreeWidgetItem*> expanded;
    CollectExpanded(tree->invisibleRootItem(), expanded);
    // Keeps listeners of the tree from seeing nodes vanish, return and reopen during the sort.
    const QSignalBlocker block(tree);
    SortChildren(tree->invisibleRootItem());
    for (QTreeWidgetItem* node : expanded)
        node->setExpanded(true);
}

void DeleteChildren(QTreeWidgetItem* node)
{
    // The children are detached first and then deleted, each with its own subtree.
    qDeleteAll(node->takeChildren());
}

void SelectChildByListItem(QTreeWidget* tree, const QListWidget* list)
{
    QTreeWidgetItem* node = tree->currentItem();
    if (!node || !list->currentItem())
        return;
    // Selecting a child opens the group, and opening a group may refill it:
    // it is opened first and the child looked for among its children then.
    node->setExpanded(true);
    // The child count is read on each pass. The first child with the same text wins; if none
    // matches, the current node stays selected.
    for (int i = 0; i < node->childCount(); ++i)
        if (node->child(i)->text(0) == list->currentItem()->text()) {
            tree->setCurrentItem(node->child(i));
            return;
        }
}
