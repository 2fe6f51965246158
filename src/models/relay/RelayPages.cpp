// The relay/router (TVarskQop) and transmitter (TVarskTX) pages: what they
// add to the family's base — users and statistics of the relay/router, the
// system settings editors, and the two text reports.

#include "models/relay/RelayEditors.h"
#include "models/relay/RelayLists.h"
#include "models/relay/RelayPage.h"
#include "models/relay/RelayRouting.h"
#include "models/relay/RelayStatistics.h"

#include "app/engine/ReportDate.h"
#include "app/engine/SessionEngine.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"
#include "protocol/Bytes.h"

#include <QPushButton>
#include <QTreeWidget>

namespace {
// Turns a flag into the plus or minus mark used in the local object tables of both reports.
QString PlusMinus(bool on)
{
    return on ? "+" : "-";
}
}  // namespace

// ---- TVarskQop --------------------------------------------------------------------------

TVarskQop::TVarskQop(TSessionEngine* main) : TRelayPage(main, QopModel()) {}

// Statistics editors still open are deleted here, while TStatisticList and the rest of the page
// exist, because ~TRemStatForm saves the list through the page. Left to a later stage of
// destruction, that save would reach members already gone. Other kinds of editor are not touched.
TVarskQop::~TVarskQop()
{
    for (const QPointer<TEditForm>& editor : editors_)
        if (auto* statistics = qobject_cast<TRemStatForm*>(editor.data()))
            delete statistics;
}

// The code is the 32-bit little-endian number at bytes 2-5 of the user's record. A user without a
// record gives 0, the same as a stored code of 0, so callers can't tell the two apart.
quint32 TVarskQop::UserCode(int user)
{
    const quint8* record = RelayUserRecord(user);
    return record ? GetLe32(record + 2) : 0;
}

// Only the user list node gets children from here. Captions count from 1 while the index given to
// the node and to UserCode counts from 0, so the first user is shown as number 1 and read as user
// 0.
void TVarskQop::AddChildNodes(QTreeWidget* tree, QTreeWidgetItem* node, int kind)
{
    if (kind != RelayKindList)
        return;
    UsersNode = node;
    for (int i = 0; i < model_.Users; ++i) {
        QTreeWidgetItem* user =
            AddNode(tree, node, NumberedText(i + 1, "Польз-тель " + QString::number(i + 1)), RelayKindUser, 10, i);
        // A code of 0 means no access, so such a user's node is shown as inactive; the report uses
        // the same test.
        SetNodeActive(user, UserCode(i) != 0);
    }
}

// Each branch creates its form, hands it to ShowEditor and only then binds it to the page's data
// and sets OnApplied. Node kinds without a branch here go to the base class.
void TVarskQop::OpenEditor(QTreeWidgetItem* node)
{
    switch (NodeKind(node)) {
    case RelayKindSystem: {
        auto* form = new TTimeFormQop(this);
        ShowEditor(form);
        // The range is passed here with the maximum before the minimum, while BindRoutes below
        // ends with the minimum and then the maximum. Swapping two such arguments would still
        // compile.
        form->BindSettings(RelaySystemSettings(), RangeMaximumHz(), RangeMinimumHz());
        // These two buttons write at once through their own page methods, apart from the form's
        // OnApplied path.
        connect(form->IDButton, &QPushButton::clicked, this, &TRelayPage::WriteCodeAndId);
        connect(form->PasswordBut, &QPushButton::clicked, this, &TRelayPage::WriteRemoteCode);
        form->OnApplied = Callback(&TRelayPage::WriteSystemSettings);
        break;
    }
    case RelayKindUser: {
        const int user = StateIndex(node);
        quint8* record = RelayUserRecord(user);
        // Without a record there is nothing to bind, so the editor area is given no form at all
        // and the method leaves before creating one.
        if (!record) {
            ShowEditor(nullptr);
            return;
        }
        auto* form = new TAccCodeQop(this);
        ShowEditor(form);
        form->BindUser(node, record);
        form->OnApplied = Callback(&TRelayPage::WriteUser);
        break;
    }
    case RelayKindRoutes: {
        auto* form = new TQop_RListForm(this);
        ShowEditor(form);
        form->BindRoutes(&Routes, RangeMinimumHz(), TypeCode, RangeMinimumHz(), RangeMaximumHz());
        // The form keeps this callback, so it holds the page through a QPointer: if the page has
        // been destroyed, the call does nothing. Otherwise the routes are read again after an
        // apply.
        form->OnApplied = [self = QPointer<TVarskQop>(this)](int, int) {
            if (self)
                self->ReadRoutes();
        };
        break;
    }
    case RelayKindRouting: {
        auto* form = new TCompForm(this);
        ShowEditor(form);
        form->BindSettings(RoutingSettings());
        form->OnApplied = PageCallback(this, &TVarskQop::WriteRoutingSettings);
        break;
    }
    case RelayKindStatistics: {
        auto* form = new TRemStatForm(this);
        ShowEditor(form);
        // Binding also loads this relay's statistics file into the page's list, so the page must
        // be able to give the device's serial number by now.
        form->BindPage(this);
        break;
    }
    default:
        TRelayPage::OpenEditor(node);
        break;
    }
}

// The routing settings are one record, hence index 0 and the ignored arguments. TCompForm::Apply
// has already changed the bytes in place before this is called, so only the parameter and index
// have to be named.
void TVarskQop::WriteRoutingSettings(int, int)
{
    WriteRecords({{RelayParamRouting, 0}});
}

// A user index without a record is dropped before anything is written.
void TVarskQop::WriteUser(int user, int)
{
    if (!RelayUserRecord(user))
        return;
    WriteRecords({{RelayParamUser, user}});
}

// The array's own size decides how much is copied, so the block must hold at least that many
// bytes.
void TVarskQop::StoreLocalObjectStatistics(const quint8* block)
{
    std::copy(block, block + LocalObjectStatistics.size(), LocalObjectStatistics.begin());
}

// Merges 6-byte records into the list, keyed by address. With clear set, the old list goes first;
// otherwise addresses absent from the records stay, and a repeated address takes the values of its
// last record. Both the statistics file and data with a count of 0 can go through here; then clear
// alone decides whether the list ends up empty.
void TVarskQop::StoreRemoteStatistics(const quint8* records, int count, bool clear)
{
    if (clear)
        TStatisticList.clear();
    for (int i = 0; i < count; ++i) {
        const quint8* r = records + 6 * i;
        // The address is the low 12 bits of the first word. For example 0xA123 gives 0x123, which
        // is 291.
        const int address = GetLe16(r) & 0xFFF;
        std::array<quint8, 6>& entry = TStatisticList[address];  // a new entry starts all zero
        // The top four bits come from the entry already held and not from the incoming record.
        // With the word 0xA123 and a new entry, 0x0123 is stored; bytes 2-5 are then copied
        // unchanged.
        const quint16 first = quint16((GetLe16(entry.data()) & 0xF000) | address);
        PutLe16(entry.data(), first);
        std::copy(r + 2, r + 6, entry.begin() + 2);
    }
}

// Queues one statistics read and sets what runs once the queue is empty. The continuation replaces
// any earlier one and is in place before SendNext, so it can't be missed. With sendNow false the
// request stays queued, and the caller has to start the sending.
void TVarskQop::RequestStatistics(int address, int operation, bool sendNow, std::function<void()> continuation,
                                  int parameter)
{
    main_->QueueStatisticsRead(address, operation, parameter);
    main_->OnQueueEmpty = std::move(continuation);
    main_->SetProgress(0, main_->ConfigQueue.Count());
    if (sendNow)
        main_->SendNext();
}

// The variant with operation 0 and parameter 1, which always starts sending at once. Progress is
// set to 0 of 0 instead of the queue's count.
void TVarskQop::RequestObjectStatistics(int address, std::function<void()> continuation)
{
    main_->QueueStatisticsRead(address, 0, 1);
    main_->OnQueueEmpty = std::move(continuation);
    main_->SetProgress(0, 0);
    main_->SendNext();
}

// Builds the report from what the page and session hold in memory; no request goes to the device.
// Columns are parted by tabs, and some headings and cells use two tabs to keep the columns in
// line, so changing a caption's width may need its tabs changed too.
QStringList TVarskQop::ReportLines()
{
    const DeviceInfoRecord& info = main_->DeviceInfo;
    QStringList l;
    l << QString(51, '*') << "*   КОНФИГУРАЦИЯ ОБЪЕКТОВОГО ПРИБОРА \"Tovrin Qop\"     *" << QString(51, '*')
      << ReportDateLine(main_->Now()) << "";
    l << "1. Общая информация о приборе"
      << "  1.1 Наименование: = " + DeviceText(DeviceInfoRecord::NameOffset, true)
      << "  1.2 Версия аппаратуры: = " + DeviceText(DeviceInfoRecord::HardwareOffset, false)
      << "  1.3 Версия программы: = " + DeviceText(DeviceInfoRecord::SoftwareOffset, false)
      << "  1.4 Серийный номер: = " + QString::number(info.Serial()) << "  1.5 Число разделов = 1"
      << "";
    // Layout read below: bytes 0-3 frequency, 4-5 own address, 6-7 receiver, 8 telemetry period, 9
    // repeat period, 10 repeat count, 12 flags. With flags of 5 (bits 0 and 2), short packets and
    // remote control are reported as allowed, and item 2.7 as not set.
    const quint8* s = RelaySystemSettings();
    l << "2. Системные настройки"
      << "  2.1 Адрес прибора = " + QString::number(GetLe16(s + 4))
      << "  2.2 Адрес получателя = " + QString::number(GetLe16(s + 6))
      << "  2.3 Частота приема, Гц = " + QString::number(GetLe32(s))
      << "  2.4 Число повторов тревог = " + QString::number(s[10])
      << "  2.5 Период повторов, С = " + QString::number(s[9])
      // Byte 8 is kept in minutes, as its editor shows it.
      << "  2.6 Период телеметрии, мин = " + QString::number(s[8])
      << "  2.7 Не сообщать об ошибке передатчика = " + YesNo(s[12] & 2)
      << "  2.8 Разрешить передачу 'коротких пакетов' = " + YesNo(s[12] & 1)
      << "  2.9 Разрешать удаленное управление = " + YesNo(s[12] & 4) << "";
    const quint8* r = RoutingSettings();
    l << "3. Настройки маршрутизации";
    // Any type other than 0 is reported as a base router. The two addresses are listed only in
    // compatibility mode, the receiver from bytes 2-3 before the final receiver from bytes 0-1.
    if (r[4] != 0) {
        l << "  3.1 Тип ретранслятора = Базовый";
        if (r[5] & 1)
            l << "  3.2 Режим совместимости = Да" << "  3.3 Получатель = " + QString::number(GetLe16(r + 2))
              << "  3.4 Конечный получатель = " + QString::number(GetLe16(r));
        else
            l << "  3.2 Режим совместимости = Нет";
    } else {
        l << "  3.1 Тип ретранслятора = Стационарный";
    }
    l << "";
    l << "4. Маршруты";
    if (Routes.empty()) {
        l << "  < Маршрутов нет >";
    } else {
        l << DashLine() << "  №\tАдрес\tРетранс.\tИнтерфейс\tЧастота, кГц\tМощность" << DashLine();
        int n = 0;
        for (const auto& [key, route] : Routes) {
            const RouteView v{route.Bytes.data()};
            QString row = "  " + QString::number(++n) + "\t" + QString::number(v.Address()) + "\t" +
                          QString::number(v.RelayAddress());
            // Frequency and power belong to radio routes only; an RS-485 route gets dashes so that
            // its row still fills the table.
            if (v.Rs485())
                row += "\t\tRS-485\t\t-\t\t-";
            else
                row += "\t\tРадио\t\t" + QString::number(v.Frequency()) + "\t" + QString::number(v.Power());
            l << row;
        }
        l << DashLine();
    }
    l << "";
    l << "5. Локальные объекты";
    // With no local objects only the heading is written, unlike the routes, which get a line
    // saying there are none.
    if (!LocalObjects.empty()) {
        l << DashLine() << "  №\tАдрес\tИнтерфейс\tТелеметрия\tТрассировка\tТаймаут\t\tПорог" << DashLine();
        int n = 0;
        for (const auto& [address, object] : LocalObjects) {
            const ObjectView v{object.Bytes.data()};
            QString row = "  " + QString::number(++n) + "\t" + QString::number(v.Address());
            if (v.Rs485())
                row += "\tRS-485\t\t" + PlusMinus(v.Telemetry()) + "\t\t" + PlusMinus(v.Tracing()) + "\t\t-\t\t-";
            else
                row += "\tРадио\t\t" + PlusMinus(v.Telemetry()) + "\t\t" + PlusMinus(v.Tracing()) + "\t\t" +
                       QString::number(v.Timeout()) + "\t\t" + QString::number(v.Threshold());
            l << row;
        }
        l << DashLine();
    }
    l << "6. Пользователи";
    // The numbers printed run from 1, the records from 0: item 6.1 takes its access level from
    // UserCode(0).
    for (int i = 1; i <= model_.Users; ++i) {
        const QString n = QString::number(i);
        l << "  6." + n + " Пользователь " + n;
        l << "  " + QString("  6.") + n +
                 (UserCode(i - 1) != 0 ? ".1 Уровень доступа = Администратор" : ".1 Уровень доступа = Доступ запрещен");
    }
    return l;
}

void TVarskQop::SaveReport(const QString& fileName)
{
    WriteReportFile(fileName, ReportLines());
}

// ---- TVarskTX ------------------------------------------------------------------------------

TVarskTX::TVarskTX(TSessionEngine* main) : TRelayPage(main, TransmitterModel()) {}

// Only the routes and the system settings have editors of their own here; other node kinds fall
// through to the base class. The route editor needs just one range minimum, where the router's
// takes it twice.
void TVarskTX::OpenEditor(QTreeWidgetItem* node)
{
    if (NodeKind(node) == RelayKindRoutes) {
        auto* form = new TRListForm(this);
        ShowEditor(form);
        form->BindRoutes(&Routes, RangeMinimumHz(), TypeCode, RangeMaximumHz());
        // The same guard as in the router page: a callback that outlives the page does nothing.
        form->OnApplied = [self = QPointer<TVarskTX>(this)](int, int) {
            if (self)
                self->ReadRoutes();
        };
        return;
    }
    if (NodeKind(node) != RelayKindSystem) {
        TRelayPage::OpenEditor(node);
        return;
    }
    auto* form = new TTimeFormTX(this);
    ShowEditor(form);
    // One editor covers two separate records, the event sending settings and the transmitter
    // settings, and a single callback writes them after an apply.
    form->BindSettings(EventSendSettings(), TransmitterSettings());
    connect(form->IDButton, &QPushButton::clicked, this, &TRelayPage::WriteCodeAndId);
    connect(form->PasswordBut, &QPushButton::clicked, this, &TRelayPage::WriteRemoteCode);
    form->OnApplied = Callback(&TRelayPage::WriteSystemSettings);
}

// Like the router's report this uses only data in memory, but the settings come from two records,
// and there are no sections for routing or users.
QStringList TVarskTX::ReportLines()
{
    const DeviceInfoRecord& info = main_->DeviceInfo;
    QStringList l;
    l << QString(51, '*') << "*   КОНФИГУРАЦИЯ ОБЪЕКТОВОГО ПРИБОРА \"Tovrin\"     *" << QString(51, '*')
      << ReportDateLine(main_->Now());
    l << "1. Общая информация о приборе"
      << "  1.1 Наименование: = " + DeviceText(DeviceInfoRecord::NameOffset, false)
      << "  1.2 Версия аппаратуры: = " + DeviceText(DeviceInfoRecord::HardwareOffset, false)
      << "  1.3 Версия программы: = " + DeviceText(DeviceInfoRecord::SoftwareOffset, false)
      << "  1.4 Серийный номер: = " + QString::number(info.Serial()) << "  1.6 Число разделов = 1";
    const quint8* e = EventSendSettings();
    // The flags in byte 5 use the same bits as byte 12 of the router's system settings. A value of
    // 6 (bits 1 and 2) gives yes for items 2.4 and 2.6 and no for 2.5.
    const quint8* t = TransmitterSettings();
    l << "2. Системные настройки"
      << "  2.1 Число повторов тревог = " + QString::number(e[1])
      << "  2.2 Период повторов, С = " + QString::number(e[0])
      // The transmitter keeps its telemetry period in minutes.
      << "  2.3 Период телеметрии, мин = " + QString::number(t[4])
      << "  2.4 Не сообщать об ошибке передатчика = " + YesNo(t[5] & 2)
      << "  2.5 Разрешить передачу 'коротких пакетов' = " + YesNo(t[5] & 1)
      << "  2.6 Разрешать удаленное управление = " + YesNo(t[5] & 4);
    l << "3. Маршруты";
    if (Routes.empty()) {
        l << "  < Маршрутов нет >";
    } else {
        l << DashLine() << "  №\tАдрес\tРетранс.\t\tЧастота, кГц\tМощность" << DashLine();
        int n = 0;
        // There is no interface column here, so each route is printed with its frequency and
        // power. The number in the first column is a plain row count and not the route's key.
        for (const auto& [key, route] : Routes) {
            const RouteView v{route.Bytes.data()};
            l << "  " + QString::number(++n) + "\t" + QString::number(v.Address()) + "\t" +
                     QString::number(v.RelayAddress()) + "\t\t" + QString::number(v.Frequency()) + "\t\t" +
                     QString::number(v.Power());
        }
        l << ClosingLine();
    }
    l << "4. Локальные объекты";
    // An empty object list leaves just the section heading, with no table and no closing line.
    if (!LocalObjects.empty()) {
        l << DashLine() << "  №\tАдрес\tТелеметрия\tТрассировка\tТаймаут" << DashLine();
        int n = 0;
        for (const auto& [address, object] : LocalObjects) {
            const ObjectView v{object.Bytes.data()};
            l << "  " + QString::number(++n) + "\t" + QString::number(v.Address()) + "\t" +
                     PlusMinus(v.Telemetry()) + "\t\t" + PlusMinus(v.Tracing()) + "\t\t" +
                     QString::number(v.Timeout());
        }
        l << ClosingLine();
    }
    return l;
}

void TVarskTX::SaveReport(const QString& fileName)
{
    WriteReportFile(fileName, ReportLines());
}
