#pragma once

class CMainFrame;

// Hooks the number dialogs to their menu commands: "从文件导入" (32778),
// "粘贴或手动输入" (32780) and "号码规则" (32784). Each runs its dialog modally.
class NumberCommands {
public:
    static void install(CMainFrame& frame);
};
