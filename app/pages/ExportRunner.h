#pragma once

#include "recstore/CsvExport.h"

#include <QString>

class QWidget;

// Runs a CSV or .xlsx export (chosen by the file's name) on a worker thread
// while the window keeps painting, with a progress dialog that can cancel it,
// and tells the outcome in a message.
class ExportRunner {
public:
    struct Outcome {
        DataMag::ExportResult result;
        QString error; // empty when the export went through or was cancelled
    };

    // Returns when the export has ended; the worker is joined by then.
    static Outcome run(QWidget* owner, const std::string& databasePath,
                       const DataMag::ExportRequest& request, const QString& path);
    // "已导出%1条记录到%2", "导出已取消", "导出失败：%1".
    static QString outcomeText(const Outcome& outcome, const QString& path);
};
