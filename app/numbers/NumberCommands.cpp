#include "numbers/NumberCommands.h"

#include "numbers/ImportFileStyleDlg.h"
#include "numbers/InputMobileNumberDlg.h"
#include "numbers/SettingMobileHeaderDlg.h"
#include "pages/SendSettingsDlg.h"
#include "pages/SystemSettingsDlg.h"
#include "shell/CMainFrame.h"
#include "shell/ListRefresher.h"
#include "shell/ShellCommands.h"

void NumberCommands::install(CMainFrame& frame) {
    CMainFrame* owner = &frame;
    frame.setCommandHandler(ID_IMPORT_FILE, [owner] {
        ImportFileStyleDlg dialog(nullptr, owner);
        dialog.exec();
        owner->listRefresher().refreshNow();
    });
    frame.setCommandHandler(ID_INPUT_NUMBERS, [owner] {
        InputMobileNumberDlg dialog(nullptr, owner);
        dialog.exec();
        owner->listRefresher().refreshNow();
    });
    frame.setCommandHandler(ID_NUMBER_RULES, [owner] {
        SettingMobileHeaderDlg dialog(owner);
        dialog.exec();
    });
    frame.setCommandHandler(ID_SEND_SETTINGS, [owner] {
        SendSettingsDlg dialog(owner);
        dialog.exec();
    });
    frame.setCommandHandler(ID_SYSTEM_SETTINGS, [owner] {
        SystemSettingsDlg dialog(owner);
        dialog.exec();
    });
}
