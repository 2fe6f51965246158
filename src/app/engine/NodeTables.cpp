#include "app/engine/NodeTables.h"

#include "protocol/Names.h"
#include "protocol/Request.h"

#include <algorithm>
#include <set>

namespace {
// A change as it concerns the entries of its table.
struct TEntryChange
{
    int Group = 0;
    quint32 Key = 0;
    // The whole table's delete.
    bool Whole = false;
    // A main route's delete: its receiver's alternatives go with it.
    bool MainRouteDelete = false;
    std::optional<QByteArray> Wanted;  // a write's record; none: a delete
    QString Name;
};

std::optional<TEntryChange> EntryChangeOf(const QByteArray& request)
{
    const std::optional<TNodeTableChange> change = NodeTableChangeOf(request);
    if (!change)
        return std::nullopt;
    TEntryChange c;
    c.Group = change->Group;
    c.Name = NodeTableChangeName(*change);
    const bool write = change->Operation == 2;
    c.Whole = !write && change->Address == 0;
    if (change->Group == GroupObjects) {
        c.Key = quint32(change->Address);
        if (write) {
            if (request.size() < kRemoteNodeHead + TLocalObjectRecord::Size)
                return std::nullopt;
            c.Wanted = request.mid(kRemoteNodeHead, TLocalObjectRecord::Size);
        }
        return c;
    }
    c.Key = PackNodeAddress(quint32(change->Address), quint32(change->Priority));
    c.MainRouteDelete = !write && change->Priority == 0;
    if (write) {
        if (request.size() < kRemoteNodeHead + TRouteRecord::Size)
            return std::nullopt;
        QByteArray record = request.mid(kRemoteNodeHead, TRouteRecord::Size);
        // The configurator's own mark of an alternative route, as the read
        // of the table stores it.
        if (change->Priority > 0)
            record[1] = char(quint8(record[1]) | 0x80);
        c.Wanted = record;
    }
    return c;
}

template <typename Map>
std::optional<QByteArray> EntryOf(const Map& table, quint32 key)
{
    using Record = typename Map::mapped_type;
    const auto found = table.find(typename Map::key_type(key));
    if (found == table.end())
        return std::nullopt;
    return QByteArray(reinterpret_cast<const char*>(found->second.Bytes.data()), Record::Size);
}

template <typename Map>
void PutEntry(Map& table, quint32 key, const std::optional<QByteArray>& entry)
{
    using Record = typename Map::mapped_type;
    if (!entry) {
        table.erase(typename Map::key_type(key));
        return;
    }
    Record record;
    std::copy_n(entry->begin(), std::min<qsizetype>(entry->size(), Record::Size), record.Bytes.begin());
    table[typename Map::key_type(key)] = record;
}
}  // namespace

QString TPendingTableChange::Hint() const
{
    QString hint = "Прибор не принял: " + Name + " — «" + Refusal + "».";
    if (Deleted())
        hint += " Запись осталась в приборе, в конфигурации её нет.";
    else if (!HeldKnown)
        hint += " Изменение есть только в конфигурации.";
    else if (Held)
        hint += " В приборе запись прежняя, изменение есть только в конфигурации.";
    else
        hint += " В приборе этой записи нет, она есть только в конфигурации.";
    return hint;
}

namespace {
// The entries a change concerns: its own, and with a main route's delete
// the alternatives of its receiver that the table or the pending changes
// have.
template <typename Entries>
std::vector<quint32> KeysOf(const TEntryChange& c, const TPendingTableChanges::Routes& routes, const Entries& entries)
{
    std::vector<quint32> keys{c.Key};
    if (!c.MainRouteDelete)
        return keys;
    const auto add = [&](quint32 key) {
        if ((key & 0xFFF) == (c.Key & 0xFFF) && std::find(keys.begin(), keys.end(), key) == keys.end())
            keys.push_back(key);
    };
    for (const auto& [key, route] : routes)
        add(key);
    for (const auto& [id, entry] : entries)
        if (id.first == GroupRoutes)
            add(id.second);
    return keys;
}

// One answer, in the order the changes went: the last change of an entry
// decides.  An entry taken is no longer pending; one refused is pending with
// what the change wanted, keeping what the node was known to hold.
template <typename Entries>
void NoteAnswer(Entries& entries, const TEntryChange& c, const QString& refusal,
                const TPendingTableChanges::Routes& routes)
{
    for (const quint32 key : KeysOf(c, routes, entries)) {
        if (refusal.isEmpty()) {
            entries.erase({c.Group, key});
            continue;
        }
        TPendingTableChange& e = entries[{c.Group, key}];
        e.Group = c.Group;
        e.Key = key;
        e.Name = c.Name;
        e.Refusal = refusal;
        e.Wanted = key == c.Key ? c.Wanted : std::nullopt;
    }
}
}  // namespace

void TPendingTableChanges::AfterReadBack(Routes& routes, Objects& objects, const std::vector<TNodeTableAnswer>& answers)
{
    // The tables of the changes were read back; the whole table's delete
    // belongs to a whole write, whose writes that follow carry the table.
    std::set<int> readBack;
    for (const TNodeTableAnswer& answer : answers) {
        const std::optional<TEntryChange> c = EntryChangeOf(answer.Request);
        if (!c || c->Whole)
            continue;
        readBack.insert(c->Group);
        NoteAnswer(entries_, *c, answer.Refusal, routes);
    }
    // What the node holds is now known; an entry that holds what the
    // configuration wants is pending no longer, and every other one goes
    // into the table as the configuration wants it.
    for (auto i = entries_.begin(); i != entries_.end();) {
        TPendingTableChange& e = i->second;
        if (!readBack.count(e.Group)) {
            ++i;
            continue;
        }
        const bool route = e.Group == GroupRoutes;
        e.HeldKnown = true;
        e.Held = route ? EntryOf(routes, e.Key) : EntryOf(objects, e.Key);
        if (e.Held == e.Wanted) {
            i = entries_.erase(i);
            continue;
        }
        if (route)
            PutEntry(routes, e.Key, e.Wanted);
        else
            PutEntry(objects, e.Key, e.Wanted);
        ++i;
    }
}

void TPendingTableChanges::AfterWholeWrite(const Routes& routes, const std::vector<TNodeTableAnswer>& answers)
{
    std::set<int> cleared;
    for (const TNodeTableAnswer& answer : answers) {
        const std::optional<TEntryChange> c = EntryChangeOf(answer.Request);
        if (!c)
            continue;
        if (!c->Whole) {
            NoteAnswer(entries_, *c, answer.Refusal, routes);
            continue;
        }
        // A table the node cleared holds only what it took after: its
        // earlier pending changes are settled, and an entry it refuses
        // from here on is not in it.
        if (answer.Refusal.isEmpty()) {
            cleared.insert(c->Group);
            std::erase_if(entries_, [&](const auto& entry) { return entry.first.first == c->Group; });
        } else {
            cleared.erase(c->Group);
        }
    }
    for (auto& [id, e] : entries_)
        if (cleared.count(e.Group)) {
            e.HeldKnown = true;
            e.Held.reset();
        }
}

void TPendingTableChanges::Supersede(const QByteArray& request, const Routes& routes)
{
    const std::optional<TEntryChange> c = EntryChangeOf(request);
    if (!c || c->Whole)
        return;
    for (const quint32 key : KeysOf(*c, routes, entries_)) {
        const auto found = entries_.find({c->Group, key});
        if (found == entries_.end())
            continue;
        TPendingTableChange& e = found->second;
        e.Wanted = key == c->Key ? c->Wanted : std::nullopt;
        if (e.HeldKnown && e.Held == e.Wanted)
            entries_.erase(found);
    }
}

const TPendingTableChange* TPendingTableChanges::Find(int group, quint32 key) const
{
    const auto found = entries_.find({group, key});
    return found == entries_.end() ? nullptr : &found->second;
}

std::vector<const TPendingTableChange*> TPendingTableChanges::HeldDeletes(int group) const
{
    std::vector<const TPendingTableChange*> held;
    for (const auto& [id, e] : entries_)
        if (e.Group == group && e.Deleted() && e.HeldKnown && e.Held)
            held.push_back(&e);
    return held;
}

QStringList TPendingTableChanges::Names(QStringList* answered) const
{
    QStringList names;
    for (const auto& [id, e] : entries_)
        if (!names.contains(e.Name)) {
            names << e.Name;
            if (answered)
                *answered << e.Name + " — «" + e.Refusal + "»";
        }
    return names;
}
