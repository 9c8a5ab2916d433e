#include "pages/ReceiptText.h"

QString ReceiptText::of(const std::string& status) {
    const QString text = QString::fromStdString(status).trimmed();
    if (text.compare(QLatin1String("DELIVRD"), Qt::CaseInsensitive) == 0)
        return tr("已送达");
    bool hex = false;
    const int value = text.toInt(&hex, 16);
    if (!hex || text.size() != 2)
        return text;
    // 00 received, 01 forwarded without confirmation, 02 replaced.
    if (value <= 0x02)
        return tr("已送达");
    if (value >= 0x20 && value <= 0x3F)
        return tr("尚未送达(码 %1)").arg(text.toUpper());
    return tr("失败(码 %1)").arg(text.toUpper());
}
