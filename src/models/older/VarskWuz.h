#pragma once
// The 16-input panel with measuring inputs (type codes 14, 21): the older
// panel page with the measuring settings behind the image, inputs of four
// kinds (a three-wire measuring input 1-8 takes the input eight places higher
// as its partner), one partition, its own input editor with loop calibration
// and the live state form.  Replies of the state query, the key reader and
// the calibration go to the editor that is shown.

#include "models/older/VarskQel.h"

#include <array>
#include <bitset>

class TVarskWuz : public TVarskQel
{
    Q_OBJECT
public:
    explicit TVarskWuz(TSessionEngine* main);

    // 0: none; otherwise 1 + the input whose record the next WriteInput
    // writes too (the partner the input editor switched off).
    int ThreeWirePartner = 0;
    void SetThreeWirePartner(int partner) { ThreeWirePartner = partner + 1; }

    quint8* MeasureSettings() { return Record(OpMeasureSettings); }

    bool ShownActive(int input) override;
    bool UserMaskKnown(int user) override { return user >= 0 && user < 64 && maskKnown_[size_t(user)]; }

    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void OnStateReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void OnKeyReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void OnCalibrationReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void ReadAll() override;
    void WriteInput(int input, int partition) override;
    void TreeChange(QTreeWidgetItem* node) override;

    // The current layout (5676 bytes), the old one with 15-byte input records
    // (5660) and the image without measuring settings (5672), told apart by
    // the file size.  A failed load changes nothing.
    void LoadFromStream(QIODevice& stream, bool format2, quint16 seed) override;

    // The result text of a calibration after step (0-4) with the failure
    // mask; empty when the reply is not a 2-byte mask.
    static QString CalibrationResultText(int step, const quint8* data, int count);

protected:
    quint8* SetTypeInputRecords() override;
    void UserMaskChanged(int user) override { maskKnown_.set(size_t(user)); }

private:
    void OpenInputEditor(QTreeWidgetItem* node);
    // Reads one input's record (its coefficients after a calibration).
    void ReadInputRecord(int input);

    // The users whose partition masks the image holds from the device or a
    // file (or the user editor set).
    std::bitset<64> maskKnown_;
    // The input records as the arming-type editor sees them: every input in
    // partition 1.
    std::array<quint8, 16 * 16> setTypeInputs_{};
};

void RegisterMeasuringPanel();
