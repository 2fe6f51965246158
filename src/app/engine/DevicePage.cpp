/*
 * Supplies the behaviour a device page has when its model class overrides nothing: mostly empty
 * operations and neutral results, so the engine can call any of them without knowing the model.
 * The working parts are the calibration reply, the serial-number reply and the short-record check,
 * which interpret reply bytes and pass the outcome to the engine through main_.
 */
#include "app/engine/DevicePage.h"

#include "app/engine/SessionEngine.h"
#include "protocol/Bytes.h"

#include <QStringList>

namespace {
// The serial-number record: type 17, index 0, four bytes.
constexpr quint8 kSerialType = 17;
}  // namespace

// The QObject parent is null, so the engine does not delete the page: whoever creates it owns it.
TDevicePage::TDevicePage(TSessionEngine* main) : QObject(nullptr), main_(main)
{
    InitPanelConfigImage(PanelConfigImage.data());
}

TDevicePage::~TDevicePage() = default;

void TDevicePage::OnParamReply(const quint8*, int, quint8, quint8) {}
void TDevicePage::OnStateReply(const quint8*, int, quint8, quint8) {}
void TDevicePage::OnKeyReply(const quint8*, int, quint8, quint8) {}

void TDevicePage::OnCalibrationReply(const quint8* data, int count, quint8, quint8)
{
    if (count != 2)
        return;
    // Low byte first, bit 0 standing for input 1: bytes 05 01 give 0x0105, bits 0, 2 and 8, and
    // the message lists 1,3,9.
    const quint16 mask = quint16(data[0] | (data[1] << 8));
    QStringList failed;
    for (int bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit))
            failed << QString::number(bit + 1);
    if (failed.isEmpty())
        main_->Ui->ShowMessage("Калибровка успешно завершена!");
    else
        main_->Ui->ShowMessage("Калибровка завершена! Не удалось откалибровать шлейфы: " + failed.join(','));
}

bool TDevicePage::StoreSerialReply(const quint8* data, int count, SerialCopy copy, const QString& refusal)
{
    // Null data counts as zero bytes received, whatever count says.
    if (!data || count < 4) {
        // Outside a write's check this is a record of a read like any other:
        // it came short, and the read ends incomplete naming it.
        if (!main_->SerialCheckPending())
            main_->NoteShortRecord(kSerialType, 0, data ? count : 0, 4);
        main_->SerialUnanswered(refusal);
        return false;
    }
    const quint32 serial = GetLe32(data);
    main_->DeviceInfo.SetSerial(serial);
    // With SessionOnly the page's own record keeps the number it had before.
    if (copy == SerialCopy::SessionAndPage)
        DeviceInfo.SetSerial(serial);
    main_->SerialReceived(serial);
    return true;
}

bool TDevicePage::NoteIfShort(quint8 type, int index, int count, int size)
{
    // Only a shorter reply is noted: 3 bytes for a 4-byte record return true, while 6 bytes pass
    // as complete.
    if (count >= size)
        return false;
    main_->NoteShortRecord(type, index, count, size);
    return true;
}

void TDevicePage::MarkReceived(int, int) {}
bool TDevicePage::UserHasCode(int) { return false; }
void TDevicePage::ReadAll() {}
void TDevicePage::WriteAll() {}
void TDevicePage::SelectFirstStateNode() {}
void TDevicePage::OnQueueEmpty() { main_->TXQueueIsEmptyEvent(); }
// Zero tells the engine's time-out handling that nothing is left to ask again, so it finishes the
// read instead of sending.
int TDevicePage::RequestMissing() { return 0; }
void TDevicePage::InitDefaults() {}
void TDevicePage::AttachTreeEvents() {}
void TDevicePage::DetachTreeEvents() {}
void TDevicePage::SaveToFile(const QString&) {}
// Reads nothing and throws nothing: LoadConfigBody then returns a page that holds only its
// defaults.
void TDevicePage::LoadFromStream(QIODevice&, bool, quint16) {}
void TDevicePage::SaveReport(const QString&)
{
    // A page without a report of its own writes no empty file.
    throw TFileError("Текстовый отчет для этого прибора не предусмотрен.\n"
                     "Сохраните конфигурацию в файл конфигурации (*.vkf).");
}
QString TDevicePage::TreeItemName(quint8, int) const { return {}; }
DeviceInfoRecord* TDevicePage::DeviceInfoCopy() { return nullptr; }
QString TDevicePage::DeviceAddressText() { return "???"; }
void TDevicePage::ShowServicePage() {}
void TDevicePage::ReadRoutes() {}
void TDevicePage::ReadLocalObjects() {}
void TDevicePage::StoreLocalObjectStatistics(const quint8*) {}
void TDevicePage::StoreRemoteStatistics(const quint8*, int, bool) {}
void TDevicePage::RequestStatistics(int, int, bool, std::function<void()>, int) {}
