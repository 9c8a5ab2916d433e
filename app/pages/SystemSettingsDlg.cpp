#include "pages/SystemSettingsDlg.h"

#include "api/ApiServer.h"
#include "engine/ReplyUpload.h"
#include "engine/SimListing.h"
#include "facade/CampaignRules.h"
#include "facade/DeliveryOp.h"
#include "facade/SystemSettingOp.h"
#include "pages/SendSettingsDlg.h"
#include "shell/DatabaseCall.h"
#include "skinkit/MessageBox.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>
#include <algorithm>
#include <cstdlib>

namespace {

std::optional<std::string> storedValue(const char* setting) {
    std::optional<std::string> value;
    if (SystemSettingOp* settings = SystemSettingOp::getSingletonPtr())
        callDatabase(std::string("reading the setting ") + setting,
                     [&] { value = settings->findItemValue(setting); });
    return value;
}

// "ReplyUploadUrl" -> "replyUploadUrl": the editor's object name.
QString editorName(const char* setting) {
    QString name = QString::fromLatin1(setting);
    if (!name.isEmpty())
        name[0] = name[0].toLower();
    return name;
}

bool isWebPage(const QString& text) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && !url.host().isEmpty() &&
           (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https"));
}

QGroupBox* group(const QString& title, const char* name, QFormLayout*& form, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    box->setObjectName(QString::fromLatin1(name));
    form = new QFormLayout(box);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    return box;
}

} // namespace

SystemSettingsDlg::SystemSettingsDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("systemSettingsDialog"));
    setWindowTitle(tr("系统参数"));

    QFormLayout* form = nullptr;
    QGroupBox* upload = group(tr("回复上传"), "replyUploadGroup", form, this);
    addText(form, Engine::kReplyUploadUrlSetting, tr("上传地址"), TextKind::WebPage);
    addText(form, Engine::kReplyUploadKeySetting, tr("上传密钥"), TextKind::Secret);

    QGroupBox* pages = group(tr("网页"), "webPagesGroup", form, this);
    addText(form, "ServiceHotline", tr("服务热线"), TextKind::Plain);
    addText(form, "WebAddress", tr("网址"), TextKind::Plain);
    addText(form, "InteractiveSmsPage", tr("短信互动服务"), TextKind::WebPage);
    addText(form, "HomePage", tr("短信营销服务"), TextKind::WebPage);

    QGroupBox* sending = group(tr("发送"), "sendingGroup", form, this);
    addNumber(form, Engine::SimListing::kSettingName, tr("每发几条读取SIM卡短信"), 1, 1000000,
              Engine::SimListing::kDefaultEveryMessages);
    addNumber(form, "AutoRetryCount", tr("失败自动重发次数"), 0, 100, 0);
    addNumber(form, "AutoRetryDelaySeconds", tr("重发间隔（秒）"), 1, 86400,
              RetryScheduler::kDefaultDelaySeconds);
    sendSettings_ = new QPushButton(tr("短信编码与有效期…"), sending);
    sendSettings_->setObjectName(QStringLiteral("openSendSettings"));
    form->addRow(sendSettings_);
    connect(sendSettings_, &QPushButton::clicked, this, [this] {
        SendSettingsDlg dialog(this);
        dialog.exec();
    });

    QGroupBox* campaigns = group(tr("群发"), "campaignGroup", form, this);
    addText(form, "QuietHoursStart", tr("免打扰开始"), TextKind::ClockTime, tr("不设置"));
    addText(form, "QuietHoursEnd", tr("免打扰结束"), TextKind::ClockTime, tr("不设置"));
    // Empty, the program reads the default words the hint shows.
    addText(form, "OptOutWords", tr("退订回复词"), TextKind::Plain,
            QString::fromStdString(CampaignRules::kDefaultOptOutWords));

    QGroupBox* http = group(tr("HTTP接口"), "httpApiGroup", form, this);
    addText(form, "HttpListen", tr("监听地址"), TextKind::Listen);
    addText(form, "ApiToken", tr("访问令牌"), TextKind::Secret);
    addText(form, "HttpsCertFile", tr("证书文件"), TextKind::Plain);
    addText(form, "HttpsKeyFile", tr("私钥文件"), TextKind::Plain);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    // Two columns, so the dialog fits a 1024×768 screen at large fonts too.
    auto* layout = new QGridLayout(this);
    layout->addWidget(upload, 0, 0);
    layout->addWidget(pages, 1, 0);
    layout->addWidget(sending, 0, 1);
    layout->addWidget(http, 1, 1);
    layout->addWidget(campaigns, 2, 0, 1, 2);
    layout->setRowStretch(3, 1);
    layout->addWidget(buttons, 4, 0, 1, 2);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (save())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

void SystemSettingsDlg::addText(QFormLayout* form, const char* setting, const QString& caption,
                                TextKind kind, const QString& hint) {
    TextField field{setting, kind, new QLineEdit(this), nullptr, storedValue(setting)};
    field.edit->setObjectName(editorName(setting));
    if (field.stored)
        field.edit->setText(QString::fromStdString(*field.stored));
    else
        field.edit->setPlaceholderText(tr("未设置"));
    if (kind == TextKind::WebPage)
        field.edit->setPlaceholderText(QStringLiteral("https://…"));
    if (kind == TextKind::Listen)
        field.edit->setPlaceholderText(QStringLiteral("127.0.0.1:8080"));
    if (!hint.isEmpty() && !field.stored)
        field.edit->setPlaceholderText(hint);
    // Wide enough for an address; the hint always shows whole.
    const QFontMetrics metrics = field.edit->fontMetrics();
    field.edit->setMinimumWidth(
        std::max(metrics.averageCharWidth() * 26,
                 metrics.horizontalAdvance(field.edit->placeholderText()) + 24));
    if (kind != TextKind::Secret) {
        form->addRow(caption, field.edit);
    } else {
        field.edit->setEchoMode(QLineEdit::Password);
        field.shown = new QCheckBox(tr("显示"), this);
        field.shown->setObjectName(editorName(setting) + QStringLiteral("Shown"));
        QLineEdit* edit = field.edit;
        connect(field.shown, &QCheckBox::toggled, edit, [edit](bool on) {
            edit->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password);
        });
        auto* row = new QHBoxLayout;
        row->addWidget(field.edit, 1);
        row->addWidget(field.shown);
        form->addRow(caption, row);
    }
    texts_.push_back(std::move(field));
}

void SystemSettingsDlg::addNumber(QFormLayout* form, const char* setting, const QString& caption,
                                  int minimum, int maximum, int fallback) {
    auto* box = new QSpinBox(this);
    box->setObjectName(editorName(setting));
    box->setRange(minimum, maximum);
    int shown = fallback;
    if (const std::optional<std::string> stored = storedValue(setting)) {
        char* end = nullptr;
        const long value = std::strtol(stored->c_str(), &end, 10);
        // A value the program would not take shows the default it uses instead.
        if (end != stored->c_str() && *end == '\0' && value >= minimum && value <= maximum)
            shown = static_cast<int>(value);
    }
    box->setValue(shown);
    form->addRow(caption, box);
    numbers_.push_back({setting, box, shown});
}

bool SystemSettingsDlg::checkTexts(QString& problem) const {
    for (const TextField& field : texts_) {
        const QString text = field.edit->text().trimmed();
        if (text.isEmpty())
            continue;
        if (field.kind == TextKind::WebPage && !isWebPage(text)) {
            problem = tr("“%1”不是网页地址，请以http://或https://开头。").arg(text);
            field.edit->setFocus();
            return false;
        }
        if (field.kind == TextKind::ClockTime && !CampaignRules::minuteOfDay(text.toStdString())) {
            problem = tr("“%1”不是时间，请写成“时:分”，例如22:00。").arg(text);
            field.edit->setFocus();
            return false;
        }
        std::string host;
        int port = 0;
        if (field.kind == TextKind::Listen &&
            !Api::parseListenAddress(text.toStdString(), host, port)) {
            problem = tr("“%1”不是监听地址，请写成“地址:端口”。").arg(text);
            field.edit->setFocus();
            return false;
        }
    }
    return true;
}

bool SystemSettingsDlg::save() {
    QString problem;
    if (!checkTexts(problem)) {
        MessageBox::warning(this, problem);
        return false;
    }
    SystemSettingOp* settings = SystemSettingOp::getSingletonPtr();
    if (settings == nullptr)
        return false;
    // The log line names the setting, never its value: keys are among them.
    for (TextField& field : texts_) {
        // Keys are taken as typed; addresses and names lose stray blanks.
        const std::string value = field.kind == TextKind::Secret
                                      ? field.edit->text().toStdString()
                                      : field.edit->text().trimmed().toStdString();
        if (field.stored ? *field.stored == value : value.empty())
            continue;
        if (!callDatabase("saving the setting " + field.setting,
                          [&] { settings->setItemValue(field.setting, value); }))
            return false;
        field.stored = value;
    }
    for (NumberField& field : numbers_) {
        if (field.box->value() == field.loaded)
            continue;
        if (!callDatabase("saving the setting " + field.setting, [&] {
                settings->setItemValue(field.setting, std::to_string(field.box->value()));
            }))
            return false;
        field.loaded = field.box->value();
    }
    return true;
}

QLineEdit* SystemSettingsDlg::textEditor(const std::string& setting) const {
    for (const TextField& field : texts_) {
        if (field.setting == setting)
            return field.edit;
    }
    return nullptr;
}

QSpinBox* SystemSettingsDlg::numberEditor(const std::string& setting) const {
    for (const NumberField& field : numbers_) {
        if (field.setting == setting)
            return field.box;
    }
    return nullptr;
}

QCheckBox* SystemSettingsDlg::showKeyBox(const std::string& setting) const {
    for (const TextField& field : texts_) {
        if (field.setting == setting)
            return field.shown;
    }
    return nullptr;
}
