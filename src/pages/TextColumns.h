#pragma once
// Columns of a list that show their texts whole.  A list's columns are given
// their widths where it is made; a font larger than the one those widths were
// chosen for would cut the header texts and the cells.  The list keeps each
// column at least as wide as its header text and its widest cell need with
// the list's font and the style's margins: a narrower column is widened,
// never narrowed, when rows come or texts change.  The last shown column,
// which takes the rest of the list's width, is left as it is.

class QTreeView;

// Widens the list's columns now and keeps them wide enough from now on.
void KeepTextColumnsWhole(QTreeView* list);
// Widens the list's columns to their texts now.
void WidenTextColumns(QTreeView* list);
