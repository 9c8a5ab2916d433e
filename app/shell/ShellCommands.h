#pragma once

// Command ids of the menu, the toolbar and the accelerators.
enum ShellCommand : int {
    ID_INTERACTIVE_SMS = 32771, // "短信互动服务": the interactive SMS web page
    ID_MARKETING_SMS = 32773,   // "短信营销服务": the maker's home page
    ID_IMPORT_FILE = 32778,     // "从文件导入"
    ID_INPUT_NUMBERS = 32780,   // "粘贴或手动输入"
    ID_DETECT_PORTS = 32781,    // "检测端口"
    ID_NUMBER_RULES = 32784,    // "号码规则"
    ID_SEND_SETTINGS = 32786,   // "发送设置"
    ID_SYSTEM_SETTINGS = 32790, // "系统参数"
    ID_TOOLBAR_BUTTON = 1203,   // the toolbar's one button; nothing serves it
    ID_FILE_NEW = 57600,        // Ctrl+N
    ID_FILE_OPEN = 57601,       // Ctrl+O
    ID_APP_ABOUT = 57664,       // "关于我们"
};

// Page ids of the right-hand pages.
enum SheetPageId : int {
    PAGE_PORTS = 0,
    PAGE_PRESTORE = 1,
    PAGE_SEND_QUEUE = 2,
    PAGE_SENT_QUEUE = 3,
    PAGE_FAILED_QUEUE = 4,
    PAGE_STOPPED_QUEUE = 5,
    PAGE_STATUS = 6,
    PAGE_REPLIES = 7,
    PAGE_LIVE_SENDING = 8,
    PAGE_LIVE_STATUS = 9,
    PAGE_LIVE_REPLIES = 10,
    PAGE_WEBSITE = 11,
    PAGE_STATISTICS = 12,
    PAGE_SENDING = 13, // shown in the tree after the send queue
    PAGE_CAMPAIGNS = 14,
    PAGE_BLACKLIST = 15,
    PAGE_COUNT = 16,
};
