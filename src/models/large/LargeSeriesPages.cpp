/*
 * Supplies what sets the four large-series pages apart from their shared base: the model data each
 * is built on, the tables that track received records on the GSM pages, and a few reactions to
 * replies. The base calls NoteReply before it stores a reply and ReplyStored afterwards, so the
 * first can only count the record while the second can read its new bytes. Registration ties each
 * model's class name to a factory, and has to run before a page is looked up by that name.
 */
#include "models/large/LargeSeriesPages.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "models/large/editors/LargeRecords.h"
#include "protocol/Bytes.h"
#include "protocol/Cp1251.h"

#include <QPointer>

namespace {
// Rows of the 16-input GSM page's matrix: parameter type by row.
TReceivedCounters MakeReceivedMatrix()
{
    // Each type has a row of 64 cells, one per index, which the 64 users fill exactly.
    constexpr int kColumns = 64;
    // The order of the types is the layout: PShortInput stands fourth, so its row begins at cell
    // 192. Moving or inserting a type shifts every row after it.
    const quint8 rowTypes[] = {PUser,          POutputPartition, POutputFunction, PShortInput, PSystem,
                               PChannels,      PPartitionCount,  PPartition,      PGateway,    PSetType,
                               PButtonSetType, PTimer,           PKeypad,         PUserPartitions,
                               PDescriptions,  PSetTypeName,     PUserName,       PInputName,  PPartitionName,
                               PSim,           PServer,          PRemotePhone,    PNetGroupNumber,
                               PSerial,        PNetGroupCount,   0 /* identity items */,
                               PSmsDelivery,   PSmsPhone};
    std::vector<TCounterRow> rows;
    int row = 0;
    for (quint8 type : rowTypes)
        rows.push_back({type, kColumns * row++, kColumns});
    // The 28 rows end at cell 1792, within both sizes given here, 2240 and 2112.
    return TReceivedCounters(rows, 35 * kColumns, 33 * kColumns);
}

TReceivedCounters MakeParamCounters()
{
    // Each row gives a type, its first slot and its number of records, and some a text for the log
    // when an index does not fit. The rows are packed without gaps: PGateway starts at 13 with 2
    // records, so PInputName starts at 15. A row with count 0 still takes one slot. The last row,
    // 346 with 4, ends at the total of 350, so a change to one count means moving all later starts
    // and the total.
    return TReceivedCounters(
        {
            {PSystem, 0, 0},
            {PDescriptions, 1, 0},
            {PSim, 2, 2, "com_config_sim_card выход за границу"},
            {PServer, 4, 2, "com_config_server выход за границу"},
            {PChannels, 6, 0},
            {PPartitionCount, 7, 0},
            {PPartition, 8, 0},
            {PPartitionName, 9, 4, "config_partition_names выход за границу"},
            {PGateway, 13, 2, "config_gateway выход за границу"},
            {PInputName, 15, 8},
            {PShortInput, 23, 8, "config_inputVyr выход за границу"},
            {POutputFunction, 31, 36, "Config_output_function_com_n выход за границу"},
            {POutputPartition, 67, 36, "Config_output_function_com_n выход за границу"},
            {PUserName, 103, 64, "config_name_code_access выход за границу"},
            {PUser, 167, 64, "config_code_access выход за границу"},
            {PUserPartitions, 231, 64, "config_keyboard_rights выход за границу"},
            {PNetGroupNumber, 295, 0},
            {PNetGroupCount, 296, 0},
            {PSetTypeName, 297, 16, "config_name_type_setting выход за границу"},
            {PSetType, 313, 16, "config_type_one_setting выход за границу"},
            {PButtonSetType, 329, 4, "config_fast_setting выход за границу"},
            {PTimer, 333, 4, "config_timer_stat выход за границу"},
            {PKeypad, 337, 4, "config_ext_device выход за границу"},
            {PSmsDelivery, 341, 0},
            {PSmsPhone, 342, 2},
            {PRemotePhone, 344, 2, "com_config_csd_tel выход за границу"},
            {0 /* identity items */, 346, 4},
        },
        350);
}

const QString kMarks = QString(20, QChar(0x2116));  // "№" × 20

QString TextAt(const quint8* record, int size)
{
    // A null record, as for an index outside the tables, gives an empty text, so the log lines
    // need no check of their own.
    return record ? FromCp1251Z(record, size) : QString();
}
}  // namespace

// ---- TVarskVyr_GSM -----------------------------------------------------------------

TVarskVyr_GSM::TVarskVyr_GSM(TSessionEngine* main)
    : TLargeSeriesPage(main, VyrGsmModel()), ReceivedMatrix(MakeReceivedMatrix())
{
}

void TVarskVyr_GSM::MarkReceived(int type, int index)
{
    ReceivedMatrix.Mark(type, index);
}

// ---- TVarskVyr ---------------------------------------------------------------------

TVarskVyr::TVarskVyr(TSessionEngine* main) : TLargeSeriesPage(main, VyrModel()) {}

void TVarskVyr::ReplyStored(quint8 type)
{
    // Only the system record's reply installs the callback; other replies leave the engine's
    // current one in place.
    if (type != PSystem)
        return;
    // The callback is kept in the engine and may run after the page is gone. The guarded pointer
    // is null by then, and the call is skipped.
    QPointer<TVarskVyr> self(this);
    main_->OnQueueEmpty = [self] {
        if (self)
            self->OnQueueEmpty();
    };
}

// ---- TVarskJux_GSM -----------------------------------------------------------------

TVarskJux_GSM::TVarskJux_GSM(TSessionEngine* main)
    : TLargeSeriesPage(main, JuxGsmModel()), ParamCounters(MakeParamCounters())
{
}

// Runs before the base looks at the data, so a null or empty reply is marked in both tables as
// well.
void TVarskJux_GSM::NoteReply(quint8 type, int index)
{
    MarkReceived(type, index);
    MarkConfigParam(type, index);
}

// A record that does not fit is reported in the log: during a bulk load the
// device sends many records, and none of them may stop the load.
void TVarskJux_GSM::MarkConfigParam(int type, int index)
{
    const QString where = QString::number(type) + " " + QString::number(index);
    // These lines are written before the index is checked, so the log shows a SIM or server record
    // even when it turns out not to fit.
    if (type == PSim)
        main_->Log(kMarks + " СИМ:" + where);
    else if (type == PServer)
        main_->Log(kMarks + " СЕРВЕР:" + where);
    switch (ParamCounters.Mark(type, index)) {
    case TReceivedCounters::TMark::Counted:
        break;
    case TReceivedCounters::TMark::OutOfRange:
        // OutOfRange has to mean that the type has a row, since Row(type) is used directly. A row
        // without a text is passed over in silence.
        if (const char* text = ParamCounters.Row(type)->RangeText)
            main_->Log(QString::fromUtf8(text));
        break;
    case TReceivedCounters::TMark::Unknown:
        main_->Log("MarkConfigParam:Неизвестный параметр:" + where);
        break;
    }
}

void TVarskJux_GSM::ReplyStored(quint8 type)
{
    // Both SIM records are logged whichever of them arrived, so the first of the two replies shows
    // the other record as it stood before.
    if (type == PSim) {
        // Only the access point: the user name and the password behind it
        // never reach the log, even when the access point fills its field.
        main_->Log(kMarks + " SIM1:" + TextAt(SimSettings(0), GsmRecords::ApnSize));
        main_->Log(kMarks + " SIM2:" + TextAt(SimSettings(1), GsmRecords::ApnSize));
    } else if (type == PServer) {
        // As with the SIMs, both addresses are logged after either reply, at most 22 bytes of each
        // record.
        main_->Log(kMarks + " SEVER1:" + TextAt(ServerAddress(0), 22));
        main_->Log(kMarks + " SEVER2:" + TextAt(ServerAddress(1), 22));
    }
}

QString TVarskJux_GSM::DeviceAddressText()
{
    const quint8* system = SystemRecord();
    // The address is the first two bytes of the system record, low byte first: 0x2C 0x01 reads as
    // 300. Without a record the text is "0".
    return QString::number(system ? GetLe16(system) : 0);
}

// ---- TVarskJux ---------------------------------------------------------------------

TVarskJux::TVarskJux(TSessionEngine* main) : TLargeSeriesPage(main, JuxModel()) {}

// ---- registration ------------------------------------------------------------------

void RegisterLargeSeriesPages()
{
    // The key is the ClassName in the model's data, so changing it there changes the name the page
    // is found by. The lambdas capture nothing and build a new page on each call, for the engine
    // passed in.
    TModelTable::RegisterPageClass(VyrGsmModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskVyr_GSM(m); });
    TModelTable::RegisterPageClass(VyrModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskVyr(m); });
    TModelTable::RegisterPageClass(JuxGsmModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskJux_GSM(m); });
    TModelTable::RegisterPageClass(JuxModel().ClassName,
                                   [](TSessionEngine* m) -> TDevicePage* { return new TVarskJux(m); });
}
