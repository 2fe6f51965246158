#pragma once
// "Входы" of the measuring panel (types 14, 21): one input of four kinds -
// guard loop, measuring (resistance or voltage, two- or three-wire), counting
// (period or pulses) and electronic key - with its calibration group.  The
// editor works on copies of the input's record, name and measuring block;
// Apply checks everything before anything reaches the page's image.  A
// three-wire measuring input 1-8 switches the input eight places higher off
// and reports it through OnPartnerChanged.
//
// Calibration: each button sends command 17 with a sub-code and the input
// index; CalibrationStep tells the page which result wording to use, and the
// page enables the buttons again when it has handled the reply.  A request
// that brings no reply leaves them disabled until the editor is opened again.

#include "editors/InputsCfgDlg.h"

#include <array>
#include <functional>

class QGroupBox;
class QPushButton;

class TInputsFormWuz : public TInputsForm
{
    Q_OBJECT
public:
    explicit TInputsFormWuz(TCommForm* owner = nullptr);

    // The guard fields of the older records, the threshold shown.
    static constexpr TGuardFieldLayout WuzLayout{InputRecord::Size, 0, 1, 2, 3, 5, 7, 2, 1200,
                                                 InputRecord::PartitionByte, InputRecord::KindByte, 2, true, true};

    // Binds input inputIndex: the bases of the image's name slots, measuring
    // blocks and input records; the partition count is not used.  A missing
    // record fails with "Некорректный указатель на конфигурацию".
    void BindInput(const quint8* partitionNames, QTreeWidgetItem* node, int deviceType, bool measuringAllowed,
                   int partitionCount, const quint8* setTypeNames, quint8* buttonSetTypes,
                   const TZoneFunctionCodes& zoneFunctions, int inputCount, int inputIndex, quint8* nameSlots,
                   quint8* measures, quint8* records);
    void Apply() override;
    void Revert() override;

    // Kind by the type list's text (0 without a selection).
    int SelectedKind() const;
    // 0 guard, 1 resistance, 2 voltage, 3 period, 4 pulses, 5 key.
    int CalibrationMode() const;
    void UpdateCalibrationPanel(int mode);
    // False when the calibration must not go on now: refused, the apply
    // failed, or the write of the applied input runs first (the handler is
    // then run again when it has drained).
    bool ApplyBeforeCalibration(const std::function<void()>& handler);

    // The calibration handlers.
    void CalibrateBtnClick();
    void CalibrateShortClick();
    void CalibratePoint1Click();
    void CalibratePoint2Click();
    void CalibrateByParametersClick();
    void CalibratePeriodClick();
    // The page's part when a result came.
    void CalibrationDone();
    // The page read the input's record again (after a calibration): the
    // device's coefficients replace those of the working copy.  Limits kept
    // as texts for want of them make the editor modified, to be applied now.
    void TakeCoefficients();

    void TypeComboBoxClickWuz(bool byUser);

    // The list of guard functions (code = position).
    QStringList GuardFunctListQel;
    int CalibrationStep = -1;
    std::function<void(int partner)> OnPartnerChanged;

    QLabel* StateInfoLabel;
    QGroupBox* CalibrPanel;
    QLabel* CalLabel1;
    QLabel* CalLabel2;
    QLabel* CalLabel3;
    QLabel* CalLabel4;
    QLineEdit* InValueEdit1;
    QLineEdit* InValueEdit2;
    QLineEdit* OutValueEdit1;
    QLineEdit* OutValueEdit2;
    QComboBox* KalibrateMethod;
    QPushButton* CalibrateBtn;
    QPushButton* CalibrateBtn2;

    // The working copies.
    std::array<quint8, 76> MeasureCopy{};

protected:
    void BindKind() override;
    void ShowInput() override;
    void FunctionChosen(bool byUser) override;

private:
    int Kind() const { return RecordCopy[14] & 3; }
    bool CalibrationGroupShown() const;
    void FillSensorTypes();
    void SendCalibration(int step, int subCode, const QString& question);
    void SetButtons(const QString& first, void (TInputsFormWuz::*firstAction)(), const QString& second,
                    void (TInputsFormWuz::*secondAction)());
    QString BlockText(int offset) const;
    QString InputName() const { return QString::number(InputIndex + 1); }
    void CheckValues();
    void ApplyMeasuring(std::array<quint8, 16>& record, std::array<quint8, 76>& block, QString& name);
    void ApplyCounting(std::array<quint8, 16>& record, std::array<quint8, 76>& block, QString& name);

    // The counting points just applied were equal.
    bool equalPeriods_ = false;
    // Apply runs ahead of a calibration; limits typed before any calibration
    // wait as texts for the coefficients it gives.
    bool forCalibration_ = false;
    bool thresholdsPending_ = false;
    quint8* nameSlots_ = nullptr;
    quint8* measures_ = nullptr;
    quint8* records_ = nullptr;
    void (TInputsFormWuz::*firstAction_)() = nullptr;
    void (TInputsFormWuz::*secondAction_)() = nullptr;
};
