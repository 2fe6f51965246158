#pragma once
// The partition console (device type 55): a keypad console that groups the
// partitions of up to four object devices into 16 logical partitions of its
// own and admits 32 users by keypad code.  Its configuration is one 632-byte
// block of four record kinds:
//
//   offset   0    8  system record (type 9): device address, repeater
//                    address (16 bits each), access code of the object
//                    devices (32 bits)
//   offset   8  272  16 partition names (type 30), 17 bytes each
//   offset 280  160  16 partition records (type 28): four device words
//                    (bits 0-11 address, bits 12-15 the object device's
//                    partition) and the chained-partitions mask
//   offset 440  192  32 user codes (type 49): keypad code (32 bits, 0 none)
//                    and the mask of the partitions it opens
//
// The tree shows the partitions and their devices lazily: a partition's
// device nodes are made again whenever it is expanded.

#include "pages/CommForm.h"

#include <functional>
#include <optional>

class QTreeWidgetItem;
class TSysWoxForm;

enum ConsoleParam : quint8 {
    ConsoleParamMenuCode = 5,
    ConsoleParamSystem = 9,
    ConsoleParamSerial = 17,
    ConsoleParamPartition = 28,
    ConsoleParamName = 30,
    ConsoleParamUser = 49,
    ConsoleParamRemoteCode = 55,
};

constexpr int kConsoleBlockSize = 632;
constexpr int kConsolePartitions = 16;
constexpr int kConsoleDevices = 4;
constexpr int kConsoleUsers = 32;
constexpr int kConsoleNameSize = 17;
constexpr int kConsolePartitionSize = 10;
constexpr int kConsoleUserSize = 6;
// The object devices' access code: at least 4 digits, at most 7.
constexpr quint32 kDeviceCodeMinimum = 1000;
constexpr quint32 kDeviceCodeMaximum = 9999999;

// A device word's fields.
inline int ConsoleDeviceAddress(quint16 word) { return word & 0x0FFF; }
inline int ConsoleDevicePartition(quint16 word) { return word >> 12; }

class TWox : public TCommForm
{
    Q_OBJECT
public:
    static const TConfigLayout& Layout();

    explicit TWox(TSessionEngine* main);

    // ---- the block ---------------------------------------------------------
    std::vector<quint8>& ConsoleConfigBlock() { return ConfigBlock; }
    quint8* SystemRecord() { return Record(ConsoleParamSystem); }
    quint8* PartitionNames() { return Record(ConsoleParamName); }
    quint8* PartitionRecords() { return Record(ConsoleParamPartition); }
    quint8* UserCodes() { return Record(ConsoleParamUser); }
    quint16 DeviceWord(int partition, int device);
    // At least one of the partition's four devices has an address.
    bool PartitionHasDevice(int partition);
    quint32 UserCode(int user);
    bool UserHasCode(int user) override;

    // ---- page interface ----------------------------------------------------
    void BuildTree(QTreeWidget* tree) override;
    void TreeChange(QTreeWidgetItem* node) override;
    void TreeExpanding(QTreeWidgetItem* node) override;
    void OnParamReply(const quint8* data, int count, quint8 type, quint8 index) override;
    void ReadAll() override;
    void WriteAll() override;
    void InitDefaults() override;
    DeviceInfoRecord* DeviceInfoCopy() override { return &DeviceInfo; }

    // ---- the editors' writes -----------------------------------------------
    void WriteSystem(int index, int value);
    // The partition editor: type 28 and type 30 of partition p at index a.
    void WritePartition(int a, int p);
    // A device editor applied: the partition's record (type 28).
    void WriteAdditional(int index, int partition) override;
    // A user editor applied: user number i (1-32).
    void UserApplied(int i, int value);

    // ---- the system editor's buttons ----------------------------------------
    // (The remote access code: TCommForm::ChangeRemoteCode.)
    void AskDeviceCode();
    void WriteMenuCode();

    // ---- the tree ------------------------------------------------------------
    QTreeWidgetItem* PartitionsRoot = nullptr;
    QTreeWidgetItem* UsersRoot = nullptr;
    // Refills the partitions root with the 16 partition nodes.
    void FillPartitions(QTreeWidgetItem* root);
    // Refills a partition node: "Объектовые приборы" and its four devices.
    void AddDeviceNodes(QTreeWidgetItem* partitionNode, int partition);
    void MarkPartitionNode(QTreeWidgetItem* partitionNode, int partition);
    QTreeWidgetItem* PartitionNode(int partition) const;

private:
    // The code dialogs' shared check: the value in 1000-9999999, or nothing
    // after the refusal was shown.
    std::optional<quint32> AskCode(const QString& prompt);
    bool InTree(const QTreeWidgetItem* node) const;
    QTreeWidget* tree_ = nullptr;
    QPointer<TSysWoxForm> systemEditor_;
};

void RegisterConsolePages();
