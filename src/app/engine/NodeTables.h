#pragma once
// The two tables of a relay node as a device page keeps them (the routes and
// the local objects), and the changes of their entries that the node refused.
//
// The page's tables are the configuration: what the node reported, with
// every change it refused still in them, so that a whole write or a file
// carries it.  TPendingTableChanges keeps those changes apart, each with
// what the node holds instead, so that the lists can show the node's real
// table with each change it has not taken marked, and so that a later read
// back of a table (after another change of its list) does not drop them.  A
// change stays pending until the node takes a change of that entry, the
// configuration's entry becomes what the node holds again (the installer
// undid it), a whole write's clearing of the table takes it, or the
// configuration is read anew.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <array>
#include <map>
#include <optional>
#include <utility>
#include <vector>

struct TRouteRecord
{
    static constexpr int Size = 12;
    std::array<quint8, Size> Bytes{};
};
struct TLocalObjectRecord
{
    static constexpr int Size = 4;
    std::array<quint8, Size> Bytes{};
};

// The 12-bit address in bits 0-11, the 2-bit part (the route's priority) in
// bits 12-13.
inline quint32 PackNodeAddress(quint32 address, quint32 part)
{
    return ((part << 12) & 0x3FFF) | (address & 0xFFF);
}
using RouteKey = quint32;

// The node's answer to one change of its tables: the request and, when the
// node refused it, its answer.
struct TNodeTableAnswer
{
    QByteArray Request;
    QString Refusal;  // empty: taken
};

// An entry whose last change the node refused.
struct TPendingTableChange
{
    int Group = 0;     // GroupRoutes or GroupObjects
    quint32 Key = 0;   // the route's key, the object's address
    QString Name;      // the change as the lists name it ("удаление объекта 21")
    QString Refusal;   // the node's answer
    // The entry as the configuration has it; none: deleted.
    std::optional<QByteArray> Wanted;
    // The entry as the node holds it, when that is known; none: it holds none.
    bool HeldKnown = false;
    std::optional<QByteArray> Held;

    bool Deleted() const { return !Wanted.has_value(); }
    // The hint of the entry's row in its list.
    QString Hint() const;
};

class TPendingTableChanges
{
public:
    using Routes = std::map<RouteKey, TRouteRecord>;
    using Objects = std::map<qint32, TLocalObjectRecord>;

    // The tables read back after changes the node answered (a list's OK):
    // the refused ones are pending from now on, the taken ones no longer;
    // every pending change of a table read back goes into it again.
    void AfterReadBack(Routes& routes, Objects& objects, const std::vector<TNodeTableAnswer>& answers);
    // A whole write ended with these answers: a table cleared anew holds
    // only the entries the node took; one whose clearing it refused keeps
    // its pending deletes.  routes: the route table written.
    void AfterWholeWrite(const Routes& routes, const std::vector<TNodeTableAnswer>& answers);

    // A change of the installer's about to go to the node: a pending entry
    // it concerns is wanted as it leaves it from now on, answered or not
    // (settled where the node is known to hold just that).
    void Supersede(const QByteArray& request, const Routes& routes);

    const TPendingTableChange* Find(int group, quint32 key) const;
    // The pending deletes of a group whose entry the node is known to hold:
    // rows of the node's table the configuration no longer has.
    std::vector<const TPendingTableChange*> HeldDeletes(int group) const;
    // The names of the pending changes, each once, in table order; with the
    // node's answers when asked.
    QStringList Names(QStringList* answered = nullptr) const;
    bool IsEmpty() const { return entries_.empty(); }
    void Clear() { entries_.clear(); }

private:
    std::map<std::pair<int, quint32>, TPendingTableChange> entries_;
};
