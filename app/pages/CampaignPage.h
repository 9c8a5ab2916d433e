#pragma once

#include "facade/CampaignOp.h"
#include "shell/SheetPage.h"

#include <vector>

class QLabel;
class QPushButton;
class QTableWidget;

// "群发任务": every campaign with its progress and the time still needed at
// the ports' pace, and the actions on all of a campaign's messages: stop,
// resume, resend the failed ones.
class CampaignPage : public SheetPage {
    Q_OBJECT
public:
    static constexpr int kTemplateId = SheetPage::kPlaceholderTemplate;
    enum Column {
        ColName = 0,
        ColCreated,
        ColStart,
        ColTotal,
        ColSent,
        ColFailed,
        ColDelivered,
        ColWaiting,
        ColStopped,
        ColTimeLeft,
        ColumnCount
    };

    explicit CampaignPage(bool active);

    SheetPage* createPage(QWidget* parent) override;
    bool activatePage() override;

    // Reads the campaigns again.
    void refresh();
    // The action on the selected campaign; the messages changed, -1 when
    // none is selected or the store failed.
    int stopSelected();
    int resumeSelected();
    int resendSelected();

    QTableWidget* table() const { return table_; }
    // A duration in words, "约1小时5分".
    static QString durationText(std::int64_t seconds);

protected:
    bool onInitDialog() override;

private:
    int selectedCampaign() const;
    template <typename Action> int onSelected(const char* what, Action action);

    QPushButton* refresh_ = nullptr;
    QPushButton* stop_ = nullptr;
    QPushButton* resume_ = nullptr;
    QPushButton* resend_ = nullptr;
    QLabel* error_ = nullptr;
    QTableWidget* table_ = nullptr;
};
