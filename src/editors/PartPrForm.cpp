#include "editors/PartPrForm.h"

#include "app/engine/SessionEngine.h"
#include "pages/PageHost.h"
#include "pages/StoredValue.h"
#include "pages/TreeNodes.h"
#include "protocol/Records.h"

#include <QFormLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

namespace {
constexpr int kMaxPartitions = 16;
}

TPartPrForm::TPartPrForm(TCommForm* owner)
    : TEditForm(owner), MaxPUpDown(new QSpinBox), CheckListBox1(new QListWidget), Label2(new QLabel)
{
    setWindowTitle("Разделы");
    Tag = KindPartitions;
    HelpContext = 81;
    MaxPUpDown->setRange(1, kMaxPartitions);
    auto* form = TEditForm::NewFormLayout();
    form->addRow("Всего разделов:", MaxPUpDown);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(new QLabel("Общие разделы:"));
    layout->addWidget(CheckListBox1);
    layout->addWidget(Label2);
    Label2->setVisible(false);
    connect(MaxPUpDown, &QSpinBox::valueChanged, this, &TPartPrForm::MaxPUpDownChangingEx);
    connect(CheckListBox1, &QListWidget::itemChanged, this, &TPartPrForm::CheckListBox1ClickCheck);
}

void TPartPrForm::BindPartitions(quint8* countByte, quint8* records, int maxCount, const quint8* names)
{
    countByte_ = countByte;
    records_ = records;
    names_ = names;
    {
        const QSignalBlocker block(MaxPUpDown);
        // A stored count above the model's maximum is shown as it is, marked.
        ShowStoredValue(MaxPUpDown, countByte_ ? (*countByte_ & 0x0F) + 1 : 1, 1,
                        std::clamp(maxCount, 1, kMaxPartitions));
    }
    FillList(MaxPUpDown->value());
    Label2->setText(QString::number(countByte_ ? *countByte_ >> 4 : 0));
    Modified = false;
}

void TPartPrForm::FillList(int count)
{
    // The image holds the records of the field's maximum number of
    // partitions: a stored count above it lists those.
    count = std::clamp(count, 0, FieldMaximum(MaxPUpDown));
    filling_ = true;
    CheckListBox1->clear();
    for (int i = 0; i < count; ++i) {
        const QString name = names_ ? NameSlot(const_cast<quint8*>(names_) + i * NameSlot::Size).Text() : QString();
        auto* item = new QListWidgetItem(name, CheckListBox1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        const bool common = records_ && PartitionRecord(records_ + i * PartitionRecord::Size).Common();
        item->setCheckState(common ? Qt::Checked : Qt::Unchecked);
    }
    filling_ = false;
}

void TPartPrForm::MaxPUpDownChangingEx(int value)
{
    FillList(value);
    Modified = true;
}

// A checked partition becomes the only common one, whether it was checked
// with the mouse or the keyboard.
void TPartPrForm::CheckListBox1ClickCheck(QListWidgetItem* item)
{
    if (filling_)
        return;
    if (item->checkState() == Qt::Checked) {
        filling_ = true;
        for (int row = 0; row < CheckListBox1->count(); ++row)
            if (CheckListBox1->item(row) != item)
                CheckListBox1->item(row)->setCheckState(Qt::Unchecked);
        filling_ = false;
    }
    Modified = true;
}

// A stored count the field still shows outside its range stays; else the
// count is one within the field's range.
int TPartPrForm::ShownCount()
{
    return KeepsStoredValue(MaxPUpDown) ? MaxPUpDown->value() : FieldValue(MaxPUpDown);
}

void TPartPrForm::Apply()
{
    if (!countByte_)
        return;
    const int count = ShownCount();
    int commons = 0;
    std::vector<bool> checks;
    for (int i = 0; i < count && i < CheckListBox1->count(); ++i) {
        checks.push_back(CheckListBox1->item(i)->checkState() == Qt::Checked);
        commons += checks.back() ? 1 : 0;
    }
    quint8* countByte = countByte_;
    quint8* records = records_;
    const QPointer<TPartPrForm> self(this);
    if (count != (*countByte & 0x0F) + 1 && OnCountChanged) {
        // The page may start an exchange, which applies a modified editor
        // first: this one is being applied already.
        Modified = false;
        OnCountChanged(count);
        // The page refused the new count and reverted the overview.
        if (!self || ShownCount() != count)
            return;
    }
    *countByte = quint8(((commons & 0x0F) << 4) | ((count - 1) & 0x0F));
    for (size_t i = 0; records && i < checks.size(); ++i)
        PartitionRecord(records + i * PartitionRecord::Size).SetCommon(checks[i]);
    if (!self)
        return;
    Label2->setText(QString::number(commons));
    Modified = false;
    if (OnApplied)
        OnApplied(0, 0);
}

void TPartPrForm::Revert()
{
    BindPartitions(countByte_, records_, FieldMaximum(MaxPUpDown), names_);
}

bool TPartPrForm::ConfirmFewer(TSessionEngine* main, TPageHost* host)
{
    if (main->Ui->AskRiskyYesNo("Количество разделов уменьшилось. Входы, выходы, локальные\n"
                                "приборы, таймеры, коды доступа удаляемых разделов будут \n"
                                "перенаправлены на раздел 1. Нажмите 'Да' для продолжения \n"
                                "или 'Нет' для отмены изменения списка разделов."))
        return true;
    if (auto* form = dynamic_cast<TPartPrForm*>(host ? host->ShownEditor() : nullptr))
        form->Revert();
    return false;
}
