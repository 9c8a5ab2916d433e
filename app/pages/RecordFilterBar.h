#pragma once

#include "recstore/RecordFilter.h"

#include <QWidget>

class QCheckBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QSpinBox;

// The search row above a record list: part of the number, part of the text,
// a date range, the port; "查询" applies it, "清除" empties it, "导出" asks
// for the filtered set as a CSV file.
class RecordFilterBar : public QWidget {
    Q_OBJECT
public:
    struct Fields {
        bool text = true;
        bool dates = true;
        bool port = true;
    };

    RecordFilterBar(Fields fields, QWidget* parent = nullptr);

    // What the controls hold now.
    DataMag::RecordFilter filter() const;

    QLineEdit* numberBox() const { return number_; }
    QLineEdit* textBox() const { return text_; }
    QCheckBox* dateBox() const { return byDate_; }
    QDateEdit* fromBox() const { return from_; }
    QDateEdit* untilBox() const { return until_; }
    QSpinBox* portBox() const { return port_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* exportButton() const { return export_; }

signals:
    void searchRequested();
    void exportRequested();

private:
    void clear();

    QLineEdit* number_ = nullptr;
    QLineEdit* text_ = nullptr;
    QCheckBox* byDate_ = nullptr;
    QDateEdit* from_ = nullptr;
    QDateEdit* until_ = nullptr;
    QSpinBox* port_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* clear_ = nullptr;
    QPushButton* export_ = nullptr;
};
