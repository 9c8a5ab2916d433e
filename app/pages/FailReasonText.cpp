#include "pages/FailReasonText.h"

#include <QRegularExpression>

namespace {

struct CmsCode {
    int code;
    const char* meaning;
};

// The common codes of 3GPP TS 27.005 (3.2.5): network causes below 128, the
// SMS layer's failure causes from 128 to 255 (TS 23.040, 9.2.3.22), the
// modem's and the SIM's from 300 on.
constexpr CmsCode kCmsCodes[] = {
    {1, QT_TRANSLATE_NOOP("FailReasonText", "空号")},
    {8, QT_TRANSLATE_NOOP("FailReasonText", "运营商禁止")},
    {10, QT_TRANSLATE_NOOP("FailReasonText", "呼叫受限")},
    {21, QT_TRANSLATE_NOOP("FailReasonText", "短信被拒收")},
    {27, QT_TRANSLATE_NOOP("FailReasonText", "对方不可用")},
    {28, QT_TRANSLATE_NOOP("FailReasonText", "用户无法识别")},
    {29, QT_TRANSLATE_NOOP("FailReasonText", "业务被拒绝")},
    {30, QT_TRANSLATE_NOOP("FailReasonText", "未知用户")},
    {38, QT_TRANSLATE_NOOP("FailReasonText", "网络故障")},
    {41, QT_TRANSLATE_NOOP("FailReasonText", "临时故障")},
    {42, QT_TRANSLATE_NOOP("FailReasonText", "网络拥塞")},
    {47, QT_TRANSLATE_NOOP("FailReasonText", "资源不可用")},
    {50, QT_TRANSLATE_NOOP("FailReasonText", "未开通此业务")},
    {69, QT_TRANSLATE_NOOP("FailReasonText", "业务未实现")},
    {81, QT_TRANSLATE_NOOP("FailReasonText", "短信参考号无效")},
    {95, QT_TRANSLATE_NOOP("FailReasonText", "消息无效")},
    {96, QT_TRANSLATE_NOOP("FailReasonText", "缺少必要信息")},
    {97, QT_TRANSLATE_NOOP("FailReasonText", "消息类型不存在")},
    {98, QT_TRANSLATE_NOOP("FailReasonText", "消息与协议状态不符")},
    {99, QT_TRANSLATE_NOOP("FailReasonText", "信息单元不存在")},
    {111, QT_TRANSLATE_NOOP("FailReasonText", "协议错误")},
    {127, QT_TRANSLATE_NOOP("FailReasonText", "网络互通错误")},
    {128, QT_TRANSLATE_NOOP("FailReasonText", "不支持远程信息互通")},
    {129, QT_TRANSLATE_NOOP("FailReasonText", "不支持0类短信")},
    {130, QT_TRANSLATE_NOOP("FailReasonText", "无法替换短信")},
    {143, QT_TRANSLATE_NOOP("FailReasonText", "协议标识错误")},
    {144, QT_TRANSLATE_NOOP("FailReasonText", "不支持此编码方式")},
    {145, QT_TRANSLATE_NOOP("FailReasonText", "不支持此短信类别")},
    {159, QT_TRANSLATE_NOOP("FailReasonText", "编码方式错误")},
    {176, QT_TRANSLATE_NOOP("FailReasonText", "不支持此短信格式")},
    {192, QT_TRANSLATE_NOOP("FailReasonText", "短信中心忙")},
    {193, QT_TRANSLATE_NOOP("FailReasonText", "未开通短信中心服务")},
    {194, QT_TRANSLATE_NOOP("FailReasonText", "短信中心系统故障")},
    {195, QT_TRANSLATE_NOOP("FailReasonText", "目标地址无效")},
    {196, QT_TRANSLATE_NOOP("FailReasonText", "目标号码被禁止")},
    {197, QT_TRANSLATE_NOOP("FailReasonText", "重复短信被拒绝")},
    {198, QT_TRANSLATE_NOOP("FailReasonText", "不支持此有效期格式")},
    {199, QT_TRANSLATE_NOOP("FailReasonText", "不支持此有效期")},
    {208, QT_TRANSLATE_NOOP("FailReasonText", "SIM卡短信存储已满")},
    {255, QT_TRANSLATE_NOOP("FailReasonText", "未指明的错误")},
    {300, QT_TRANSLATE_NOOP("FailReasonText", "模块故障")},
    {301, QT_TRANSLATE_NOOP("FailReasonText", "模块短信服务被占用")},
    {302, QT_TRANSLATE_NOOP("FailReasonText", "操作不允许")},
    {303, QT_TRANSLATE_NOOP("FailReasonText", "操作不支持")},
    {304, QT_TRANSLATE_NOOP("FailReasonText", "PDU参数无效")},
    {305, QT_TRANSLATE_NOOP("FailReasonText", "文本参数无效")},
    {310, QT_TRANSLATE_NOOP("FailReasonText", "未插SIM卡")},
    {311, QT_TRANSLATE_NOOP("FailReasonText", "需要PIN码")},
    {312, QT_TRANSLATE_NOOP("FailReasonText", "需要PH-SIM PIN码")},
    {313, QT_TRANSLATE_NOOP("FailReasonText", "SIM卡故障")},
    {314, QT_TRANSLATE_NOOP("FailReasonText", "SIM卡忙")},
    {315, QT_TRANSLATE_NOOP("FailReasonText", "SIM卡错误")},
    {316, QT_TRANSLATE_NOOP("FailReasonText", "需要PUK码")},
    {317, QT_TRANSLATE_NOOP("FailReasonText", "需要PIN2码")},
    {318, QT_TRANSLATE_NOOP("FailReasonText", "需要PUK2码")},
    {320, QT_TRANSLATE_NOOP("FailReasonText", "存储器故障")},
    {321, QT_TRANSLATE_NOOP("FailReasonText", "存储位置无效")},
    {322, QT_TRANSLATE_NOOP("FailReasonText", "存储器已满")},
    {330, QT_TRANSLATE_NOOP("FailReasonText", "短信中心号码未知")},
    {331, QT_TRANSLATE_NOOP("FailReasonText", "无网络服务")},
    {332, QT_TRANSLATE_NOOP("FailReasonText", "网络超时")},
    {340, QT_TRANSLATE_NOOP("FailReasonText", "不需要确认")},
    {500, QT_TRANSLATE_NOOP("FailReasonText", "未知错误")},
};

} // namespace

QString FailReasonText::cmsMeaning(int code) {
    for (const CmsCode& entry : kCmsCodes) {
        if (entry.code == code)
            return QCoreApplication::translate("FailReasonText", entry.meaning);
    }
    return {};
}

QString FailReasonText::of(const std::string& reason) {
    const QString text = QString::fromStdString(reason).trimmed();
    static const QRegularExpression cms(QStringLiteral("^\\+CMS ERROR:\\s*(\\d+)$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const QRegularExpressionMatch match = cms.match(text); match.hasMatch()) {
        const int code = match.captured(1).toInt();
        const QString meaning = cmsMeaning(code);
        return meaning.isEmpty() ? tr("模块错误(码 %1)").arg(code)
                                 : tr("%1(码 %2)").arg(meaning).arg(code);
    }
    if (text == QLatin1String("interrupted"))
        return tr("中断");
    if (text == QLatin1String("ERROR"))
        return tr("模块拒绝发送");
    if (text == QLatin1String("not encodable"))
        return tr("内容无法编码");
    static const QRegularExpression prompt(QStringLiteral("^no prompt for part (\\d+)$"));
    if (const QRegularExpressionMatch match = prompt.match(text); match.hasMatch())
        return tr("模块无响应(第%1条)").arg(match.captured(1));
    // "号码无效" and whatever else the link wrote in words already.
    return text;
}
