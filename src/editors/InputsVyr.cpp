/*
 * Supplies the large-series panels with their function list and a calibration button, while the
 * common base shows and stores the guard fields. The radio and GSM forms run the same code and
 * differ only in the variant passed to the constructor.
 */
#include "editors/InputsVyr.h"

#include "app/engine/SessionEngine.h"

#include <QComboBox>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr quint8 kCalibrateCommand = 17;
}

TInputCfgVyrForm::TInputCfgVyrForm(TCommForm* owner) : TInputCfgVyrForm(owner, Radio) {}

// The variant is kept by reference, so it must outlive the form, as the static Radio and Gsm do.
TInputCfgVyrForm::TInputCfgVyrForm(TCommForm* owner, const TInputVyrVariant& variant)
    : TInputEditBase(owner, Layout), Edit3(ZoneUpDown), CalibrateBtn(new QPushButton("Калибровать")), variant_(variant)
{
    setWindowTitle("Входы");
    TypeComboBox->addItem("Охранный");
    PanelLayout->addWidget(CalibrateBtn, 0, Qt::AlignLeft);
    connect(TypeComboBox, &QComboBox::activated, this, [this] { TypeComboBox2222Click(true); });
    connect(CalibrateBtn, &QPushButton::clicked, this, &TInputCfgVyrForm::CalibrateBtnClick);
}

TInputCfgVyrForm_gsm::TInputCfgVyrForm_gsm(TCommForm* owner) : TInputCfgVyrForm(owner, Gsm) {}

void TInputCfgVyrForm::BindKind()
{
    FuncComboBox->clear();
    FuncComboBox->addItems(LargeSeriesFunctionList());
    // Index 8 is input 9.
    if (ActiveFireOnEveryInput || InputIndex > 7 || (variant_.ActiveFireOnType57 && DeviceType == 57))
        FuncComboBox->addItem(ActiveFireZoneName);
    TypeComboBox->setCurrentIndex(0);
}

void TInputCfgVyrForm::TypeComboBox2222Click(bool byUser)
{
    FuncComboBox->setCurrentIndex(0);
    FuncComboBoxClick(byUser);
    // Replaces the first function, selected above, with the working copy's values.
    ShowInput();
    if (byUser && variant_.TypeResetsName)
        SetDefaultName("  Зона " + InputNumber());
    Modified = true;
}

void TInputCfgVyrForm::CalibrateBtnClick()
{
    TSessionEngine* main = Main();
    if (!main || !main->BeginSession())
        return;
    main->QueueCommand(kCalibrateCommand, 0, quint8(InputIndex));
    // Drops any handler left from an earlier exchange, so it does not run when this queue empties.
    // With access code 0 the command is queued but not sent from here.
    main->OnQueueEmpty = nullptr;
    if (main->AccessCode != 0)
        main->SendQueueHead();
}
