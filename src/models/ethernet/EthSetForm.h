#pragma once
// The settings editor of the Ethernet-RS485 module: its RS-485 side (record
// 94, block bytes 2-9) and its network side (record 93, block bytes 10-31) in
// the page's 32-byte settings block.  It edits its own copy and stores the
// whole block only when every check passed.

#include "pages/EditForm.h"

#include <QByteArray>
#include <array>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;

class TEthSetForm : public TEditForm
{
    Q_OBJECT
public:
    static constexpr int BlockSize = 32;

    explicit TEthSetForm(TCommForm* owner = nullptr);

    void BindBlock(quint8* block);
    void Apply() override;
    void Revert() override;

    // A dotted quad: four octets of one to three digits, 0-255 each, and
    // nothing else.
    static bool CheckIpText(const QString& text);
    // The four octets in written order; nothing when the text fails the check.
    static std::optional<std::array<quint8, 4>> IpOctets(const QString& text);

    void StatDinComboBoxClick();
    void UseTovrinCheckBoxClick();

    QComboBox* StatDinComboBox;
    QLineEdit* StatAdrEdit;
    QLineEdit* MaskSubnetEdit;
    QLineEdit* GatewayEdit;
    QLineEdit* RecIPEdit;
    QLineEdit* PortEdit;
    QLineEdit* GapEdit;
    QComboBox* SkorComboBox;
    QCheckBox* EnableCtrlCheckBox;
    QCheckBox* UseTovrinCheckBox;
    QLineEdit* TovrinAdrEdit;
    QLineEdit* TovrinRetrEdit;
    QPushButton* IdentPasswordBut;
    QPushButton* RemPasswordBut;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Fail(QLineEdit* field, const QString& text);

    std::array<quint8, BlockSize> copy_{};
    quint8* block_ = nullptr;
    bool binding_ = false;
    QLabel* statAdrLabel_;
    QLabel* maskLabel_;
    QLabel* gatewayLabel_;
    QLabel* tovrinAdrLabel_;
    QLabel* tovrinRetrLabel_;
};
