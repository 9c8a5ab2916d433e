#pragma once

#include "pages/RecordListPage.h"
#include "recstore/Records.h"

class BackgroundRunner;
class CTransparentStatic;
class QPlainTextEdit;

// Page 1, "预存队列": the pre-stored numbers, 188 a page, and the message box
// from which a text is sent to the checked numbers or to all of them. A sent
// number moves into the send queue and leaves the pre-stored list.
class PrestoreDataPage : public RecordListPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = 329;
    static constexpr int kPageSize = 188;
    enum ControlId {
        IdSelectAll = 1,
        IdRefresh = 2,
        IdDelete = 1004,
        IdSendChecked = 1005,
        IdSendAll = 1014,
        IdTemplateSend = 1015,
        IdGroup = 1006,
        IdMessage = 1008,
        IdLabel = 1010,
    };

    explicit PrestoreDataPage(bool active = false);

    void deleteCheckedNumbers();
    void sendToCheckedNumbers();
    void sendToAllNumbers();
    // Opens "模板发送" for personal texts from a CSV number file.
    void openTemplateSend();

    QPlainTextEdit* messageBox() const { return message_; }
    CTransparentStatic* messageLabel() const { return label_; }
    CTransparentStatic* lengthLabel() const { return length_; }
    // Runs the dispatch's database calls off the GUI thread.
    BackgroundRunner& backgroundRunner() const { return *runner_; }

    static PagerRow toRow(const DataMag::PrestoreData& record);

signals:
    // Numbers went into the send queue: the queue pages are stale.
    void queueChanged();

private:
    // The box's text; empty shows "请输入短信内容！".
    bool takeMessage(std::string& text);
    // Asks with the counts, dispatches, reloads the same page and says how it went.
    void dispatch(const std::vector<int>& ids, const std::string& text);
    void showLength();
    static bool anyPortRunning();

    BackgroundRunner* runner_ = nullptr;
    CTransparentStatic* label_ = nullptr;
    QPlainTextEdit* message_ = nullptr;
    CTransparentStatic* length_ = nullptr;
};
