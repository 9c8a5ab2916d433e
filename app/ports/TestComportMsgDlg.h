#pragma once

#include "skinkit/BaseSkinDialog.h"

#include <QString>

class CTransparentStatic;
class QPlainTextEdit;

namespace Engine {
struct PortEntry;
}

// Destination numbers and a text for a test through one port. The dialog only
// collects them; the port list page queues the messages after OK.
class TestComportMsgDlg : public BaseSkinDialog {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 330;

    // entry is not owned and must outlive the dialog.
    explicit TestComportMsgDlg(Engine::PortEntry* entry, QWidget* parent = nullptr);

    const QString& caption() const { return caption_; }
    // What the boxes held when the dialog ended with OK.
    const QString& destinationText() const { return destination_; }
    const QString& messageText() const { return message_; }

    void accept() override;

protected:
    bool onInitDialog() override;

private:
    // "N字，M条" under the message as it is typed.
    void showLength();

    QString caption_;
    QString destination_;
    QString message_;
    CTransparentStatic* captionLabel_ = nullptr;
    QPlainTextEdit* destinationBox_ = nullptr;
    QPlainTextEdit* messageBox_ = nullptr;
    CTransparentStatic* lengthLabel_ = nullptr;
};
