#pragma once
// Configuration tree nodes.  A node carries its node kind (which is also the
// kind of the editor opened for it), a state index (the record's index within
// its kind and the sort key), an image index (the kind's picture) and an
// overlay index (16 for an inactive record, -1 for none).

#include <QString>

class QIcon;
class QListWidget;
class QTreeWidget;
class QTreeWidgetItem;

enum NodeKindValue : int {
    KindNone = 0,
    KindTimer = 1,
    KindUser = 2,
    KindArmingType = 3,
    KindInput = 4,
    KindOutput = 5,
    KindGateway = 6,
    KindChannel = 7,
    KindSystem = 8,
    KindExtDevice = 9,
    KindList = 10,
    KindDescriptions = 11,
    KindInfo = 12,
    KindAdditional = 13,
    KindPartition = 14,
    KindPartitions = 15,
    KindGsm = 17,
};
constexpr int kInactiveOverlay = 16;
// The tree's pictures are numbered 0 .. kTreeImageCount - 1; the device state
// node's picture is the last.
constexpr int kTreeImageCount = 22;
constexpr int kDeviceStateImage = 21;

// The picture of an image number with the overlay (-1: none) drawn over it;
// a null icon for a number without a picture.
QIcon TreeImage(int image, int overlay = -1);

int NodeKind(const QTreeWidgetItem* node);
void SetNodeKind(QTreeWidgetItem* node, int kind);
int StateIndex(const QTreeWidgetItem* node);
void SetStateIndex(QTreeWidgetItem* node, int state);
int ImageIndex(const QTreeWidgetItem* node);
void SetImageIndex(QTreeWidgetItem* node, int image);
int OverlayIndex(const QTreeWidgetItem* node);
void SetOverlayIndex(QTreeWidgetItem* node, int overlay);
// Overlay 16 when inactive, none when active.
void SetNodeActive(QTreeWidgetItem* node, bool active);
// The same for the parent's child of that position; nothing when there is
// no parent or no such child.
void SetChildNodeActive(QTreeWidgetItem* parent, int child, bool active);

// A new node under parent (or at the top of the tree when parent is null).
// The state index is -1 for nodes without one.
QTreeWidgetItem* AddNode(QTreeWidget* tree, QTreeWidgetItem* parent, const QString& text, int kind, int image,
                         int state = -1);
// "<" + number + "> " + name.
QString NumberedText(int number, const QString& name);
// The node's position among its siblings.
int SiblingIndex(const QTreeWidgetItem* node);
// Orders the siblings of every level by their state index, ascending (stable).
void SortTreeByState(QTreeWidget* tree);
void DeleteChildren(QTreeWidgetItem* node);
// The list page's click: selects the child of the tree's selected node whose
// text equals the list's selected item.
void SelectChildByListItem(QTreeWidget* tree, const QListWidget* list);
