#include "pages/ExportRunner.h"

#include "corekit/Log.h"
#include "recstore/CADOException.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProgressDialog>
#include <QTimer>
#include <atomic>
#include <stop_token>
#include <thread>

ExportRunner::Outcome ExportRunner::run(QWidget* owner, const std::string& databasePath,
                                        const DataMag::ExportRequest& request,
                                        const QString& path) {
    std::atomic<std::int64_t> done{0};
    std::atomic<std::int64_t> total{0};
    std::atomic<bool> finished{false};
    Outcome outcome;
    const std::string target = path.toStdString();

    QProgressDialog progress(QCoreApplication::translate("ExportRunner", "正在导出记录"),
                             QCoreApplication::translate("ExportRunner", "取消"), 0, 100, owner);
    progress.setObjectName(QStringLiteral("exportProgress"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);

    QEventLoop loop;
    QTimer poll;
    std::jthread worker([&](std::stop_token stop) {
        try {
            const auto report = [&](std::int64_t rows, std::int64_t all) {
                done = rows;
                total = all;
                return !stop.stop_requested();
            };
            // The file's name chooses the format: .xlsx a workbook, else CSV.
            outcome.result = path.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive)
                                 ? DataMag::exportXlsx(databasePath, request, target, report)
                                 : DataMag::exportCsv(databasePath, request, target, report);
        } catch (const DataMag::CADOException& e) {
            Common::logMessage("export to " + target + " failed: " + e.getDescription(),
                               Common::LogLevelError);
            outcome.error = QString::fromStdString(e.getDescription());
        }
        finished = true;
    });
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        const std::int64_t all = total.load();
        if (all > 0)
            progress.setValue(static_cast<int>(done.load() * 100 / all));
        if (progress.wasCanceled())
            worker.request_stop();
        if (finished)
            loop.quit();
    });
    poll.start(50);
    loop.exec();
    worker.join();
    progress.close();
    return outcome;
}

QString ExportRunner::outcomeText(const Outcome& outcome, const QString& path) {
    if (!outcome.error.isEmpty())
        return QCoreApplication::translate("ExportRunner", "导出失败：%1").arg(outcome.error);
    if (outcome.result.cancelled)
        return QCoreApplication::translate("ExportRunner", "导出已取消");
    return QCoreApplication::translate("ExportRunner", "已导出%1条记录到%2")
        .arg(outcome.result.rows)
        .arg(path);
}
