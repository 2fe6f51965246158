// The measuring panel page: reply storage, whole transfers, the three-wire
// partner, the file body and the replies that go to the shown editor.

#include "models/older/VarskWuz.h"

#include "app/engine/ModelTable.h"
#include "app/engine/SessionEngine.h"
#include "editors/AccessEditForm.h"
#include "models/older/InputsFormWuz.h"
#include "models/older/StatWuzForm.h"
#include "pages/PageHost.h"
#include "pages/TreeNodes.h"

#include <QIODevice>
#include <QStringList>
#include <QTimer>
#include <QTreeWidgetItem>
#include <algorithm>
#include <cstring>

namespace {
constexpr int kInputs = 16;
constexpr int kKeypads = 4;
constexpr int kKeyBytes = 6;
constexpr quint8 kThreeWireBit = 0x10;

// The file bodies the page reads, by the file's size.
constexpr qint64 kFileSize = 16 + kMeasuringPanelImageSize + DeviceInfoRecord::Size;  // 5676
constexpr int kOldBodySize = 16 * 15 + (kMeasuringPanelImageSize - 256);           // 5567
constexpr qint64 kOldFileSize = 16 + kOldBodySize + DeviceInfoRecord::Size;          // 5660
constexpr qint64 kPanelFileSize = 16 + kPanelConfigImageSize + DeviceInfoRecord::Size;  // 5672
}  // namespace

TVarskWuz::TVarskWuz(TSessionEngine* main) : TVarskQel(main, WuzModel()) {}

// An input 9-16 whose partner eight places lower measures three-wire serves
// that input and shows as inactive.
bool TVarskWuz::ShownActive(int input)
{
    const InputRecord record = Input(input);
    if (record.IsNull())
        return false;
    if (input >= 8) {
        const InputRecord lower = Input(input - 8);
        if (lower.Kind() == InputRecord::Measuring && (lower.Data()[InputRecord::KindByte] & kThreeWireBit))
            return false;
    }
    return record.Active();
}

quint8* TVarskWuz::SetTypeInputRecords()
{
    for (int i = 0; i < kInputs; ++i) {
        const quint8* record = Record(OpInput, i);
        quint8* copy = setTypeInputs_.data() + i * InputRecord::Size;
        std::memcpy(copy, record, 14);
        copy[InputRecord::KindByte] = quint8(record[InputRecord::KindByte] & 0x07);
        copy[InputRecord::PartitionByte] = 0;
    }
    return setTypeInputs_.data();
}

// ---- replies ---------------------------------------------------------------------------

void TVarskWuz::OnParamReply(const quint8* data, int count, quint8 type, quint8 index)
{
    if (!data || count <= 0) {
        TVarskQel::OnParamReply(data, count, type, index);  // reports an empty reply
        return;
    }
    if (type == OpMeasureSettings) {
        StoreRecord(type, index, data, count);
        return;
    }
    TVarskQel::OnParamReply(data, count, type, index);
    if (type == OpUserPartitions && Record(OpUserPartitions, index))
        maskKnown_.set(index);
    // The input's record read again: its editor takes the device's
    // coefficients.
    if (type == OpInput) {
        auto* form = dynamic_cast<TInputsFormWuz*>(host_ ? host_->ShownEditor() : nullptr);
        if (form && form->InputIndex == index)
            form->TakeCoefficients();
    }
}

void TVarskWuz::OnKeyReply(const quint8* data, int count, quint8, quint8)
{
    auto* form = dynamic_cast<TAccessEditFrm*>(host_ ? host_->ShownEditor() : nullptr);
    if (!data || count != kKeyBytes || !form)
        return;
    host_->CloseWaitWindow();
    form->AssignReadKey(data);
}

// 80 bytes are the measured values, 24 or more the state record.
void TVarskWuz::OnStateReply(const quint8* data, int count, quint8, quint8)
{
    auto* form = dynamic_cast<TStatWuzForm*>(host_ ? host_->ShownEditor() : nullptr);
    if (!form || !data)
        return;
    if (count == 80)
        form->ShowMeasurements(data, count);
    else if (count >= 24)
        form->ShowState(data, count);
}

void TVarskWuz::OnCalibrationReply(const quint8* data, int count, quint8, quint8)
{
    const QPointer<TInputsFormWuz> form = dynamic_cast<TInputsFormWuz*>(host_ ? host_->ShownEditor() : nullptr);
    if (!form || form->CalibrationStep < 0 || form->CalibrationStep > 4)
        return;
    const int step = form->CalibrationStep;
    const int input = form->InputIndex;
    const bool measuring = form->SelectedKind() == InputRecord::Measuring;
    const QString text = CalibrationResultText(step, data, count);
    if (!text.isEmpty())
        main_->Ui->ShowMessage(text);
    if (form)
        form->CalibrationDone();
    // A measuring input calibrated: the device has worked out its
    // coefficients, which its record is read again for (the limits are
    // converted with them).
    const bool calibrated = data && count == 2 && !((data[0] | (data[1] << 8)) & (1u << input));
    if (measuring && (step == 1 || step == 2) && calibrated) {
        const QPointer<TVarskWuz> self(this);
        QTimer::singleShot(0, this, [self, input] {
            if (self)
                self->ReadInputRecord(input);
        });
    }
}

void TVarskWuz::ReadInputRecord(int input)
{
    if (!Record(OpInput, input) || main_->IsBusy() || !main_->BeginSession())
        return;
    main_->QueueReadParam(OpInput, quint8(input));
    TSessionEngine* engine = main_;
    engine->OnQueueEmpty = [engine] {
        engine->StopResponseTimer();
        engine->SetIdleFlag(1);
    };
    engine->SendNext();
}

QString TVarskWuz::CalibrationResultText(int step, const quint8* data, int count)
{
    if (!data || count != 2)
        return {};
    const quint16 mask = quint16(data[0] | (data[1] << 8));
    QStringList failed;
    for (int bit = 0; bit < 16; ++bit)
        if (mask & (1u << bit))
            failed << QString::number(bit + 1);
    if (failed.isEmpty())
        return "Калибровка успешно завершена!";
    const QString list = failed.join(',');
    if (step == 1 || step == 2)
        return "Калибровка завершена! Не удалось откалибровать шлейфы: " + list;
    return "Не удалось откалибровать шлейфы: " + list;
}

// ---- whole transfers -------------------------------------------------------------------

// The read list of the single-partition pages with the RS-485 gateway, the
// keypads and the measuring settings.
void TVarskWuz::ReadAll()
{
    main_->BeginReadAll();
    QueueSinglePartitionReads(DeviceInfo.RadioGatewayCount() + DeviceInfo.Rs485GatewayCount());
    QueueReadRange(OpKeypad, kKeypads);
    QueueRead(OpMeasureSettings);
    main_->StartTransfer();
}

// ---- single writes ---------------------------------------------------------------------

// Name, record, the partner's record after the editor switched it off (until
// the input editor is opened again),
// the measuring block of a measuring, counting or key input, and the
// partition's quick-arm byte.
void TVarskWuz::WriteInput(int input, int partition)
{
    if (!Record(OpInput, input))
        return;
    SetChildActive(RootInputs, input, ShownActive(input));
    if (Input(input).Kind() != InputRecord::Guard)
        measureKnown_.set(size_t(input));
    const int partner = ThreeWirePartner - 1;
    if (!BeginWrite())
        return;
    QueueRecordWrite(OpInputName, input);
    QueueRecordWrite(OpInput, input);
    if (partner >= 0 && Record(OpInput, partner))
        QueueRecordWrite(OpInput, partner);
    if (Input(input).Kind() != InputRecord::Guard)
        QueueRecordWrite(OpInputMeasure, input);
    QueueRecordWrite(OpQuickArm, partition);
    main_->RunQueue();
}

// ---- editors ---------------------------------------------------------------------------

void TVarskWuz::TreeChange(QTreeWidgetItem* node)
{
    if (node && NodeKind(node) == kKindDeviceState) {
        ShowEditor(new TStatWuzForm(main_));
        return;
    }
    if (node && NodeKind(node) == KindInput) {
        try {
            OpenInputEditor(node);
        } catch (const TEditError& e) {
            main_->Ui->ShowMessage(e.Text);
        }
        return;
    }
    TVarskQel::TreeChange(node);
}

void TVarskWuz::OpenInputEditor(QTreeWidgetItem* node)
{
    const int input = StateIndex(node);
    if (!Record(OpInput, input))
        return;
    ThreeWirePartner = 0;
    auto* form = new TInputsFormWuz(this);
    ShowEditor(form);
    form->BindInput(Record(OpPartitionName), node, main_->DeviceInfo.TypeCode(),
                    (main_->DeviceInfo.CapabilityBits() & 0x20) != 0, 0, Record(OpSetTypeName), Record(OpQuickArm),
                    main_->ZoneFunctionCodes, InputCount(), input, Record(OpInputName), Record(OpInputMeasure),
                    Record(OpInput));
    form->OnApplied = PageCallback(this, &TVarskWuz::WriteInput);
    const QPointer<TVarskWuz> self(this);
    form->OnPartnerChanged = [self](int partner) {
        if (self)
            self->SetThreeWirePartner(partner);
    };
}

// ---- files -----------------------------------------------------------------------------

void TVarskWuz::LoadFromStream(QIODevice& stream, bool format2, quint16 seed)
{
    // The file's size, told by what stands behind the header.
    const qint64 total = 16 + stream.size() - stream.pos();
    int bodySize = 0;
    if (total == kFileSize)
        bodySize = kMeasuringPanelImageSize;
    else if (total == kOldFileSize)
        bodySize = kOldBodySize;
    else if (total == kPanelFileSize)
        bodySize = kPanelConfigImageSize;
    else
        throw TFileError("BadFormat5");
    const QByteArray read = stream.read(bodySize);
    if (read.size() < bodySize)
        throw TFileError("BadFormat4");
    const QByteArray info = stream.read(DeviceInfoRecord::Size);
    if (info.size() < DeviceInfoRecord::Size)
        throw TFileError("BadFormat5");
    std::vector<quint8> body(read.begin(), read.end());
    if (format2)
        DescrambleBody(body.data(), bodySize, seed);

    // Into a copy of the image: what the file does not carry keeps its value.
    std::vector<quint8> image = ConfigBlock;
    if (bodySize == kOldBodySize) {
        constexpr int kOldRecords = 16 * 15;
        std::memcpy(image.data() + 256, body.data() + kOldRecords, size_t(bodySize - kOldRecords));
        for (int i = 0; i < kInputs; ++i)
            std::memcpy(image.data() + 16 * i, body.data() + 15 * i, 15);
    } else {
        std::memcpy(image.data(), body.data(), size_t(bodySize));
    }
    // Editors hold pointers into the image: it is overwritten, never replaced.
    std::memcpy(ConfigBlock.data(), image.data(), image.size());
    std::memcpy(main_->DeviceInfo.Data(), info.constData(), DeviceInfoRecord::Size);
    measureKnown_.set();
    maskKnown_.set();
    DeviceInfo = main_->DeviceInfo;
}

// ---- registration ----------------------------------------------------------------------

void RegisterMeasuringPanel()
{
    TModelTable::RegisterPageClass("TVarskWuz", [](TSessionEngine* main) { return new TVarskWuz(main); });
}
