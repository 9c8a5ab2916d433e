#include "pages/TemplateSendDlg.h"

#include "GlobalEvn.h"
#include "corekit/Log.h"
#include "engine/codec/PduCodec.h"
#include "facade/CampaignOp.h"
#include "facade/SmsDataInfoOp.h"
#include "pages/CampaignConfirmDlg.h"
#include "recstore/CADOException.h"
#include "recstore/MessageTemplates.h"
#include "shell/DatabaseCall.h"
#include "skinkit/MessageBox.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <fstream>

namespace {

QPushButton* makeButton(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAutoDefault(false);
    return button;
}

QString joinLines(const std::vector<std::size_t>& lines) {
    QStringList texts;
    for (std::size_t line : lines)
        texts << QString::number(line);
    return texts.join(QStringLiteral("、"));
}

} // namespace

TemplateSendDlg::TemplateSendDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("templateSendDialog"));
    setWindowTitle(tr("模板发送"));
    resize(640, 560);

    path_ = new QLineEdit(this);
    path_->setObjectName(QStringLiteral("templatePath"));
    path_->setPlaceholderText(tr("CSV文件：第一行为列名，第一列为号码"));
    browse_ = makeButton(QStringLiteral("..."), "templateBrowse", this);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(path_, 1);
    fileRow->addWidget(browse_);

    templates_ = new QComboBox(this);
    templates_->setObjectName(QStringLiteral("savedTemplates"));
    name_ = new QLineEdit(this);
    name_->setObjectName(QStringLiteral("templateName"));
    name_->setPlaceholderText(tr("模板名称"));
    save_ = makeButton(tr("保存模板"), "templateSave", this);
    auto* templateRow = new QHBoxLayout;
    templateRow->addWidget(templates_, 1);
    templateRow->addWidget(name_, 1);
    templateRow->addWidget(save_);

    text_ = new QPlainTextEdit(this);
    text_->setObjectName(QStringLiteral("templateText"));
    text_->setPlaceholderText(tr("短信内容，字段写作 {姓名}"));
    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName(QStringLiteral("templatePreview"));
    preview_->setReadOnly(true);
    problem_ = new QLabel(this);
    problem_->setObjectName(QStringLiteral("templateProblem"));
    problem_->setWordWrap(true);
    problem_->setStyleSheet(QStringLiteral("color: #b00000"));

    previewButton_ = makeButton(tr("预览"), "templatePreviewButton", this);
    send_ = makeButton(tr("发送"), "templateSendButton", this);
    close_ = makeButton(tr("关闭"), "templateClose", this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(previewButton_);
    buttons->addWidget(send_);
    buttons->addWidget(close_);

    auto* form = new QFormLayout;
    form->addRow(tr("号码文件"), fileRow);
    form->addRow(tr("已存模板"), templateRow);
    form->addRow(tr("短信内容"), text_);
    form->addRow(tr("预览"), preview_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form, 1);
    layout->addWidget(problem_);
    layout->addLayout(buttons);

    connect(browse_, &QPushButton::clicked, this, [this] {
        const QString file = chooser_ ? chooser_()
                                      : QFileDialog::getOpenFileName(
                                            this, QString(), QString(),
                                            QStringLiteral("CSV Files (*.csv);;Txt Files (*.txt)"));
        if (!file.isEmpty()) {
            path_->setText(file);
            if (loadFile())
                updatePreview();
        }
    });
    connect(templates_, &QComboBox::activated, this, [this](int index) {
        if (index <= 0)
            return;
        name_->setText(templates_->itemText(index));
        text_->setPlainText(templates_->itemData(index).toString());
    });
    connect(save_, &QPushButton::clicked, this, &TemplateSendDlg::saveCurrentTemplate);
    connect(previewButton_, &QPushButton::clicked, this, [this] {
        if (loadFile())
            updatePreview();
    });
    connect(send_, &QPushButton::clicked, this, [this] {
        if (send() > 0)
            accept();
    });
    connect(close_, &QPushButton::clicked, this, &QDialog::reject);
    reloadTemplates();
}

std::string TemplateSendDlg::databasePath() const {
    const GlobalEvn* environment = GlobalEvn::getSingletonPtr();
    return environment != nullptr ? environment->getDatabasePath() : std::string();
}

void TemplateSendDlg::reloadTemplates() {
    templates_->clear();
    templates_->addItem(tr("选择已存模板"));
    callDatabase("reading saved templates", [&] {
        for (const DataMag::SavedTemplate& saved : DataMag::listTemplates(databasePath()))
            templates_->addItem(QString::fromStdString(saved.name),
                                QString::fromStdString(saved.body));
    });
}

void TemplateSendDlg::saveCurrentTemplate() {
    const QString name = name_->text().trimmed();
    if (name.isEmpty() || text_->toPlainText().isEmpty()) {
        MessageBox::information(this, tr("请填写模板名称和短信内容"));
        return;
    }
    callDatabase("saving a template", [&] {
        DataMag::saveTemplate(databasePath(), name.toStdString(),
                              text_->toPlainText().toStdString());
    });
    reloadTemplates();
    templates_->setCurrentIndex(templates_->findText(name));
}

bool TemplateSendDlg::loadFile() {
    const QString path = path_->text().trimmed();
    std::ifstream in(path.toStdString(), std::ios::binary);
    if (path.isEmpty() || !in) {
        problem_->setText(tr("号码文件无法打开：%1").arg(path));
        table_ = {};
        loadedPath_.clear();
        return false;
    }
    table_ = MessageTemplate::readFieldTable(in);
    loadedPath_ = path;
    return true;
}

bool TemplateSendDlg::updatePreview() {
    const std::string text = text_->toPlainText().toStdString();
    const Engine::SubmitOptions options = Engine::submitOptionsFromSettings();
    const auto preview = MessageTemplate::preview(
        text, table_, kPreviewCount,
        [&options](const std::string& filled) { return Engine::submitPartCount(filled, options); });
    QStringList lines;
    for (std::size_t i = 0; i < preview.first.size(); ++i)
        lines << QStringLiteral("%1: %2").arg(QString::fromStdString(table_.rows[i].values[0]),
                                              QString::fromStdString(preview.first[i]));
    if (!table_.rows.empty())
        lines << QString()
              << tr("共%1个号码；最长一条（第%2行）分%3条发送：%4")
                     .arg(table_.rows.size())
                     .arg(preview.longestLine)
                     .arg(preview.longestMeasure)
                     .arg(QString::fromStdString(preview.longest));
    preview_->setPlainText(lines.join(QLatin1Char('\n')));

    QStringList problems;
    if (table_.rows.empty())
        problems << tr("号码文件中没有号码");
    if (!table_.badNumberLines.empty())
        problems << tr("%1行号码无效，不发送（第%2行）")
                        .arg(table_.badNumberLines.size())
                        .arg(joinLines(std::vector<std::size_t>(
                            table_.badNumberLines.begin(),
                            table_.badNumberLines.begin() +
                                static_cast<std::ptrdiff_t>(
                                    std::min<std::size_t>(10, table_.badNumberLines.size())))));
    const MessageTemplate::Check check = MessageTemplate::check(text, table_);
    QStringList missing;
    for (const std::string& field : check.missingFields)
        missing << QString::fromStdString(field);
    if (!missing.isEmpty())
        problems << tr("号码文件中没有这些字段：%1").arg(missing.join(QStringLiteral("、")));
    if (check.emptyValueRows > 0)
        problems << tr("%1个号码的字段为空（第%2行）")
                        .arg(check.emptyValueRows)
                        .arg(joinLines(check.emptyValueLines));
    if (text.empty())
        problems << tr("请输入短信内容");
    bool tooLong = false;
    if (!table_.rows.empty() && preview.longestMeasure == 0) {
        tooLong = true;
        problems << tr("短信太长，无法发送");
    }
    problem_->setText(problems.join(QLatin1Char('\n')));
    return !table_.rows.empty() && check.ok() && !text.empty() && !tooLong;
}

int TemplateSendDlg::send() {
    if ((loadedPath_ != path_->text().trimmed() && !loadFile()) || !updatePreview()) {
        MessageBox::information(this, problem_->text());
        return 0;
    }
    int blacklisted = 0;
    callDatabase("counting blacklisted numbers", [&] {
        const auto numbers = CampaignOp::blacklistedNumbers();
        for (const auto& row : table_.rows)
            if (numbers.count(CampaignOp::normalNumber(row.values[0])) > 0)
                ++blacklisted;
    });
    QString question = tr("发送给%1个号码。").arg(table_.rows.size());
    if (blacklisted > 0)
        question += tr("\n其中%1个号码已退订，不发送。").arg(blacklisted);
    question += tr("\n确定发送吗？");
    const CampaignConfirmDlg::Answer answer = CampaignConfirmDlg::ask(this, question, false);
    if (!answer.accepted)
        return 0;

    const std::string text = text_->toPlainText().toStdString();
    int result = 0;
    int skipped = 0;
    int campaign = 0;
    if (SmsDataInfoOp* op = SmsDataInfoOp::getSingletonPtr())
        callDatabase("queueing template messages", [&] {
            campaign = CampaignOp::createCampaign(answer.name, text, answer.startAt);
            result = op->addTemplateSmsDatas(table_, text, campaign, &skipped);
        });
    if (campaign > 0 && result == 0)
        callDatabase("discarding an empty campaign", [&] { CampaignOp::discardIfEmpty(campaign); });
    if (result == 0) {
        MessageBox::information(this, tr("提交失败"));
        return 0;
    }
    const int queued = static_cast<int>(table_.rows.size()) - skipped;
    MessageBox::information(this, tr("已提交%1条短信").arg(queued));
    return queued;
}
