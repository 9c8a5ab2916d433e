#pragma once

#include "TestDatabase.h"
#include "facade/ScopedStore.h"
#include "facade/SmsDataInfoOp.h"
#include "mobparse/MobileToken.h"

#include <QComboBox>
#include <QTableWidget>
#include <sqlite3.h>
#include <string>
#include <vector>

// Rows put straight into the tables the pages show, and a look at them
// through the same facades.
namespace PagesTest {

inline std::string numberAt(int i) {
    return "138" + std::to_string(10000000 + i);
}

inline std::vector<std::string> numbers(int count, int from = 0) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i)
        out.push_back(numberAt(from + i));
    return out;
}

// Every queued message of the type (all types for -1), newest first.
inline std::vector<DataMag::SmsInfoData> queued(int dataType) {
    const std::string filter = dataType < 0 ? "ID>0" : "DataType=" + std::to_string(dataType);
    std::vector<DataMag::SmsInfoData> rows;
    const int count = SmsDataInfoOp::getSingleton().getSmsDataCount(filter);
    for (int page = 0; page * SmsDataInfoOp::kPageSize < count; ++page)
        SmsDataInfoOp::getSingleton().getSmsData(filter, page, rows);
    return rows;
}

// Queues count waiting messages for any port; returns their IDs, oldest first.
inline std::vector<int> queueMessages(int count, const std::string& text = "hello") {
    std::vector<DataMag::PrestoreData> rows;
    for (const auto& n : numbers(count)) {
        DataMag::PrestoreData row;
        row.Mobile = n;
        rows.push_back(row);
    }
    SmsDataInfoOp::getSingleton().addPrestoreSmsDatas(rows, text);
    std::vector<int> ids;
    for (const auto& row : queued(-1))
        ids.insert(ids.begin(), row.ID);
    return ids;
}

inline void addStatusReports(int count) {
    ScopedStore<DataMag::SmsStatusSerialize> store(GlobalEvn::getSingleton().getDatabasePath(), "");
    for (int i = 0; i < count; ++i) {
        DataMag::SmsStatus row;
        row.Mobile = numberAt(i);
        row.Status = "DELIVRD";
        row.ReceiveTime = Common::DateTime(2024, 5, 6, 7, 8, 9);
        store->addSmsStatusData(row);
    }
}

inline void addReplies(int count) {
    ScopedStore<DataMag::ReplyMsgDataSerialize> store(GlobalEvn::getSingleton().getDatabasePath(),
                                                      "");
    for (int i = 0; i < count; ++i) {
        DataMag::ReplyMessage row;
        row.Mobile = numberAt(i);
        row.Message = "回复" + std::to_string(i);
        row.ReceiveTime = Common::DateTime(2024, 5, 6, 7, 8, 9);
        row.UserID = "user";
        row.BandMobile = "13900000000";
        store->addReplyMessageData(row);
    }
}

inline void execSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

inline void checkRow(QTableWidget* list, int row) {
    list->item(row, 0)->setCheckState(Qt::Checked);
}

inline int rowId(QTableWidget* list, int row) {
    return list->item(row, 0)->data(Qt::UserRole).toInt();
}

inline QStringList rowTexts(QTableWidget* list, int row) {
    QStringList texts;
    for (int c = 0; c < list->columnCount(); ++c)
        texts << list->item(row, c)->text();
    return texts;
}

inline QStringList columnCaptions(QTableWidget* list) {
    QStringList captions;
    for (int c = 0; c < list->columnCount(); ++c)
        captions << list->horizontalHeaderItem(c)->text();
    return captions;
}

inline QStringList selectorLabels(QComboBox* selector) {
    QStringList labels;
    for (int i = 0; i < selector->count(); ++i)
        labels << selector->itemText(i);
    return labels;
}

} // namespace PagesTest
