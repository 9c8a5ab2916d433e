#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

class QCheckBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;

// The confirmation of a dispatch, which makes it a campaign: the counts, the
// campaign's name (date and time unless changed), an optional start time and,
// where it applies, whether repeated numbers are sent once.
class CampaignConfirmDlg : public QDialog {
    Q_OBJECT
public:
    struct Answer {
        bool accepted = false;
        std::string name;
        std::int64_t startAt = 0; // seconds since the epoch; 0 = at once
        bool removeDuplicates = true;
    };

    // Asks through MessageBox's hooks when a test set them, else with the dialog.
    static Answer ask(QWidget* parent, const QString& text, bool offerDuplicates);

    CampaignConfirmDlg(QWidget* parent, const QString& text, bool offerDuplicates);
    Answer answer() const;

    QLineEdit* nameBox() const { return name_; }
    QCheckBox* scheduleBox() const { return schedule_; }
    QDateTimeEdit* startBox() const { return start_; }

private:
    QLabel* summary_ = nullptr;
    QLineEdit* name_ = nullptr;
    QCheckBox* schedule_ = nullptr;
    QDateTimeEdit* start_ = nullptr;
    QCheckBox* duplicates_ = nullptr;
};
