#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <vector>

class QCheckBox;
class QComboBox;

// "发送设置": whether Latin texts go in the GSM 7-bit alphabet
// (Use7BitWhenPossible) and how long the network keeps trying to deliver
// (ValidityPeriod, the relative validity octet), as choices in words.
class SendSettingsDlg : public QDialog {
    Q_OBJECT
public:
    struct ValidityChoice {
        std::uint8_t octet;
        QString text;
    };
    // The choices offered; 00 (five minutes) is the program's default.
    static std::vector<ValidityChoice> validityChoices();

    explicit SendSettingsDlg(QWidget* parent = nullptr);

    // Writes both settings; false (with a log line) when they cannot be stored.
    bool save();

    QCheckBox* sevenBitBox() const { return sevenBit_; }
    QComboBox* validityBox() const { return validity_; }

private:
    QCheckBox* sevenBit_ = nullptr;
    QComboBox* validity_ = nullptr;
};
