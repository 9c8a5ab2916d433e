#pragma once

// How the numbers are laid out in an import file.
enum class NumberFileFormat {
    OneNumberPerLine, // "每行一个号码"
    FreeText,         // "杂乱无章的号码"
};
