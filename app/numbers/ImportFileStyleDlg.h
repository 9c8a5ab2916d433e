#pragma once

#include "numbers/NumberFileFormat.h"
#include "numbers/NumberImporter.h"
#include "skinkit/BaseSkinDialog.h"

#include <QString>
#include <functional>
#include <string>

class CTGroupBox;
class ImportProgressRunner;
class OstrelTransparentCheckButton;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace Mp {
class MobileToken;
}

// "从文件导入号码": imports the numbers of a .txt or .csv file into the
// pre-stored list, one number per line or scattered in free text, and tells
// how many it imported.
class ImportFileStyleDlg : public BaseSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 327;
    enum ControlId {
        IdPath = 1006,
        IdBrowse = 1002,
        IdFileGroup = 1022,
        IdFormatGroup = 1024,
        IdLineFormat = 1008,
        IdFreeText = 1009,
    };
    // Asks for a file; an empty text when the operator cancels.
    using FileChooser = std::function<QString()>;

    // token null: the recogniser start-up built.
    explicit ImportFileStyleDlg(const Mp::MobileToken* token = nullptr, QWidget* parent = nullptr);
    ~ImportFileStyleDlg() override;

    void setFileChooser(FileChooser chooser) { chooser_ = std::move(chooser); }
    // "导入%d个号码".
    static QString resultText(int count);
    // The numbers imported (those left out as already pre-stored said apart)
    // and the lines skipped, when there were any: "导入N个号码，跳过M行".
    static QString resultText(const NumberImporter::Result& result);
    // The first skipped lines, for the details area of the result box; empty
    // when none was skipped.
    static QString skippedDetails(const NumberImporter::Result& result);

    void chooseFile();
    // Imports the file named in the path box, closes and shows the count.
    void importChosenFile();

    const std::string& chosenPath() const { return chosenPath_; }
    QLineEdit* pathBox() const { return path_; }
    OstrelTransparentCheckButton* lineFormatButton() const { return lineFormat_; }
    OstrelTransparentCheckButton* freeTextButton() const { return freeText_; }
    QPushButton* okButton() const { return ok_; }
    // Checked (the default): numbers already pre-stored are left out.
    QCheckBox* dropKnownBox() const { return dropKnown_; }
    ImportProgressRunner& runner() const { return *runner_; }

public slots:
    void accept() override;
    void reject() override;

protected:
    bool onInitDialog() override;

private:
    NumberFileFormat chosenFormat() const;

    const Mp::MobileToken& token_;
    std::string chosenPath_;
    FileChooser chooser_;
    CTGroupBox* fileGroup_ = nullptr;
    CTGroupBox* formatGroup_ = nullptr;
    QLineEdit* path_ = nullptr;
    QPushButton* browse_ = nullptr;
    OstrelTransparentCheckButton* lineFormat_ = nullptr;
    OstrelTransparentCheckButton* freeText_ = nullptr;
    QPushButton* ok_ = nullptr;
    QCheckBox* dropKnown_ = nullptr;
    QPushButton* cancel_ = nullptr;
    ImportProgressRunner* runner_ = nullptr;
    bool closing_ = false;
};
